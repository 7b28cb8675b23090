/*
 * Reads the panel's Linux input device on its own thread. run() opens the device and reads batches
 * of events until a read fails, then closes and reopens it; it ends after stop() or when opening
 * keeps failing. HandleEvent posts key changes to the receiver and keeps the LCD state in static
 * atomics that other threads may read.
 */
#include "devices/buttons.h"

#include "platform/syslog.h"
#include "platform/sysroot.h"

#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

namespace {

const char* const KEYPAD_PATH = "/dev/input/event0";
const int EVENTS_PER_READ = 32;
const int KEY_RELEASE_VALUE = 0;
const int KEY_PRESS_VALUE = 1;

} // namespace

std::atomic<bool> Buttons::LcdOn{false};
std::atomic<bool> Buttons::feedbackLineExist{false};

Buttons::Buttons(QObject* eventReceiver) : event(eventReceiver) {}

Buttons::~Buttons()
{
    // The thread uses this object's members, so it must have ended before they are destroyed.
    stop();
    wait();
}

void Buttons::stop()
{
    // Set before the signal, so that a reader woken by it already sees the flag.
    stopped = true;
    stopSignal.Raise();
}

// Gives 0 for codes that are not panel keys.
int Buttons::ConvertButtonPress(int code)
{
    return code == PRINT_KEY_INPUT ? PRINT_KEY : 0;
}

void Buttons::run()
{
    while (OpenDevice()) {
        while (!stopped && ReadEvents()) {
        }
        close(fd);
        fd = -1;
    }
}

bool Buttons::OpenDevice()
{
    const std::string path = SysRoot::Path(std::string(KEYPAD_PATH));
    // Three attempts with two pauses between them; the count starts afresh at each reopening.
    for (int attempt = 1; !stopped; ++attempt) {
        // O_NONBLOCK keeps read() from hanging when nothing is waiting, which would delay stop().
        fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            return true;
        if (attempt == OPEN_ATTEMPTS) {
            SysLog(LOG_ERR, "cannot open event device for keypad");
            return false;
        }
        stopSignal.SleepMs(OPEN_RETRY_MS);
    }
    return false;
}

bool Buttons::ReadEvents()
{
    switch (stopSignal.WaitReadable(fd, READ_POLL_MS)) {
    case StopSignal::Wait::TimedOut:
    // Neither case is a device error, so the device stays open; run() checks `stopped` itself.
    case StopSignal::Wait::Stopped:
        return true;
    case StopSignal::Wait::Readable:
    // A failed wait goes on to read(), whose error then leads to reopening.
    case StopSignal::Wait::Failed:
        break;
    }
    input_event events[EVENTS_PER_READ];
    const ssize_t got = read(fd, events, sizeof events);
    // The cast keeps the comparison signed; otherwise a result of -1 would count as a huge size.
    if (got < ssize_t(sizeof(input_event))) {
        SysLog(LOG_ERR, "\nkeypadlistener: error reading input event\n");
        return false;
    }
    const int count = int(got / ssize_t(sizeof(input_event)));
    for (int i = 0; i < count && !stopped; ++i)
        HandleEvent(events[i].type, events[i].code, events[i].value);
    return true;
}

void Buttons::HandleEvent(int type, int code, int value)
{
    if (code == LCD_STATE_INPUT)
        UpdateLcdState(value > 0);
    // Drops the key auto-repeat, which Linux reports as value 2.
    if (type != EV_KEY || (value != KEY_PRESS_VALUE && value != KEY_RELEASE_VALUE))
        return;
    const int key = ConvertButtonPress(code);
    if (key == 0)
        return;
    const int action = value == KEY_PRESS_VALUE ? BUTTON_PRESSED : BUTTON_RELEASED;
    event.PostEvent(
        new PrinterControlEvent(new ControlEventInfo(CTRL_BUTTON_PRESS, key, action, -1)));
}

void Buttons::UpdateLcdState(bool on)
{
    // LcdOn starts false, so a first report of "off" changes nothing and leaves feedbackLineExist
    // false until an "on" arrives.
    const bool was = LcdOn.exchange(on);
    if (was == on)
        return;
    feedbackLineExist = true;
    SysLog(LOG_DEBUG, "LCD state changed from %d to %d\n", int(was), int(on));
}
