/*
 * Blocks the caller until the task is done, noticing it up to 200 ms late.
 */
#include "operations/qelrunnable.h"

#include "platform/clock.h"

void QELRunnable::WaitDone() const
{
    while (!IsDone())
        Clock::SleepMs(POLL_MS);
}
