// Command lines to the simulated machine's control socket.
#include "sim/simbus.h"
#include "sim/simcontrol.h"
#include "sim/simsystemboard.h"

#include <QString>

namespace {

struct Machine
{
    Machine() : control(bus)
    {
        bus.Attach(&system);
        system.AddCommands(control);
    }
    SimBus bus;
    SimSystemBoard system;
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
