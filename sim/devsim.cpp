// The simulated printer hardware for a platform root: creates what the printer program
// probes, serves the CAN bus at <root>/run/can0.sock, the carriage's USB device at
// <root>/dev/carriage, and takes commands, one per line,
// on <root>/run/devsim.ctl. Runs until SIGINT or SIGTERM.
//   devsim <root>               serve the root
//   devsim <root> <command...>  send one command to the devsim serving the root
#include "devices/canid.h"
#include "platform/cansocket.h"
#include "platform/printergadget.h"
#include "platform/sysroot.h"
#include "sim/machine.h"
#include "sim/simbootloader.h"
#include "sim/simbus.h"
#include "sim/simcontrol.h"
#include "sim/simfpga.h"
#include "sim/simheaddriveboard.h"
#include "sim/siminkslotboard.h"
#include "sim/simmaintenancestation.h"
#include "sim/simmotionboard.h"
#include "sim/simpanel.h"
#include "sim/simpowerboard.h"
#include "sim/simsystemboard.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const CONTROL_PATH = "/run/devsim.ctl";

// Board numbers and scales of the default settings.
constexpr int CARRIAGE_DEVICE = 1;
constexpr int TABLE_DEVICE = 2;
constexpr int POWER_DEVICE = 1;
constexpr double CARRIAGE_COUNTS_PER_INCH = 2000 / 1.4;
constexpr double TABLE_COUNTS_PER_INCH = 2000 / 0.28;
constexpr double ENCODER_COUNTS_PER_INCH = 1200.0; // the settings' default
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

// The boot loaders of groups 1 to 4 with the boards the default settings address.
std::vector<std::unique_ptr<SimBootLoader>> MakeBootLoaders()
{
    struct Entry
    {
        int group;
        int device;
        uint8_t mcuCode;
        bool largePages;
    };
    const Entry entries[] = {{1, 8, 3, false},  {1, 9, 3, false}, {2, 1, 6, true},
                             {2, 2, 7, true},   {3, 0, 2, false}, {3, 1, 2, false},
                             {3, 13, 1, false}, {4, 1, 5, false}, {4, 9, 4, false}};
    std::vector<std::unique_ptr<SimBootLoader>> loaders;
    for (int group = 1; group <= 4; ++group)
        loaders.push_back(std::make_unique<SimBootLoader>(group));
    for (const Entry& entry : entries) {
        SimBootLoader::Target target;
        target.mcuCode = entry.mcuCode;
        if (entry.largePages) {
            target.pageSizeCode = 2;
            target.appStart = 0x2000;
            target.appEnd = 0x3FFFF;
        }
        loaders[size_t(entry.group - 1)]->AddBoard(entry.device, target);
    }
    return loaders;
}

// A board that has left its application for its boot loader answers nothing as that
// application until the boot loader starts one again.
void SilenceInBootLoader(SimBootLoader& loader, int device, std::function<void(bool)> setSilent)
{
    loader.SetApplicationHook(device, [setSilent](bool running, int, int) { setSilent(!running); });
}

