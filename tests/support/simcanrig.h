#pragma once

#include "devices/esdcan.h"
#include "platform/cansocket.h"
#include "sim/simbus.h"

#include <QThreadPool>
#include <functional>
#include <vector>

// The process-wide bus object, connected to a simulated bus the test attaches boards to.
// Make one per test program, before anything else uses the bus object.
struct SimCanRig
{
    SimCanRig()
    {
        // As the program does: the receiver holds one pool thread while others run.
        QThreadPool::globalInstance()->setMaxThreadCount(32);
        CanSocket::SetFactory([this] { return bus.Connect(); });
        ESDCAN::GetCANDevice();
        CanSocket::SetFactory(nullptr);
    }
    ~SimCanRig() { ESDCAN::GetCANDevice()->StopReceiverThread(); }

    // The frames the program put on the bus, oldest first, once `match` holds for at
    // least `atLeast` of them (or 2 s have passed).
    std::vector<SimFrame> Sent(size_t atLeast = 0,
                               const std::function<bool(const SimFrame&)>& match = nullptr)
    {
        std::vector<SimFrame> sent;
        bus.WaitFor(
            [&](const std::vector<SimFrame>& log) {
                sent.clear();
                for (const SimFrame& frame : log)
                    if (frame.source == SimFrame::Source::Client && (!match || match(frame)))
                        sent.push_back(frame);
                return sent.size() >= atLeast;
            },
            2000);
        bus.Call([] {}); // every frame logged so far has reached the boards
        return sent;
    }

    SimBus bus;
};
