#include "controller/printkey.h"

void PrintKey::Pressed(qint64 nowMs)
{
    if (!pressedOnce || nowMs - pressMs > quickMs)
        count = 0;
    pressMs = nowMs;
    pressedOnce = true;
}

PrintKey::Release PrintKey::Released(qint64 nowMs)
{
    Release release;
    if (!pressedOnce || nowMs - pressMs >= quickMs) {
        count = 0;
        return release;
    }
    ++count;
    if (count == LCD_TOGGLE_PRESSES) {
        release.startLcdToggle = true;
        return release;
    }
    release.stopLcdToggle = true;
    if (count == ADVANCED_PRESSES) {
        release.toggleAdvanced = true;
        count = 0;
    }
    return release;
}
