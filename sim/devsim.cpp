// The simulated printer hardware for a platform root: creates what the printer program
// probes, serves the CAN bus at <root>/run/can0.sock and takes commands, one per line,
// on <root>/run/devsim.ctl. Runs until SIGINT or SIGTERM.
//   devsim <root>               serve the root
//   devsim <root> <command...>  send one command to the devsim serving the root
#include "platform/cansocket.h"
#include "platform/sysroot.h"
#include "sim/machine.h"
#include "sim/simbus.h"
#include "sim/simcontrol.h"
#include "sim/simheaddriveboard.h"
#include "sim/simmotionboard.h"
#include "sim/simpowerboard.h"
#include "sim/simsystemboard.h"

#include <QDir>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const char* const CONTROL_PATH = "/run/devsim.ctl";

// Board numbers and scales of the default settings.
constexpr int CARRIAGE_DEVICE = 1;
constexpr int TABLE_DEVICE = 2;
constexpr int POWER_DEVICE = 1;
constexpr double CARRIAGE_COUNTS_PER_INCH = 2000 / 1.4;
constexpr double TABLE_COUNTS_PER_INCH = 2000 / 0.28;
constexpr int FIRST_HEAD_BOARD = 8;
constexpr int HEAD_BOARDS = 6;

std::atomic<bool>& Stop()
{
    static std::atomic<bool> stop{false};
    return stop;
}

void OnSignal(int)
{
    Stop().store(true);
}

// Sends one command line to a running devsim and prints its reply line.
int SendCommand(const QByteArray& line)
{
    const std::string path = SysRoot::Path(std::string(CONTROL_PATH));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (path.size() >= sizeof address.sun_path || fd < 0) {
        std::fprintf(stderr, "devsim: bad control path %s\n", path.c_str());
        return 1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        write(fd, line.constData(), size_t(line.size())) != ssize_t(line.size())) {
        std::fprintf(stderr, "devsim: no devsim serves %s\n", path.c_str());
        close(fd);
        return 1;
    }
    QByteArray reply;
    char chunk[512];
    ssize_t got;
    while (!reply.endsWith('\n') && (got = read(fd, chunk, sizeof chunk)) > 0)
        reply.append(chunk, int(got));
    close(fd);
    std::fputs(reply.constData(), stdout);
    return reply.startsWith("error") || reply.isEmpty() ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: devsim <platform root> [<command>...]\n");
        return 2;
    }
    SysRoot::SetRoot(QDir(QString::fromLocal8Bit(argv[1])).absolutePath().toStdString());
    if (argc > 2) {
        QByteArrayList words;
        for (int i = 2; i < argc; ++i)
            words.append(argv[i]);
        return SendCommand(words.join(' ') + '\n');
    }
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

    SimMachine machine;
    SimMotionBoard carriage("carriage", CARRIAGE_DEVICE, machine, SimMachine::CARRIAGE,
                            CARRIAGE_COUNTS_PER_INCH);
    SimMotionBoard table("table", TABLE_DEVICE, machine, SimMachine::TABLE, TABLE_COUNTS_PER_INCH);
    SimPowerBoard power(POWER_DEVICE, machine);
    std::vector<std::unique_ptr<SimHeadDriveBoard>> heads;
    std::vector<SimHeadDriveBoard*> headBoards;
    for (int i = 0; i < HEAD_BOARDS; ++i) {
        heads.push_back(std::make_unique<SimHeadDriveBoard>(FIRST_HEAD_BOARD + i));
        headBoards.push_back(heads.back().get());
    }
    std::vector<SimBoard*> machineBoards = {&carriage, &table, &power};
    machineBoards.insert(machineBoards.end(), headBoards.begin(), headBoards.end());
    for (SimBoard* board : machineBoards)
        bus.Attach(board);
    carriage.AddCommands(control);
    table.AddCommands(control);
    power.AddCommands(control);
    SimHeadDriveBoard::AddCommands(control, headBoards);

    const std::string controlPath = SysRoot::Path(std::string(CONTROL_PATH));
    const bool served = control.Serve(controlPath, Stop());
    if (!served)
        std::fprintf(stderr, "devsim: cannot serve commands at %s\n", controlPath.c_str());
    for (SimBoard* board : machineBoards)
        bus.Detach(board);
    bus.Detach(&system);
    QDir(interface).removeRecursively();
    return served ? 0 : 1;
}
