#pragma once

#include "core/msgevent.h"
#include "platform/stopsignal.h"

#include <QThread>
#include <atomic>

// Reads the front panel's input device: the PRINT key, posted to the receiver as a
// button-press control event, and the LCD's own power-state report.
class Buttons : public QThread
{
    Q_OBJECT

public:
    // Input codes of the panel device.
    static constexpr int PRINT_KEY_INPUT = 257;
    static constexpr int LCD_STATE_INPUT = 258;
    // The PRINT key in control events, and the press and release parameter.
    static constexpr int PRINT_KEY = 80;
    static constexpr int BUTTON_PRESSED = 6;
    static constexpr int BUTTON_RELEASED = 7;

    static constexpr int OPEN_ATTEMPTS = 3;
    static constexpr int OPEN_RETRY_MS = 1000;
    static constexpr int READ_POLL_MS = 500;

    // Written by the reader only; read anywhere.
    static std::atomic<bool> LcdOn;             // the LCD last reported itself on
    static std::atomic<bool> feedbackLineExist; // an LCD report has changed LcdOn

    static bool IsLcdOn() { return LcdOn; }
    static bool ExistFeedbackLine() { return feedbackLineExist; }

    explicit Buttons(QObject* eventReceiver);
    ~Buttons() override;

    // Ends the reader within one poll; the caller then waits for the thread.
    void stop();

    static int ConvertButtonPress(int code);

protected:
    void run() override;

private:
    bool OpenDevice();
    // Reads what is waiting; false when the device has to be opened again.
    bool ReadEvents();
    void HandleEvent(int type, int code, int value);
    static void UpdateLcdState(bool on);

    EventSender event;
    std::atomic<bool> stopped{false};
    int fd = -1;
    StopSignal stopSignal;
};
