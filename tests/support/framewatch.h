#pragma once

#include "devices/canid.h"
#include "devices/motion.h"
#include "sim/simboard.h"

#include <QtEndian>
#include <cmath>
#include <functional>

// Hands every frame on the simulated bus to `seen`, on the bus thread, while it lives: a
// test acts at the very moment the program sends a frame.
class FrameWatch : public SimBoard
{
public:
    using Seen = std::function<void(const SimFrame&)>;

    FrameWatch(SimBus& bus, Seen seen) : SimBoard("watch", 0, 0), bus(bus), seen(std::move(seen))
    {
        bus.Attach(this);
    }
    ~FrameWatch() override { bus.Detach(this); }

    bool OnFrame(const SimFrame& frame) override
    {
        seen(frame);
        return false;
    }

    // The program itself (not the FPGA) sends axis `device` to `inches`.
    static bool ProgramMoves(const SimFrame& frame, int device, double inches)
    {
        if (frame.source != SimFrame::Source::Client || CanId::Device(frame.Id()) != device ||
            CanId::Group(frame.Id()) != CanId::GROUP_MOTION ||
            CanId::Message(frame.Id()) != Motion::MSG_SET_DESTINATION)
            return false;
        const int32_t counts = qFromLittleEndian<int32_t>(frame.frame.data) & 0x7FFFFFFF;
        double destination = 0;
        return Motion::CountsToInches(device, counts, &destination) &&
               std::abs(destination - inches) < 0.01;
    }

private:
    SimBus& bus;
    Seen seen;
};
