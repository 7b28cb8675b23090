/*
 * Builds the simulated boards and joins them through callbacks: the FPGA reads the carriage
 * position from the machine model and puts its moves on the bus, the head boards ask the FPGA for
 * their drive level, and the boot loaders silence the boards they take over. The constructor does
 * this wiring first and attaches the boards to the bus last; the destructor detaches them again.
 * Serve is a separate step that opens the endpoints under the platform root. Many callbacks hold
 * `this` or a raw board pointer, so the object has to stay where it was built.
 */
#include "sim/simprinter.h"

#include "devices/canid.h"
#include "platform/cansocket.h"
#include "platform/sysroot.h"
#include "sim/simcontrol.h"

#include <QDir>

namespace {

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
    // Each row is group, device, MCU code and page layout. Rows should match the device numbers of
    // the simulated boards, since SilenceBoardsInBootLoader hooks them by that number; device 9 of
    // group 4 has an entry here but no hook.
    const Entry entries[] = {{1, 8, 3, false},  {1, 9, 3, false},  {1, 10, 3, false},
                             {1, 11, 3, false}, {1, 12, 3, false}, {1, 13, 3, false},
                             {2, 1, 6, true},   {2, 2, 7, true},   {3, 0, 2, false},
                             {3, 1, 2, false},  {3, 12, 1, false}, {3, 13, 1, false},
                             {4, 1, 5, false},  {4, 9, 4, false}};
    std::vector<std::unique_ptr<SimBootLoader>> loaders;
    // The loader of group g sits at index g - 1, which the code below and
    // SilenceBoardsInBootLoader rely on.
    for (int group = 1; group <= 4; ++group)
        loaders.push_back(std::make_unique<SimBootLoader>(group));
    for (const Entry& entry : entries) {
        SimBootLoader::Target target;
        target.mcuCode = entry.mcuCode;
        // Only the two motion boards, devices 1 and 2 of group 2, take this layout; the other
        // targets keep the defaults of Target.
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
    // `running` false silences the board and true lets it answer again. On the motion and power
    // boards this is the same flag the "silent" command sets, so an application start also ends a
    // silence set by hand.
    loader.SetApplicationHook(device, [setSilent](bool running, int, int) { setSilent(!running); });
}

void FillCartridges(SimInkSlotBoard& board, int index)
{
    const char* const colors[2][SimInkSlotBoard::CHANNELS] = {{"Cyan", "Magenta", "Yellow"},
                                                              {"Black", "White", "White"}};
    for (int channel = 0; channel < SimInkSlotBoard::CHANNELS; ++channel) {
        SimInkSlotBoard::Cartridge cartridge;
        cartridge.color = colors[index][channel];
        // Gives each slot its own serial: board 0 has 100 to 102, board 1 has 110 to 112.
        cartridge.serial = quint64(100 + index * 10 + channel);
        board.SetChipImage(channel, cartridge.Image());
    }
}

} // namespace

SimPrinter::SimPrinter()
    : carriage("carriage", CARRIAGE_DEVICE, machine, SimMachine::CARRIAGE,
               CARRIAGE_COUNTS_PER_INCH),
      table("table", TABLE_DEVICE, machine, SimMachine::TABLE, TABLE_COUNTS_PER_INCH),
      power(POWER_DEVICE, machine), bootLoaders(MakeBootLoaders())
{
    // The head boards, devices 8 to 13, must exist before ConnectHeadDrive and
    // SilenceBoardsInBootLoader, which loop over them.
    for (int i = 0; i < HEAD_BOARDS; ++i)
        heads.push_back(std::make_unique<SimHeadDriveBoard>(FIRST_HEAD_BOARD + i));
    // Unit 0 is still attached to the bus and still has its commands; it is only marked as not
    // fitted.
    station0.SetFitted(false);
    // Both stations report their movement time to the machine model alongside the motion axes.
    for (SimMaintenanceStation* unit : {&station0, &station1})
        unit->SetMotionObserver([this](double realMs) { machine.NoteMotion(realMs); });
    FillCartridges(inkSlots0, 0);
    FillCartridges(inkSlots1, 1);
    CoupleFpga();
    ConnectHeadDrive();
    SilenceBoardsInBootLoader();
    // Attached only after the wiring, so no board gets a frame while its callbacks are still
    // unset.
    for (SimBoard* board : Boards())
        bus.Attach(board);
}

SimPrinter::~SimPrinter()
{
    Withdraw();
    // The bus is declared before the boards and so is destroyed after them; detaching here keeps
    // it from holding pointers to boards that are gone.
    for (SimBoard* board : Boards())
        bus.Detach(board);
}

// The constructor and destructor both use this list, so a board added here is attached and
// detached alike.
std::vector<SimBoard*> SimPrinter::Boards()
{
    std::vector<SimBoard*> boards = {&system,    &station0, &station1, &inkSlots0,
                                     &inkSlots1, &carriage, &table,    &power};
    for (const auto& head : heads)
        boards.push_back(head.get());
    for (const auto& loader : bootLoaders)
        boards.push_back(loader.get());
    return boards;
}

