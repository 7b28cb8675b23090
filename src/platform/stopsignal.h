#pragma once

// A stop request a worker thread can sleep on or poll beside its device: Raise() wakes
// every wait at once, so no thread has to close a descriptor another thread is reading.
class StopSignal
{
public:
    StopSignal();
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    void Raise();
    // Clears the request so the worker can run again.
    void Reset();
    bool Raised() const;

    // Sleeps up to Clock::Scaled(ms); true when the stop was requested.
    bool SleepMs(int ms) const;

    // Waits up to Clock::Scaled(ms) until `fd` is readable or the stop is requested.
    enum class Wait
    {
        Readable,
        TimedOut,
        Stopped,
        Failed
    };
    Wait WaitReadable(int fd, int ms) const;

private:
    int fd = -1; // eventfd, readable while raised
};
