/*
 * Connects a board model to its bus: builds and matches CAN ids from the board's group and device,
 * and forwards frames, timers and violations. Each forwarding method loads the atomic bus pointer
 * once, so its null test and its use see the same value.
 */
#include "sim/simboard.h"

#include "devices/canid.h"

SimBoard::SimBoard(const QString& name, int group, int device)
    : name(name), group(group), device(device)
{
}

bool SimBoard::AddressedToMe(const SimFrame& frame) const
{
    return CanId::Group(frame.Id()) == group && CanId::Device(frame.Id()) == device;
}

int SimBoard::Id(int message, int parameter) const
{
    return CanId::Make(group, device, message, parameter);
}

void SimBoard::Send(int id, const QByteArray& data)
{
    if (SimBus* attached = bus.load())
        attached->Send(SimFrame::Make(id, data), name, this);
}

int SimBoard::After(int ms, std::function<void()> task)
{
    SimBus* attached = bus.load();
    // Without a bus the task is dropped and 0 returned.
    return attached ? attached->Schedule(ms, std::move(task), this) : 0;
}

void SimBoard::Cancel(int timer)
{
    if (SimBus* attached = bus.load())
        attached->Cancel(timer);
}

void SimBoard::Violation(const QString& text)
{
    if (SimBus* attached = bus.load())
        attached->AddViolation(name + ": " + text);
}
