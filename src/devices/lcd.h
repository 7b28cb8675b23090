#pragma once

#include "platform/stopsignal.h"

#include <QThread>
#include <atomic>

// The LCD of the front panel: backlight through its HID interface, the frame buffer's
// resolution and a touch monitor that reports each touch release.
class LCD : public QThread
{
    Q_OBJECT

public:
    static constexpr int MAX_BRIGHTNESS = 20;
    static constexpr int TOUCH_POLL_MS = 500;
    static constexpr int TOUCH_ERROR_PAUSE_MS = 1000;

    // The process-wide object, made at first use.
    static LCD& LcdInstance();

    // Backlight level 0 to 20; other levels are only logged.
    static void brightness(int level) { LcdInstance().SetBrightness(level); }
    // The frame buffer's visible resolution; false (and nothing changed) when unreadable.
    static bool screensize(int& width, int& height)
    {
        return LcdInstance().GetScreenSize(width, height);
    }
    static void StartMonitorTouchEvent();
    static void StopMonitorTouchEvent() { LcdInstance().stop(); }

    LCD();
    ~LCD() override;

    void SetBrightness(int level);
    bool GetScreenSize(int& width, int& height) const;
    // Starts the touch monitor unless it runs or has been stopped.
    void StartMonitor();
    // Ends the touch monitor and closes the touch device for good.
    void stop();
    // Off the printer the screen may be served by a platform plugin (VNC) whose pointer
    // never reaches the touch device: from now on each pointer release on a window is
    // reported as a touch too.
    void ReportPointerReleases();

signals:
    void touchEvent();

protected:
    void run() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool ReadTouchPacket();

    std::atomic<bool> quitNow{false};
    int hidraw_dev = -1;
    int fb_dev = -1;
    int touch_dev = -1;
    StopSignal stopSignal;
};
