/*
 * Polls the lid on its own thread and emits a signal when a successful reading differs from the
 * last one.
 */
#include "devices/interlockswitch.h"

InterlockSwitch::InterlockSwitch(QObject* eventReceiver, LidReader readLid)
    : EventSender(eventReceiver), readLid(std::move(readLid))
{
}

InterlockSwitch::~InterlockSwitch()
{
    StopMonitor();
    wait();
}

void InterlockSwitch::StartMonitor()
{
    running = true;
    // Without the reset, the signal raised by an earlier stop would end the new poll at its first
    // sleep.
    stopSignal.Reset();
    start();
}

void InterlockSwitch::StopMonitor()
{
    running = false;
    stopSignal.Raise();
}

void InterlockSwitch::run()
{
    while (running) {
        bool open = false;
        if (readLid(&open) && open != lidOpen) {
            lidOpen = open;
            emit lidStateChange(open);
        }
        if (stopSignal.SleepMs(POLL_MS))
            break;
    }
}
