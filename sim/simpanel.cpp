/*
 * Stands in for the front panel by creating FIFOs and plain files at the device paths under the
 * platform root and writing input records into them. Create has to come first, since it opens the
 * two FIFO descriptors that the key, LCD and touch methods write to. The control commands end in
 * those same methods: OneOf turns a word into its index, and that index is used directly as the
 * value of the record.
 */
#include "sim/simpanel.h"

#include "platform/sysroot.h"
#include "sim/simcontrol.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <linux/fb.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

const char* const KEY_PATH = "/dev/input/event0";
const char* const TOUCH_PATH = "/dev/input/mouse0";
const char* const HIDRAW_PATH = "/dev/hidraw1";
const char* const FB_PATH = "/dev/fb0";
const char* const LAMPS[] = {"miscled1", "miscled2", "miscled3", "miscled4"};
const char* const PWM_CHIP = "/sys/class/pwm/pwmchip1";
const char* const PWM_CHANNEL_FILES[] = {"period", "duty_cycle", "enable"};

bool WriteFile(const QString& absolute, const QByteArray& bytes)
{
    // Opening with WriteOnly truncates, so content from an earlier run is replaced. Empty bytes
    // leave an empty file and count as success, since 0 bytes written equals size 0.
    const QString path = SysRoot::Path(absolute);
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) &&
           file.write(bytes) == bytes.size();
}

// A FIFO at the platform path, held open for reading and writing so it never ends.
int OpenFifo(const char* absolute)
{
    const QString path = SysRoot::Path(absolute);
    QDir().mkpath(QFileInfo(path).path());
    const QByteArray local = QFile::encodeName(path);
    struct stat st;
    // A FIFO already at the path is reused, so the same root can serve again; a file of another
    // kind makes the call fail and is left as it was.
    if (stat(local.constData(), &st) == 0 ? !S_ISFIFO(st.st_mode)
                                          : mkfifo(local.constData(), 0660) != 0)
        return -1;
    // On Linux, O_RDWR lets the open succeed before a reader exists, and O_NONBLOCK makes a write
    // to a full FIFO fail at once instead of stalling the simulator.
    return open(local.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
}

QByteArray ScreenInfo(QSize screen)
{
    // The file holds the raw bytes of the kernel's structure, with every field not set here left
    // at zero.
    fb_var_screeninfo info{};
    info.xres = info.xres_virtual = quint32(screen.width());
    info.yres = info.yres_virtual = quint32(screen.height());
    info.bits_per_pixel = 32;
    return QByteArray(reinterpret_cast<const char*>(&info), sizeof info);
}

} // namespace

SimPanel::SimPanel() = default;

SimPanel::~SimPanel()
{
    for (int fd : {keyFd, touchFd})
        if (fd >= 0)
            close(fd);
}

bool SimPanel::Create(QSize screen)
{
    keyFd = OpenFifo(KEY_PATH);
    touchFd = OpenFifo(TOUCH_PATH);
    bool made = keyFd >= 0 && touchFd >= 0 && WriteFile(HIDRAW_PATH, {}) &&
                WriteFile(FB_PATH, ScreenInfo(screen)) &&
                WriteFile(QString(PWM_CHIP) + "/export", {});
    // After the first failure `made` stays false and short-circuits the remaining writes; files
    // made before it stay in place.
    for (const char* lamp : LAMPS)
        made = made && WriteFile(QString("/sys/class/leds/%1/brightness").arg(lamp), "0");
    for (const char* name : PWM_CHANNEL_FILES)
        made = made && WriteFile(QString(PWM_CHIP) + "/pwm1/" + name, "0");
    return made;
}

void SimPanel::WriteInput(int type, int code, int value)
{
    // The write's result is dropped on purpose: when the FIFO is full, the record is lost and the
    // caller carries on.
    input_event record{};
    gettimeofday(&record.time, nullptr);
    record.type = quint16(type);
    record.code = quint16(code);
    record.value = value;
    (void)!write(keyFd, &record, sizeof record);
}

void SimPanel::KeyRecord(int type, int code, int value)
{
    WriteInput(type, code, value);
    WriteInput(EV_SYN, SYN_REPORT, 0);
}

void SimPanel::PrintKey(int value)
{
    KeyRecord(EV_KEY, PRINT_KEY_INPUT, value);
}

void SimPanel::ReportLcdState(bool on)
{
    // Sent as a switch event rather than a key event, so it differs from the PRINT key in type as
    // well as code.
    KeyRecord(EV_SW, LCD_STATE_INPUT, on ? 1 : 0);
}

void SimPanel::Touch()
{
    // PS/2-style mouse packets: bit 3 of the first byte is set in both, bit 0 is the button (0x09
    // down, 0x08 up), and the two zero bytes mean no movement.
    const unsigned char down[] = {0x09, 0, 0};
    const unsigned char up[] = {0x08, 0, 0};
    (void)!write(touchFd, down, sizeof down);
    (void)!write(touchFd, up, sizeof up);
}

void SimPanel::AddCommands(SimControl& control)
{
    // The order of the words matters, because the index is the event value: release 0, press 1,
    // repeat 2.
    control.Add("key", "key press | key repeat | key release  (the PRINT key)",
                OneOf({"release", "press", "repeat"}, [this](int value) { PrintKey(value); }));
    control.Add("touch", "touch  (a touch of the screen, put down and lifted)",
                [this](const QStringList&) {
                    Touch();
                    return SimControl::Ok();
                });
    control.Add("lcd", "lcd on | lcd off  (the LCD's power-state report)",
                OneOf({"off", "on"}, [this](int on) { ReportLcdState(on); }));
}

// A command taking one word of `words`; `act` gets the word's index.
SimControl::Handler SimPanel::OneOf(const QStringList& words, std::function<void(int)> act)
{
    return [words, act](const QStringList& arguments) {
        // With no argument value(0) is an empty string, which is not among the words, so the index
        // is -1 and the usage error is returned.
        const int index = words.indexOf(arguments.value(0));
        if (arguments.size() != 1 || index < 0)
            return SimControl::Error("expected one of " + words.join('|'));
        act(index);
        return SimControl::Ok();
    };
}
