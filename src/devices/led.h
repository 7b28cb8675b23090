#pragma once

#include <QFile>
#include <QString>
#include <QThread>
#include <QtGlobal>
#include <atomic>

// One LED line of the front panel under /sys/class/leds: a lamp, or the line that
// presses the LCD's power button.
class LED
{
public:
    LED(const char* name, bool activeLow);
    virtual ~LED() = default;
    LED(const LED&) = delete;
    LED& operator=(const LED&) = delete;

    virtual void On();
    virtual void Off();
    void One();
    void Zero();

    // Runs `count` times On, onMs, Off, offMs on the global thread pool; returns at once.
    void blink(int onMs, int count, int offMs);
    // The same pattern on the caller's thread.
    void blinkFunc(int onMs, int count, int offMs);

    static LED& ready();
    static LED& ink_error();
    static LED& sd_usb();
    static LED& lcd_power_button();

    static void StandbySequenceStart();
    static void StandbySequenceStop();
    // Presses the LCD's power button until the LCD reports `on` (when it reports at all).
    static void PulseLcdPowerSwitch(bool on);

    static constexpr int LCD_PRESS_MS = 500;
    static constexpr int LCD_CLICK_ON_MS = 200;
    static constexpr int LCD_CLICK_OFF_MS = 300;
    static constexpr int LCD_CLICKS = 3;

private:
    void Write(char value);

    QString led;
    bool active_low;
};

// The buzzer: a PWM channel whose enable line is switched by On and Off.
class PWM : public LED
{
public:
    static constexpr qint64 STANDARD_TONE_FREQ = 4000;

    PWM(const char* name, int chip, int channel);
    ~PWM() override = default;

    void On() override;
    void Off() override;
    void SetTone(qint64 frequency);

    static PWM& buzzer();

private:
    bool Export(int chip, int channel);
    bool OpenChannelFiles();

    QString pwmPath;
    QFile dutyCycleFile;
    QFile periodFile;
    QFile enableFile;
};

// The standby chase of the three lamps: ink error, storage, ready for 2 s each.
class StandbyThread : public QThread
{
public:
    static constexpr int STEP_MS = 100;
    static constexpr int CYCLE_STEPS = 60;
    static constexpr int INK_ERROR_STEP = 0;
    static constexpr int STORAGE_STEP = 20;
    static constexpr int READY_STEP = 40;

    static StandbyThread& Instance();
    StandbyThread() = default;
    ~StandbyThread() override;

    void Begin();
    void End();
    // Switches the lamps for the current step and moves to the next one.
    void Step();

protected:
    void run() override;

private:
    std::atomic<bool> stop{false};
    int cycle = 0;
};
