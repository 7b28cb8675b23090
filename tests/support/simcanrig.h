#pragma once

#include "devices/esdcan.h"
#include "platform/cansocket.h"
#include "sim/simboard.h"
#include "sim/simbus.h"

#include <QDeadlineTimer>
#include <QThreadPool>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <thread>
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

// A simulated bus and a bus object of its own connected to it, beside the process-wide one.
// The rig that derives from it holds the boards, connects them and disconnects them before
// they go.
struct SimBusRig
{
    void Connect(std::initializer_list<SimBoard*> boards)
    {
        // As the program does: the receiver holds one pool thread while others run.
        QThreadPool::globalInstance()->setMaxThreadCount(32);
        attached = boards;
        for (SimBoard* board : attached)
            bus.Attach(board);
        CanSocket::SetFactory([this] { return bus.Connect(); });
        can = std::make_unique<ESDCAN>();
        CanSocket::SetFactory(nullptr);
    }
    void Disconnect()
    {
        can.reset();
        for (SimBoard* board : attached)
            bus.Detach(board);
        attached.clear();
    }

    // Waits until `count` reads wait for their frames (2 s at most).
    bool AwaitReaders(int count) const
    {
        QDeadlineTimer deadline(2000);
        while (can->PendingReads() != count && !deadline.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return can->PendingReads() == count;
    }
    int FramesFromClient() const
    {
        int count = 0;
        for (const SimFrame& frame : bus.Log())
            count += frame.source == SimFrame::Source::Client;
        return count;
    }

    SimBus bus;
    std::unique_ptr<ESDCAN> can;

private:
    std::vector<SimBoard*> attached;
};
