#pragma once

#include "core/appsettings.h"
#include "core/printerstate.h"

#include <QtGlobal>

// The PRINT key's timing: a hold that powers down, quick presses that switch the LCD
// (three) or the hidden Advanced menu (a setting, ADVANCED_PRESSES unless set). Fed with the times
// of the key's press and release on a monotonic clock; the controller runs the timers it asks for.
class PrintKey
{
public:
    static constexpr int HOLD_MS = 4000;
    static constexpr int QUICK_MS = 1000;
    static constexpr int LCD_TOGGLE_MS = 1000;
    static constexpr int LCD_TOGGLE_PRESSES = 3;
    static constexpr int ADVANCED_PRESSES = APP_SETTINGS_CONFIG::DEFAULT_ADVANCED_MENU_PRESSES;
    static constexpr int MIN_ADVANCED_PRESSES = APP_SETTINGS_CONFIG::LEAST_ADVANCED_MENU_PRESSES;
    static_assert(MIN_ADVANCED_PRESSES > LCD_TOGGLE_PRESSES, "the LCD switch takes fewer");

    // What to do at a release. The hold timer always stops at a release.
    struct Release
    {
        bool startLcdToggle = false;
        bool stopLcdToggle = false;
        bool toggleAdvanced = false;
    };

    // What a release does beside the timing, by the printer's state.
    enum class Effect
    {
        Nothing,
        Wake,            // the printer is in standby
        StartColorLayer, // the print waits between two layers
        Print            // the shown job is printed
    };
    struct Situation
    {
        int printerState;
        bool layerWait;      // the print thread waits between layers
        bool copiesLeft;     // the shown job has copies left to print
        bool jobMenuInFocus; // the job menu has the focus
        int overlayed;       // windows open over the main screen
    };
    static Effect AfterRelease(const Situation& now);

    // A press: the hold timer starts again (HOLD_MS).
    void Pressed(qint64 nowMs);
    // `advancedPresses` below MIN_ADVANCED_PRESSES counts as MIN_ADVANCED_PRESSES.
    Release Released(qint64 nowMs, int advancedPresses = ADVANCED_PRESSES);

    int QuickPresses() const { return count; }

private:
    int count = 0;
    qint64 pressMs = 0;
    bool pressedOnce = false;
};
