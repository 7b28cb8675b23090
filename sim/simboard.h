#pragma once

#include "sim/simbus.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>

// Base of the simulated boards. A board model is written from the wire tables on its
// own: it decodes what the printer program sends and answers as the real board does.
// Every member runs on the bus thread unless it says otherwise.
class SimBoard
{
public:
    SimBoard(const QString& name, int group, int device);
    virtual ~SimBoard() = default;

    QString Name() const { return name; }
    int Group() const { return group; }
    int Device() const { return device; }

    // Every frame another node put on the bus. True when this board expects it;
    // the frame is then not a violation in strict mode.
    virtual bool OnFrame(const SimFrame& frame) = 0;

protected:
    bool AddressedToMe(const SimFrame& frame) const;
    int Id(int message, int parameter = 0) const;

    // Puts a frame on the bus (any thread); nothing when the board is not attached.
    void Send(int id, const QByteArray& data);
    // Runs `task` after `ms` of simulated time; Cancel with the returned id.
    int After(int ms, std::function<void()> task);
    void Cancel(int timer);
    // Records a frame that breaks the protocol.
    void Violation(const QString& text);
    SimBus* Bus() const { return bus.load(); }

private:
    friend class SimBus;

    const QString name;
    const int group;
    const int device;
    std::atomic<SimBus*> bus{nullptr};
};