void SimPrinter::CoupleFpga()
{
    // Asked for anew on each read, so the FPGA follows the carriage as it moves. At 1200 counts
    // per inch, 2 inches are 2400 counts.
    fpga.SetPositionSource([this] { return machine.Position(SimMachine::CARRIAGE); });
    fpga.SetCountsPerInch(ENCODER_COUNTS_PER_INCH);
    // Moves carried in the image stream reach the motion boards over the bus.
    fpga.Executor().SetFrameSink([this](const can_frame& frame) { bus.Send(frame, "fpga"); });
    // Movement on either axis counts, whether or not the image stream started it.
    fpga.Executor().SetMovesRunning([this] {
        return machine.Moving(SimMachine::CARRIAGE) || machine.Moving(SimMachine::TABLE);
    });
}

void SimPrinter::ConnectHeadDrive()
{
    for (const auto& head : heads)
        head->SetDriveLevel([this](int headAddress) {
            // -1 stands for no drive while the high voltage is off. The level is looked up at each
            // call, so a later waveform or switch-off takes effect without wiring again.
            return fpga.HighVoltageOn() ? fpga.Executor().LastWaveformLevel(uint8_t(headAddress))
                                        : -1;
        });
}

void SimPrinter::CoupleHeadVoltages()
{
    for (int i = 0; i < HEAD_BOARDS; ++i) {
        SimHeadDriveBoard* board = heads[size_t(i)].get();
        // Runs on the bus thread because the boards may already be attached and in use; the
        // pointer and index are copied into the lambda.
        bus.Call([board, i] { board->SetSideHead(false, i); });
    }
}

void SimPrinter::SilenceBoardsInBootLoader()
{
    SimBootLoader& headLoader = *bootLoaders[CanId::GROUP_HEAD_DRIVE - 1];
    SimBootLoader& motionLoader = *bootLoaders[CanId::GROUP_MOTION - 1];
    SimBootLoader& inkLoader = *bootLoaders[CanId::GROUP_INK - 1];
    SimBootLoader& powerLoader = *bootLoaders[CanId::GROUP_POWER - 1];
    SilenceInBootLoader(motionLoader, CARRIAGE_DEVICE, [this](bool s) { carriage.SetSilent(s); });
    SilenceInBootLoader(motionLoader, TABLE_DEVICE, [this](bool s) { table.SetSilent(s); });
    SilenceInBootLoader(powerLoader, POWER_DEVICE, [this](bool s) { power.SetSilent(s); });
    for (const auto& head : heads) {
        // The plain pointer is captured rather than the loop's reference; it stays valid because
        // `heads` owns the board through a unique_ptr.
        SimHeadDriveBoard* board = head.get();
        SilenceInBootLoader(headLoader, board->Device(), [board](bool s) { board->SetSilent(s); });
    }
    for (SimInkSlotBoard* board : {&inkSlots0, &inkSlots1})
        SilenceInBootLoader(inkLoader, board->Device(), [board](bool s) { board->SetSilent(s); });
    for (SimMaintenanceStation* unit : {&station0, &station1})
        SilenceInBootLoader(inkLoader, unit->Device(), [unit](bool s) { unit->SetSilent(s); });
}

QString SimPrinter::Serve(QSize screen)
{
    // The directories come first, since a socket cannot be created in a folder that does not
    // exist.
    QDir().mkpath(SysRoot::Path("/run"));
    QDir().mkpath(SysRoot::Path("/dev"));
    QDir().mkpath(SysRoot::Path(CanSocket::INTERFACE_PROBE_PATH));
    const std::string busPath = SysRoot::Path(std::string(CanSocket::SIMULATED_BUS_PATH));
    // The steps stop at the first failure without undoing earlier ones: if the panel fails, the
    // bus and the carriage are already listening.
    if (!bus.Listen(busPath))
        return QStringLiteral("cannot serve the bus at %1").arg(QString::fromStdString(busPath));
    const std::string carriagePath = SysRoot::Path(std::string("/dev/carriage"));
    if (!fpga.Listen(carriagePath))
        return QStringLiteral("cannot serve the carriage at %1")
            .arg(QString::fromStdString(carriagePath));
    if (!panel.Create(screen))
        return QStringLiteral("cannot lay out the front panel's devices");
    // An empty string means success.
    return QString();
}

void SimPrinter::Withdraw()
{
    // Also run by the destructor; a repeated call is harmless because removeRecursively accepts a
    // directory that is already gone.
    QDir(SysRoot::Path(CanSocket::INTERFACE_PROBE_PATH)).removeRecursively();
}

void SimPrinter::AddCommands(SimControl& control)
{
    control.Add("motion", "motion  (milliseconds the machine has spent moving)",
                [this](const QStringList&) {
                    return QStringLiteral("motion %1").arg(qRound64(machine.MotionMs()));
                });
    system.AddCommands(control);
    panel.AddCommands(control);
    SimMaintenanceStation::AddCommands(control, {&station0, &station1});
    SimInkSlotBoard::AddCommands(control, {&inkSlots0, &inkSlots1});
    fpga.AddCommands(control);
    for (const auto& loader : bootLoaders)
        loader->AddCommands(control);
    carriage.AddCommands(control);
    table.AddCommands(control);
    power.AddCommands(control);
    // `heads` keeps ownership; the shared registration gets plain pointers, so that one set of
    // commands can address all head boards.
    std::vector<SimHeadDriveBoard*> headBoards;
    for (const auto& head : heads)
        headBoards.push_back(head.get());
    SimHeadDriveBoard::AddCommands(control, headBoards);
}
