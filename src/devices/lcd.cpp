/*
 * Controls the front panel's backlight, reads its resolution and reports touch releases. The
 * constructor opens the devices, and one that is missing leaves its descriptor at -1, which the
 * methods using it check. Touches come from a thread that waits on the touch device and the stop
 * signal together; an optional event filter on the application emits the same signal for pointer
 * releases. Stopping is final, as it also closes the touch device.
 */
#include "devices/lcd.h"

#include "platform/syslog.h"
#include "platform/sysroot.h"

#include <QCoreApplication>
#include <QEvent>
#include <cerrno>
#include <fcntl.h>
#include <linux/fb.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Tried in this order; the first that opens is used.
const char* const HIDRAW_PATHS[] = {"/dev/hidraw1", "/dev/hidraw0"};
const char* const FB_PATH = "/dev/fb0";
const char* const TOUCH_PATH = "/dev/input/mouse0";

const unsigned char BACKLIGHT_REPORT_ID = 0x00;
const unsigned char BACKLIGHT_COMMAND = 0x20;
const int TOUCH_PACKET_SIZE = 3;
const unsigned char TOUCH_HELD_BIT = 0x01;

// `failure` must be a format taking the path and then the error number. The path is logged as
// given, without the platform root.
int OpenDevice(const char* path, int flags, const char* failure)
{
    const std::string resolved = SysRoot::Path(std::string(path));
    const int fd = open(resolved.c_str(), O_RDWR | O_CLOEXEC | flags);
    if (fd < 0)
        SysLog(LOG_ERR, failure, path, -errno);
    return fd;
}

// Setting the descriptor to -1 makes a second close do nothing, which matters because stop() may
// be called before the destructor calls it again.
void CloseDevice(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// The frame buffer's variable screen information: the driver's answer on the device, the
// same structure stored in a plain file under a platform root.
bool ReadScreenInfo(int fd, fb_var_screeninfo* info)
{
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        if (pread(fd, info, sizeof *info, 0) == ssize_t(sizeof *info))
            return true;
        // A short read sets no errno, so one is supplied for the caller's log line.
        errno = EIO;
        return false;
    }
    return ioctl(fd, FBIOGET_VSCREENINFO, info) == 0;
}

} // namespace

LCD& LCD::LcdInstance()
{
    static LCD lcd;
    return lcd;
}

void LCD::StartMonitorTouchEvent()
{
    LcdInstance().StartMonitor();
}

LCD::LCD()
{
    for (const char* path : HIDRAW_PATHS) {
        hidraw_dev = OpenDevice(path, 0, "LCD: unable to open hidraw device %s (%d)\n");
        if (hidraw_dev >= 0)
            break;
    }
    fb_dev = OpenDevice(FB_PATH, 0, "LCD: unable to open fb device %s (%d)\n");
    touch_dev = OpenDevice(TOUCH_PATH, O_NONBLOCK, "LCD: unable to open touch device %s (%d)\n");
}

LCD::~LCD()
{
    stop();
    CloseDevice(hidraw_dev);
    CloseDevice(fb_dev);
}

void LCD::SetBrightness(int level)
{
    // As unsigned, a negative level becomes a huge number, so one comparison refuses both -1 and
    // 21.
    if (unsigned(level) > unsigned(MAX_BRIGHTNESS)) {
        SysLog(LOG_ERR, "LCD: brightness value out of range (%d)\n", level);
        return;
    }
    if (hidraw_dev < 0)
        return;
    const unsigned char report[] = {BACKLIGHT_REPORT_ID, BACKLIGHT_COMMAND,
                                    static_cast<unsigned char>(level)};
    if (write(hidraw_dev, report, sizeof report) != ssize_t(sizeof report))
        SysLog(LOG_ERR, "LCD: unable to write hidraw device (%d)\n", -errno);
}

bool LCD::GetScreenSize(int& width, int& height) const
{
    fb_var_screeninfo info{};
    if (fb_dev < 0 || !ReadScreenInfo(fb_dev, &info)) {
        // With no descriptor nothing was called that could set errno, so EBADF stands in for a
        // stale value.
        SysLog(LOG_ERR, "LCD: unable to read fb device (%d)\n", fb_dev < 0 ? -EBADF : -errno);
        return false;
    }
    width = int(info.xres);
    height = int(info.yres);
    return true;
}

void LCD::StartMonitor()
{
    if (!isRunning() && touch_dev >= 0)
        start();
}

void LCD::stop()
{
    // The thread must have ended before the descriptor is closed, or it could still be reading
    // from it. The closed descriptor of -1 then keeps StartMonitor from starting again.
    quitNow = true;
    stopSignal.Raise();
    wait();
    CloseDevice(touch_dev);
}

void LCD::ReportPointerReleases()
{
    // The application object must already exist. A filter on it sees the events of every object in
    // its thread.
    QCoreApplication::instance()->installEventFilter(this);
}

// The window gets the release first; the widgets it passes it on to are not counted.
bool LCD::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && watched->isWindowType())
        emit touchEvent();
    // False lets the event go on to its receiver.
    return false;
}

void LCD::run()
{
    if (touch_dev < 0)
        return;
    while (!quitNow) {
        const StopSignal::Wait ready = stopSignal.WaitReadable(touch_dev, TOUCH_POLL_MS);
        if (ready == StopSignal::Wait::Stopped)
            break;
        // After a broken read the pause keeps a lasting fault from spinning the loop and flooding
        // the log; a stop still cuts it short. A plain timeout just goes round again.
        if (ready == StopSignal::Wait::Readable && !ReadTouchPacket())
            stopSignal.SleepMs(TOUCH_ERROR_PAUSE_MS);
    }
}

// Reads one packet and reports a released touch; false on a broken read.
bool LCD::ReadTouchPacket()
{
    unsigned char packet[TOUCH_PACKET_SIZE];
    const ssize_t got = read(touch_dev, packet, sizeof packet);
    if (got != TOUCH_PACKET_SIZE) {
        // The device is opened non-blocking, so finding no packet after all is no error.
        if (got < 0 && errno == EAGAIN)
            return true;
        SysLog(LOG_ERR, "lcd: error reading touch events\n");
        return false;
    }
    // A first byte of 0x09 means the touch is still held; 0x08 reports a release.
    if (!(packet[0] & TOUCH_HELD_BIT))
        emit touchEvent();
    return true;
}
