// Command lines to the simulated machine's control socket.
#include "sim/simbus.h"
#include "sim/simcontrol.h"
#include "sim/siminkslotboard.h"
#include "sim/simmaintenancestation.h"
#include "sim/simsystemboard.h"

#include <QString>

namespace {

struct Machine
{
    Machine() : control(bus)
    {
        bus.Attach(&system);
        system.AddCommands(control);
        for (SimMaintenanceStation* unit : {&station0, &station1})
            bus.Attach(unit);
        SimMaintenanceStation::AddCommands(control, {&station0, &station1});
        for (SimInkSlotBoard* board : {&inkSlots0, &inkSlots1})
            bus.Attach(board);
        SimInkSlotBoard::AddCommands(control, {&inkSlots0, &inkSlots1});
    }
    SimBus bus;
    SimSystemBoard system;
    SimMaintenanceStation station0{12};
    SimMaintenanceStation station1{13};
    SimInkSlotBoard inkSlots0{0, 0};
    SimInkSlotBoard inkSlots1{1, 1};
    SimControl control;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Machine* machine = new Machine; // lives until exit, with its bus thread
    const QString reply =
        machine->control.Execute(QString::fromUtf8(reinterpret_cast<const char*>(data), int(size)));
    if (reply.isEmpty())
        __builtin_trap();
    if (machine->bus.Log().size() > 10000)
        machine->bus.ClearLog();
    return 0;
}
