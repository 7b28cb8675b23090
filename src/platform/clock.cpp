/*
 * Scales the program's delays by one process-wide factor, read from the environment on first use
 * and replaceable at run time. The floors keep shortened waits from vanishing.
 */
#include "platform/clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace Clock {
namespace {

std::atomic<double>& Factor()
{
    static std::atomic<double> factor{[] {
        const char* env = std::getenv("PRINTER_TIME_SCALE");
        const double value = env ? std::atof(env) : 1.0;
        // Text that is not a number reads as 0 and so falls back to 1.
        return value > 0.0 ? value : 1.0;
    }()};
    return factor;
}

std::atomic<int> replyFloor{REPLY_FLOOR_MS};
std::atomic<int> sleepFloorUs{1000};

} // namespace

double Scale()
{
    return Factor().load();
}

void SetScale(double factor)
{
    Factor().store(factor > 0.0 ? factor : 1.0);
}

int Scaled(int ms)
{
    if (ms <= 0)
        return 0;
    const long scaled = std::lround(ms * Scale());
    return scaled < 1 ? 1 : int(scaled);
}

int ReplyTimeout(int ms)
{
    // At scale 0.01, 1000 ms scales to 10 but gives 250, the floor; 100 ms gives 100.
    return std::max(Scaled(ms), std::min(ms, replyFloor.load()));
}

void SetReplyFloor(int ms)
{
    replyFloor.store(std::max(ms, 1));
}

void SleepMs(int ms)
{
    if (ms <= 0)
        return;
    const long long us = std::llround(ms * Scale() * 1000);
    // At scale 0.01, a 10 ms poll would be 100 microseconds and is raised to 1000.
    std::this_thread::sleep_for(std::chrono::microseconds(std::max<long long>(us, sleepFloorUs)));
}

void SetSleepFloorUs(int us)
{
    sleepFloorUs.store(std::max(us, 1));
}

} // namespace Clock
