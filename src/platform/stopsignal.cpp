/*
 * Turns an eventfd into a stop request that stays readable until Reset(), so it wakes every waiter
 * and not just the first. Waits poll it next to the device.
 */
#include "platform/stopsignal.h"

#include "platform/clock.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

StopSignal::StopSignal() : fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

StopSignal::~StopSignal()
{
    if (fd >= 0)
        close(fd);
}

void StopSignal::Raise()
{
    const uint64_t one = 1;
    (void)!write(fd, &one, sizeof one);
}

void StopSignal::Reset()
{
    // One read clears the count however often Raise() ran; with nothing raised it returns at once,
    // as the descriptor is non-blocking.
    uint64_t count;
    (void)!read(fd, &count, sizeof count);
}

bool StopSignal::Raised() const
{
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

bool StopSignal::SleepMs(int ms) const
{
    // poll ignores a negative descriptor, leaving only the stop request.
    return WaitReadable(-1, ms) == Wait::Stopped;
}

StopSignal::Wait StopSignal::WaitReadable(int device, int ms) const
{
    pollfd p[2] = {{fd, POLLIN, 0}, {device, POLLIN, 0}};
    int n;
    do {
        n = poll(p, 2, Clock::Scaled(ms));
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return Wait::Failed;
    // The stop is tested first, so it wins over waiting data.
    if (p[0].revents & POLLIN)
        return Wait::Stopped;
    // Hang-up and error count as readable, so that the caller's read meets them.
    if (p[1].revents & (POLLIN | POLLHUP | POLLERR))
        return Wait::Readable;
    if (p[1].revents & POLLNVAL)
        return Wait::Failed;
    return n == 0 ? Wait::TimedOut : Wait::Failed;
}
