/*
 * Turns press and release times into a run of quick presses, and the printer's situation into one
 * action; the caller supplies the times and acts on the answers.
 */
#include "controller/printkey.h"

void PrintKey::Pressed(qint64 nowMs)
{
    if (!pressedOnce || nowMs - pressMs > QUICK_MS)
        count = 0;
    pressMs = nowMs;
    pressedOnce = true;
}

PrintKey::Release PrintKey::Released(qint64 nowMs, int advancedPresses)
{
    Release release;
    if (!pressedOnce || nowMs - pressMs >= QUICK_MS) {
        count = 0;
        return release;
    }
    ++count;
    // With presses at 0, 400 and 800 ms, each let go 100 ms later, the third release asks for the
    // toggle and a fourth quick one withdraws it.
    if (count == LCD_TOGGLE_PRESSES) {
        release.startLcdToggle = true;
        return release;
    }
    release.stopLcdToggle = true;
    if (count >= qMax(advancedPresses, MIN_ADVANCED_PRESSES)) {
        release.toggleAdvanced = true;
        count = 0;
    }
    return release;
}

PrintKey::Effect PrintKey::AfterRelease(const Situation& now)
{
    if (now.printerState == PRINTER_STANDBY)
        return Effect::Wake;
    if (now.printerState == PRINTER_PRINTING && now.layerWait)
        return Effect::StartColorLayer;
    if (now.printerState == PRINTER_IDLE && now.copiesLeft && now.jobMenuInFocus &&
        now.overlayed == 0)
        return Effect::Print;
    return Effect::Nothing;
}
