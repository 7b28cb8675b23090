/*
 * Drives the lamps and the LCD power line through sysfs brightness files, and the buzzer through a
 * sysfs PWM channel. Each output is a single object made at first use. Lamps open their file for
 * each write, while the buzzer keeps its three channel files open and rewrites their values. The
 * standby sequence is a thread that passes the light from lamp to lamp; starting and stopping it
 * go through Begin and End, which wait for a running thread before they return or restart it.
 */
#include "devices/led.h"

#include "devices/buttons.h"
#include "platform/clock.h"
#include "platform/syslog.h"
#include "platform/sysroot.h"

#include <QtConcurrent>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

const qint64 NANOSECONDS_PER_SECOND = 1000000000;

// Replaces the value of a sysfs attribute that stays open.
void WriteValue(QFile& file, const QByteArray& value)
{
    // A buzzer whose setup failed has closed files, so its calls end here without effect.
    if (!file.isOpen())
        return;
    // In a plain file a shorter value would leave old digits behind: 500 written over 1000000
    // would read 5000000.
    if (!file.isSequential()) {
        file.seek(0);
        file.resize(0);
    }
    file.write(value);
    file.flush();
}

} // namespace

LED::LED(const char* name, bool activeLow)
    : led(QString::asprintf("/sys/class/leds/%s/brightness", name)), active_low(activeLow)
{
    SysLog(LOG_DEBUG, "LED (%s)", qPrintable(led));
}

// A lamp whose file cannot be opened is skipped silently, so callers need not know which lamps
// exist.
void LED::Write(char value)
{
    const std::string path = SysRoot::Path(led.toStdString());
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)!write(fd, &value, 1);
    close(fd);
}

void LED::One()
{
    Write('1');
}
void LED::Zero()
{
    Write('0');
}

void LED::On()
{
    // An active-low lamp lights at '0'; ready() is the one made that way here.
    if (active_low)
        Zero();
    else
        One();
}

void LED::Off()
{
    if (active_low)
        One();
    else
        Zero();
}

void LED::blink(int onMs, int count, int offMs)
{
    // The work runs on a pool thread and the call returns at once. The object must outlive the
    // blinking, as the static lamps do.
    QtConcurrent::run([this, onMs, count, offMs] { blinkFunc(onMs, count, offMs); });
}

// The last pause is included, so 3 blinks of 100 ms on and 200 ms off take 900 ms.
void LED::blinkFunc(int onMs, int count, int offMs)
{
    for (int i = 0; i < count; ++i) {
        On();
        Clock::SleepMs(onMs);
        Off();
        Clock::SleepMs(offMs);
    }
}

LED& LED::ready()
{
    static LED lamp("miscled1", true);
    return lamp;
}

LED& LED::ink_error()
{
    static LED lamp("miscled2", false);
    return lamp;
}

LED& LED::sd_usb()
{
    static LED lamp("miscled3", false);
    return lamp;
}

LED& LED::lcd_power_button()
{
    static LED line("miscled4", false);
    return line;
}

namespace {

void StandbyLampsOff()
{
    LED::sd_usb().Off();
    LED::ink_error().Off();
    LED::ready().Off();
}

void PressLcdButton(int onMs, int offMs)
{
    LED::lcd_power_button().On();
    Clock::SleepMs(onMs);
    LED::lcd_power_button().Off();
    Clock::SleepMs(offMs);
}

} // namespace

void LED::StandbySequenceStart()
{
    StandbyLampsOff();
    StandbyThread::Instance().Begin();
}

void LED::StandbySequenceStop()
{
    // The thread must have ended before the lamps go off, or a last step could light one again.
    StandbyThread::Instance().End();
    StandbyLampsOff();
}

void LED::PulseLcdPowerSwitch(bool on)
{
    // Without a feedback line the LCD state is unknown, so the button is pressed once whatever
    // `on` says.
    if (!Buttons::ExistFeedbackLine()) {
        PressLcdButton(LCD_PRESS_MS, 0);
        return;
    }
    // The state is read before each click, so an LCD already in the wanted state gets none, and
    // the clicking stops as soon as it gets there.
    for (int click = 0; click < LCD_CLICKS && Buttons::IsLcdOn() != on; ++click) {
        PressLcdButton(LCD_CLICK_ON_MS, LCD_CLICK_OFF_MS);
        SysLog(LOG_DEBUG, "after clicked, LCD state %d\n", int(Buttons::IsLcdOn()));
    }
    const bool reported = Buttons::IsLcdOn();
    if (reported != on)
        SysLog(LOG_ERR, "failed to set lcd %d != %d\n", int(on), int(reported));
}

