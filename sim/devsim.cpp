// The simulated printer hardware for a platform root: creates what the printer program
// probes, serves the CAN bus at <root>/run/can0.sock and takes commands, one per line,
// on <root>/run/devsim.ctl. Runs until SIGINT or SIGTERM.
#include "platform/cansocket.h"
#include "platform/sysroot.h"
#include "sim/simbus.h"
#include "sim/simcontrol.h"
#include "sim/simsystemboard.h"

#include <QDir>
#include <atomic>
#include <csignal>
#include <cstdio>

namespace {

const char* const CONTROL_PATH = "/run/devsim.ctl";

std::atomic<bool>& Stop()
{
    static std::atomic<bool> stop{false};
    return stop;
}

void OnSignal(int)
{
    Stop().store(true);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: devsim <platform root>\n");
        return 2;
    }
    SysRoot::SetRoot(QDir(QString::fromLocal8Bit(argv[1])).absolutePath().toStdString());
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    const QString interface = SysRoot::Path(CanSocket::INTERFACE_PROBE_PATH);
    QDir().mkpath(SysRoot::Path("/run"));
    QDir().mkpath(interface);

    SimBus bus;
    const std::string busPath = SysRoot::Path(std::string(CanSocket::SIMULATED_BUS_PATH));
    if (!bus.Listen(busPath)) {
        std::fprintf(stderr, "devsim: cannot serve the bus at %s\n", busPath.c_str());
        return 1;
    }
    SimSystemBoard system;
    bus.Attach(&system);
    SimControl control(bus);
    system.AddCommands(control);

    const std::string controlPath = SysRoot::Path(std::string(CONTROL_PATH));
    const bool served = control.Serve(controlPath, Stop());
    if (!served)
        std::fprintf(stderr, "devsim: cannot serve commands at %s\n", controlPath.c_str());
    bus.Detach(&system);
    QDir(interface).removeRecursively();
    return served ? 0 : 1;
}