// Plays the USB host on the gadget stand-in: writes the stream, reading away whatever
// the printer answers meanwhile (query replies) so neither side blocks the other.
QString SendOverGadget(int master, const QString& streamPath)
{
    QFile file(streamPath);
    if (master < 0 || !file.open(QIODevice::ReadOnly))
        return SimControl::Error("cannot read " + streamPath);
    const QByteArray stream = file.readAll();
    qint64 sent = 0;
    while (sent < stream.size()) {
        pollfd ready{master, POLLIN | POLLOUT, 0};
        if (poll(&ready, 1, 10000) <= 0)
            return SimControl::Error("the printer does not read the gadget");
        char answer[4096];
        if (ready.revents & POLLIN && read(master, answer, sizeof answer) < 0)
            return SimControl::Error("gadget read failed");
        if (ready.revents & POLLOUT) {
            const ssize_t written = write(master, stream.constData() + sent,
                                          size_t(std::min<qint64>(stream.size() - sent, 65536)));
            if (written < 0 && errno != EAGAIN && errno != EINTR)
                return SimControl::Error("gadget write failed");
            sent += std::max<ssize_t>(written, 0);
        }
    }
    return SimControl::Ok();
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
    SimMachine machine; // outlives every board that reads it
    SimSystemBoard system;
    bus.Attach(&system);
    SimFpga fpga;
    const std::string carriagePath = SysRoot::Path(std::string("/dev/carriage"));
    QDir().mkpath(SysRoot::Path("/dev"));
    if (!fpga.Listen(carriagePath)) {
        std::fprintf(stderr, "devsim: cannot serve the carriage at %s\n", carriagePath.c_str());
        return 1;
    }
    // The USB printer gadget with no host on it: the printer opens it quietly.
    int gadgetSlave = -1;
    const int gadgetMaster = PrinterGadget::CreateStandIn(
        SysRoot::Path(std::string(PrinterGadget::DEVICE_PATH)), &gadgetSlave);
    if (gadgetMaster < 0)
        std::fprintf(stderr, "devsim: cannot lay out the USB printer gadget\n");
    else
        fcntl(gadgetMaster, F_SETFL, fcntl(gadgetMaster, F_GETFL) | O_NONBLOCK);
    SimControl control(bus);
    system.AddCommands(control);
    control.Add("usb",
                "usb <absolute stream path>  (a print stream sent over the USB printer gadget)",
                [gadgetMaster](const QStringList& arguments) {
                    if (arguments.size() != 1)
                        return SimControl::Error("usage: usb <stream file>");
                    return SendOverGadget(gadgetMaster, arguments[0]);
                });
    SimPanel panel;
    if (!panel.Create())
        std::fprintf(stderr, "devsim: cannot lay out the front panel's devices\n");
    panel.AddCommands(control);

    // Maintenance station units 0 and 1 at devices 12 and 13; unit 1 is fitted.
    SimMaintenanceStation station0(12);
    SimMaintenanceStation station1(13);
    station0.SetFitted(false);
    bus.Attach(&station0);
    bus.Attach(&station1);
    SimMaintenanceStation::AddCommands(control, {&station0, &station1});
    // Ink-slot boards at devices 0 and 1, a full cartridge in every slot.
    SimInkSlotBoard inkSlots0(0, 0);
    SimInkSlotBoard inkSlots1(1, 1);
    const char* const colors[2][SimInkSlotBoard::CHANNELS] = {{"Cyan", "Magenta", "Yellow"},
                                                              {"Black", "White", "White"}};
    SimInkSlotBoard* inkSlots[2] = {&inkSlots0, &inkSlots1};
    for (int board = 0; board < 2; ++board) {
        for (int channel = 0; channel < SimInkSlotBoard::CHANNELS; ++channel) {
            SimInkSlotBoard::Cartridge cartridge;
            cartridge.color = colors[board][channel];
            cartridge.serial = quint64(100 + board * 10 + channel);
            inkSlots[board]->SetChipImage(channel, cartridge.Image());
        }
        bus.Attach(inkSlots[board]);
    }
    SimInkSlotBoard::AddCommands(control, {&inkSlots0, &inkSlots1});
    fpga.AddCommands(control);
    const auto bootLoaders = MakeBootLoaders();
    for (const auto& loader : bootLoaders) {
        bus.Attach(loader.get());
        loader->AddCommands(control);
    }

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
    fpga.SetPositionSource([&machine] { return machine.Position(SimMachine::CARRIAGE); });
    fpga.SetCountsPerInch(ENCODER_COUNTS_PER_INCH);
    // Moves carried in the image stream reach the motion boards over the bus.
    fpga.Executor().SetFrameSink([&bus](const can_frame& frame) { bus.Send(frame, "fpga"); });
    fpga.Executor().SetMovesRunning([&machine] {
        return machine.Moving(SimMachine::CARRIAGE) || machine.Moving(SimMachine::TABLE);
    });
    SimBootLoader& headLoader = *bootLoaders[CanId::GROUP_HEAD_DRIVE - 1];
    SimBootLoader& motionLoader = *bootLoaders[CanId::GROUP_MOTION - 1];
    SimBootLoader& inkLoader = *bootLoaders[CanId::GROUP_INK - 1];
    SimBootLoader& powerLoader = *bootLoaders[CanId::GROUP_POWER - 1];
    SilenceInBootLoader(motionLoader, CARRIAGE_DEVICE, [&](bool s) { carriage.SetSilent(s); });
    SilenceInBootLoader(motionLoader, TABLE_DEVICE, [&](bool s) { table.SetSilent(s); });
    SilenceInBootLoader(powerLoader, POWER_DEVICE, [&](bool s) { power.SetSilent(s); });
    for (SimHeadDriveBoard* head : headBoards)
        SilenceInBootLoader(headLoader, head->Device(), [head](bool s) { head->SetSilent(s); });
    for (SimInkSlotBoard* board : inkSlots)
        SilenceInBootLoader(inkLoader, board->Device(), [board](bool s) { board->SetSilent(s); });
    carriage.AddCommands(control);
    table.AddCommands(control);
    power.AddCommands(control);
    SimHeadDriveBoard::AddCommands(control, headBoards);

    const std::string controlPath = SysRoot::Path(std::string(CONTROL_PATH));
    const bool served = control.Serve(controlPath, Stop());
    if (!served)
        std::fprintf(stderr, "devsim: cannot serve commands at %s\n", controlPath.c_str());
    for (SimInkSlotBoard* board : inkSlots)
        bus.Detach(board);
    bus.Detach(&station1);
    bus.Detach(&station0);
    for (const auto& loader : bootLoaders)
        bus.Detach(loader.get());
    for (SimBoard* board : machineBoards)
        bus.Detach(board);
    bus.Detach(&system);
    close(gadgetMaster);
    close(gadgetSlave);
    QDir(interface).removeRecursively();
    return served ? 0 : 1;
}
