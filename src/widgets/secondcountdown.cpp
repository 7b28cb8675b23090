/*
 * The receiver passes its timer events through IsTick and calls Tick for those that match.
 */
#include "widgets/secondcountdown.h"

#include "platform/clock.h"

#include <QTimerEvent>

void SecondCountdown::Start(QObject* receiver)
{
    // Restarting a running timer would put off the next tick.
    if (!ticker.isActive())
        ticker.start(Clock::Scaled(1000), Qt::CoarseTimer, receiver);
}

bool SecondCountdown::IsTick(const QTimerEvent* event) const
{
    return event->timerId() == ticker.timerId();
}

bool SecondCountdown::Tick()
{
    if (--seconds != 0)
        return false;
    ticker.stop();
    return true;
}
