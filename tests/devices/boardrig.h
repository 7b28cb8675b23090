#pragma once

#include "devices/esdcan.h"
#include "platform/cansocket.h"
#include "sim/simboard.h"
#include "sim/simbus.h"

#include <QDeadlineTimer>
#include <QThreadPool>
#include <initializer_list>
#include <memory>
#include <thread>
#include <vector>

// A simulated bus with the given boards and a bus object connected to it.
struct BoardRig
{
    explicit BoardRig(std::initializer_list<SimBoard*> attached) : boards(attached)
    {
        QThreadPool::globalInstance()->setMaxThreadCount(32);
        bus.SetStrict(true);
        for (SimBoard* board : boards)
            bus.Attach(board);
        CanSocket::SetFactory([this] { return bus.Connect(); });
        can = std::make_unique<ESDCAN>();
        CanSocket::SetFactory(nullptr);
    }
    ~BoardRig()
    {
        can.reset();
        for (SimBoard* board : boards)
            bus.Detach(board);
    }

    // Waits until `count` reads wait for their frames.
    bool AwaitReaders(int count)
    {
        QDeadlineTimer deadline(2000);
        while (can->PendingReads() != count && !deadline.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return can->PendingReads() == count;
    }

    // The data of the last frame the program sent in `log`.
    static QByteArray LastSent(const std::vector<SimFrame>& log)
    {
        for (auto frame = log.rbegin(); frame != log.rend(); ++frame) {
            if (frame->source == SimFrame::Source::Client)
                return frame->Data();
        }
        return {};
    }

    std::vector<SimBoard*> boards;
    SimBus bus;
    std::unique_ptr<ESDCAN> can;
};

// Non-hardware mode for the life of the object.
struct NoBus
{
    NoBus() { ESDCAN::SetCanPresentState(false); }
    ~NoBus() { ESDCAN::SetCanPresentState(true); }
};
