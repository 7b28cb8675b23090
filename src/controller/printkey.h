#pragma once

#include <QtGlobal>

// The PRINT key's timing: a hold that powers down, quick presses that switch the LCD
// (three) or the hidden Advanced menu (ADVANCED_PRESSES). Fed with the times of the key's
// press and release on a monotonic clock; the controller runs the timers it asks for.
class PrintKey
{
public:
    static constexpr int HOLD_MS = 4000;
    static constexpr int QUICK_MS = 1000;
    static constexpr int LCD_TOGGLE_MS = 1000;
    static constexpr int LCD_TOGGLE_PRESSES = 3;
    static constexpr int ADVANCED_PRESSES = 7;

    // What to do at a release. The hold timer always stops at a release.
    struct Release
    {
        bool startLcdToggle = false;
        bool stopLcdToggle = false;
        bool toggleAdvanced = false;
    };

    // `quickMs` is the longest gap, in the clock's milliseconds, that counts as quick.
    explicit PrintKey(int quickMs = QUICK_MS) : quickMs(quickMs) {}

    // A press: the hold timer starts again (HOLD_MS).
    void Pressed(qint64 nowMs);
    Release Released(qint64 nowMs);

    int QuickPresses() const { return count; }

private:
    int quickMs;
    int count = 0;
    qint64 pressMs = 0;
    bool pressedOnce = false;
};