PWM::PWM(const char* name, int chip, int channel) : LED(name, false)
{
    // The channel's directory appears only through the export, so the files can be opened only
    // afterwards.
    if (!Export(chip, channel))
        return;
    pwmPath = QStringLiteral("/sys/class/pwm/pwmchip%1/pwm%2").arg(chip).arg(channel);
    periodFile.setFileName(SysRoot::Path(pwmPath + "/period"));
    dutyCycleFile.setFileName(SysRoot::Path(pwmPath + "/duty_cycle"));
    enableFile.setFileName(SysRoot::Path(pwmPath + "/enable"));
    if (!OpenChannelFiles()) {
        SysLog(LOG_ERR, "PWM - Cannot open duty_cycle/period/enable files!");
        return;
    }
    SetTone(STANDARD_TONE_FREQ);
    SysLog(LOG_DEBUG, "BUZZER (%s)", qPrintable(pwmPath));
}

// Exports the channel; one exported by an earlier run of the program counts as exported.
bool PWM::Export(int chip, int channel)
{
    const std::string path =
        SysRoot::Path(QStringLiteral("/sys/class/pwm/pwmchip%1/export").arg(chip)).toStdString();
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        SysLog(LOG_ERR, "PWM - Cannot export PWM!");
        return false;
    }
    const QByteArray number = QByteArray::number(channel);
    const ssize_t written = write(fd, number.constData(), size_t(number.size()));
    // errno is examined before close(), which could overwrite it.
    const bool exported = written > 0 || (written < 0 && errno == EBUSY);
    close(fd);
    if (!exported)
        SysLog(LOG_ERR, "PWM - Cannot write PWM!");
    return exported;
}

// Opens the existing channel files; never makes them.
bool PWM::OpenChannelFiles()
{
    for (QFile* file : {&periodFile, &dutyCycleFile, &enableFile}) {
        if (!file->exists() || !file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            // The enable file is last in the list, so after a failure it is not open and needs no
            // closing.
            periodFile.close();
            dutyCycleFile.close();
            return false;
        }
    }
    return true;
}

void PWM::SetTone(qint64 frequency)
{
    if (frequency <= 0)
        return;
    // The period is in nanoseconds and the duty cycle is half of it: 2000 Hz gives 500000 and
    // 250000. The check above also keeps a frequency of 0 from dividing by zero.
    const qint64 period = NANOSECONDS_PER_SECOND / frequency;
    WriteValue(periodFile, QByteArray::number(period));
    WriteValue(dutyCycleFile, QByteArray::number(period / 2));
}

void PWM::On()
{
    WriteValue(enableFile, "1");
}
void PWM::Off()
{
    WriteValue(enableFile, "0");
}

PWM& PWM::buzzer()
{
    static PWM buzzer("buzzer", 1, 1);
    return buzzer;
}

StandbyThread& StandbyThread::Instance()
{
    static StandbyThread thread;
    return thread;
}

StandbyThread::~StandbyThread()
{
    End();
}

void StandbyThread::Begin()
{
    // Ending a running thread first keeps `stop` and `cycle` from being reset under it; a second
    // Begin thus restarts the sequence from step 0.
    End();
    stop = false;
    cycle = 0;
    start();
}

void StandbyThread::End()
{
    // The flag is looked at between steps, so the wait can last for the rest of a step. If no
    // thread was started it returns at once.
    stop = true;
    wait();
}

// Each change puts out the lamp lit before it and lights the next; at other steps the lamps stay
// as they are. The counter wraps to 0 after CYCLE_STEPS - 1.
void StandbyThread::Step()
{
    if (cycle == INK_ERROR_STEP) {
        LED::ready().Off();
        LED::ink_error().On();
    } else if (cycle == STORAGE_STEP) {
        LED::ink_error().Off();
        LED::sd_usb().On();
    } else if (cycle == READY_STEP) {
        LED::sd_usb().Off();
        LED::ready().On();
    }
    cycle = (cycle + 1) % CYCLE_STEPS;
}

void StandbyThread::run()
{
    while (!stop) {
        Step();
        Clock::SleepMs(STEP_MS);
    }
}
