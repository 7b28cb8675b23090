// Command lines to the simulated machine's control socket, every command group of devsim
// registered (all but "usb", which needs the gadget devsim lays out). Each input gets a
// fresh machine, so whatever an input finds happens again when it runs alone.
#include "fuzzroot.h"
#include "sim/simcontrol.h"
#include "sim/simprinter.h"

#include <QString>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static FuzzRoot root;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SimPrinter printer;
    SimControl control(printer.bus);
    printer.AddCommands(control);
    const QString lines = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    for (const QString& line : lines.split('\n'))
        if (control.Execute(line).isEmpty())
            __builtin_trap();
    return 0;
}
