/*
 * Repeats a platform move until it succeeds or the operator gives up, blocking the calling thread
 * while it polls for the answer.
 */
#include "operations/platformmove.h"

#include "core/msgevent.h"
#include "devices/mstation.h"
#include "platform/clock.h"

#include <QThread>

namespace {

bool Move(MStation& station, PlatformMove move)
{
    return move == PlatformMove::LOWER ? station.PlatformHome() : station.PlatformEngage(true);
}

} // namespace

PlatformOutcome MovePlatformWithRetry(MStation& station, PlatformMove move,
                                      const EventSender& sender,
                                      const std::function<bool()>& stopped)
{
    // Without a stop function the move counts as not stopped.
    auto isStopped = [&stopped] { return stopped && stopped(); };
    while (!Move(station, move)) {
        if (isStopped())
            return PlatformOutcome::QUIT;
        // Posted once for each failed attempt, so a retry that fails asks again.
        sender.PostEvent(new PlatformFailEvent(int(move), 0));
        for (;;) {
            QThread::yieldCurrentThread();
            Clock::SleepMs(PLATFORM_ANSWER_POLL_MS);
            // Quit is tested before ignore and retry, and so wins when several are set.
            if (station.DoRetryPlatformQuit() || isStopped())
                return PlatformOutcome::QUIT;
            if (station.DoRetryPlatformIgnore())
                return PlatformOutcome::IGNORED;
            if (station.DoRetryPlatformNow())
                break;
        }
    }
    return PlatformOutcome::MOVED;
}
