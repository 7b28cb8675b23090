#pragma once

#include "sim/simcontrol.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

// The printer's front panel under a platform root: the key and touch input devices as
// FIFOs carrying the kernel's records, the backlight's HID device and the frame buffer's
// screen information as plain files, the lamps and the buzzer's PWM channel as sysfs-like
// files, and the lid interlock's state for the power board to report.
class SimPanel
{
public:
    static constexpr int PRINT_KEY_INPUT = 257;
    static constexpr int LCD_STATE_INPUT = 258;

    SimPanel();
    ~SimPanel();
    SimPanel(const SimPanel&) = delete;
    SimPanel& operator=(const SimPanel&) = delete;

    // The frame buffer's size when a run names none.
    static constexpr QSize DEFAULT_SCREEN{1280, 800};

    // Makes the files under the root, the frame buffer `screen` pixels large, and holds the
    // input FIFOs open; false on failure.
    bool Create(QSize screen = DEFAULT_SCREEN);

    // Input records of type 1 (key), each followed by a synchronisation record.
    void PrintKey(int value); // 1 press, 0 release, 2 auto-repeat
    void KeyRecord(int type, int code, int value);
    void ReportLcdState(bool on);
    // A finger put on the screen and lifted again.
    void Touch();

    void AddCommands(SimControl& control);

private:
    void WriteInput(int type, int code, int value);
    static SimControl::Handler OneOf(const QStringList& words, std::function<void(int)> act);

    int keyFd = -1;
    int touchFd = -1;
};
