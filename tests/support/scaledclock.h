#pragma once

#include "platform/clock.h"

namespace TestSupport {

// Runs the clock at `factor` while it lives, then at the factor it had before: a test
// whose board replies must come within their time-outs on a loaded machine slows it down.
class ScaledClock
{
public:
    explicit ScaledClock(double factor) : before(Clock::Scale()) { Clock::SetScale(factor); }
    ~ScaledClock() { Clock::SetScale(before); }
    ScaledClock(const ScaledClock&) = delete;
    ScaledClock& operator=(const ScaledClock&) = delete;

private:
    const double before;
};

} // namespace TestSupport
