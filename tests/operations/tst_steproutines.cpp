/*
 * Runs script steps, alone and as whole clean, fill and circulation scripts, on simulated boards
 * and checks the machine they leave. The carriage objects are built once in initTestCase(), while
 * init() puts new boards on the bus for each test and cleanup() checks for broken bus rules before
 * it takes them off. Steps run through Actions() on the calling or a worker thread, whole scripts
 * through a thread or a pool. Results are read by polling MachineState(), since frames may still
 * be under way, and from the log, the ink chips and the FPGA's transfers. Text after the log or
 * ink is read must allow for InkOnChips() causing bus traffic of its own.
 */
#include "core/appsettings.h"
#include "core/msgevent.h"
#include "devices/canid.h"
#include "devices/carriage.h"
#include "devices/motion.h"
#include "devices/mstation.h"
#include "framewatch.h"
#include "operations/autocirculationthread.h"
#include "operations/cartridgemanager.h"
#include "operations/cleanthread.h"
#include "operations/fillinkthread.h"
#include "operations/wipepass.h"
#include "platform/clock.h"
#include "platform/usbport.h"
#include "sim/machine.h"
#include "sim/simfpga.h"
#include "sim/siminkslotboard.h"
#include "sim/simmaintenancestation.h"
#include "sim/simmotionboard.h"
#include "simcanrig.h"
#include "syslogcapture.h"
#include "testsupport.h"
#include "widgets/largecounttimerbox.h"

#include <QLabel>
#include <QScopeGuard>
#include <QSemaphore>
#include <QtConcurrent>
#include <QtTest>
#include <functional>
#include <memory>
#include <mutex>

using Platform = SimMaintenanceStation::Platform;
using Wiring = SimMaintenanceStation::Wiring;

namespace {

constexpr int CARRIAGE_DEVICE = 1;
// With 1200 counts an inch the home position is 28800 counts, the value handed to the Carriage
// below.
constexpr double HOME_INCHES = 24.0;
constexpr double ENCODER_COUNTS = 1200.0;
// Indexed by board and channel. Read row by row this is also the slot order of the ink lists, so
// Black is entry 3 and White2 entry 5. The names double as keys of MachineState().
const char* const COLORS[2][3] = {{"Cyan", "Magenta", "Yellow"}, {"Black", "White1", "White2"}};
// These paths are taken below the test root, not from the real file system.
const QString CLEANS = "/usr/local/bin/MS1/CLEANS/";
const QString FILLS = "/usr/local/bin/MS1/FILLS/";
// Circulation scripts lie in the unit's own folder, cleans and fills in folders below it.
const QString UNIT = "/usr/local/bin/MS1/";
// Must be the number init() gives the fitted station, or no step would be recognised.
constexpr int STATION_DEVICE = 13;

// A script whose steps show on the bus by frames of their own (time_fire: on the FPGA's
// link). "ms_home" and "carriage_out" wait for the boards' answers after their first frame,
// so a cancel at that frame comes before the step ends.
const QStringList WATCHED_SCRIPT{"start_ms_white_pump", "ms_home",      "start_ms_cmyk_pump",
                                 "carriage_out",        "wiper_engage", "time_fire 1"};

// The step of WATCHED_SCRIPT a frame the program sent belongs to, or an empty text.
QString StepOf(const SimFrame& frame)
{
    // Asked first, because a carriage frame is not in the ink group and would be dropped by the
    // filter below.
    if (FrameWatch::ProgramMoves(frame, CARRIAGE_DEVICE, CARRIAGE_OUT_POS))
        return "carriage_out";
    if (frame.source != SimFrame::Source::Client || CanId::Group(frame.Id()) != CanId::GROUP_INK ||
        CanId::Device(frame.Id()) != STATION_DEVICE)
        return QString();
    // Only the message number decides, not the parameter. Messages that belong to no watched step
    // give an empty text.
    switch (CanId::Message(frame.Id())) {
    case 0:
        return "wiper_engage";
    case 2:
        return "start_ms_cmyk_pump";
    case 5:
        return "ms_home";
    case 13:
        return "start_ms_white_pump";
    default:
        return QString();
    }
}

// The steps of WATCHED_SCRIPT whose frames were sent while it lives, each once, in order.
class StepWatch
{
public:
    // `seen` is told of each step as its first frame goes out, on the bus thread.
    StepWatch(SimBus& bus, std::function<void(const QString&)> seen = nullptr)
        : seen(std::move(seen)), watch(bus, [this](const SimFrame& frame) { Note(frame); })
    {
    }
    // Without "ms_home": the clean-up lowers the platform too.
    QString Steps()
    {
        // Note() adds to the list on the bus thread while the test reads it here.
        std::lock_guard<std::mutex> lock(mutex);
        QStringList shown = steps;
        shown.removeAll("ms_home");
        return shown.join(", ");
    }

private:
    void Note(const SimFrame& frame)
    {
        // The step is noted under the lock, but `seen` is called after the lock is released, so
        // the callback may call Steps() or take locks of its own without a deadlock.
        const QString step = StepOf(frame);
        {
            std::lock_guard<std::mutex> lock(mutex);
            // A step can send several frames; only the first is noted and reported.
            if (step.isEmpty() || steps.contains(step))
                return;
            steps << step;
        }
        if (seen)
            seen(step);
    }

    std::mutex mutex;
    QStringList steps;
    std::function<void(const QString&)> seen;
    // Declared last on purpose: it can call Note() as soon as it exists, so mutex, list and
    // callback must be built before it, and it must be destroyed before them.
    FrameWatch watch;
};

// Holds a circulation run after the pool took it, before its body begins.
class HeldCirculation : public AutoCirculationThread
{
public:
    using AutoCirculationThread::AutoCirculationThread;

    // Both semaphores start empty. `taken` tells the test that a pool thread has entered run(),
    // `go` lets that run continue.
    QSemaphore taken;
    QSemaphore go;

    void run() override
    {
        // Released before the block below, so the test can act in exactly the gap between the
        // pool's start and the real run.
        taken.release();
        go.acquire();
        AutoCirculationThread::run();
    }
};

// Stands for the main window: answers a platform failure as the operator would.
class OperatorWindow : public QWidget
{
public:
    OperatorWindow() { setObjectName("MainWindow"); }

    // Called on the GUI thread from inside the event. Left null, the failure stays unanswered and
    // the step keeps waiting.
    std::function<void()> answer;
    QList<QList<int>> failures; // ctrl_req, param1, param2, param3 of each event

protected:
    bool event(QEvent* event) override
    {
        // The type is checked first, since only this event may be cast to PrinterControlEvent.
        if (int(event->type()) != EVENT_PRINTER_CONTROL)
            return QWidget::event(event);
        const ControlEventInfo* info = static_cast<PrinterControlEvent*>(event)->value;
        failures.append({info->ctrl_req, info->ctrl_param1, info->ctrl_param2, info->ctrl_param3});
        // The receiver of the event owns its record and deletes it, after the values were copied.
        delete info;
        // Called after the failure was added, so that an answer may depend on how many there have
        // been.
        if (answer)
            answer();
        return true;
    }
};

} // namespace

// Holds one simulated printer: `machine` is the common truth for carriage position, moved by the
// carriage board and read by the FPGA's encoder, so program and boards agree on where the carriage
// is.
class TestStepRoutines : public QObject
{
    Q_OBJECT

    SimCanRig rig;
    SimMachine machine;
    SimFpga fpga;
    // Also tells whether the boards are on the bus: DetachBoards() returns at once when it is
    // null.
    std::unique_ptr<SimMaintenanceStation> station;
    std::unique_ptr<SimMaintenanceStation> otherUnit;
    std::unique_ptr<SimInkSlotBoard> inkSlots[2];
    std::unique_ptr<SimMotionBoard> carriageBoard;
    std::unique_ptr<Carriage> carriage;
    std::unique_ptr<Motion> carriageMotion;
    OperatorWindow window;
    std::unique_ptr<TestSupport::SysLogCapture> log;

    QMap<QString, QString> MachineState();
    int TimeFires() const;
    QList<int> InkOnChips();
    QList<int> InkBookedSince(const QList<int>& before);
    std::unique_ptr<SequenceCommands> MakeRoutine(const QString& routine, const QStringList& heads,
                                                  double white, double colour);
    void WireSensors();
    void WireSensorsAndStick();
    void DetachBoards();
    static void WriteScript(const QString& path, const QByteArray& text)
    {
        TestSupport::WriteRootFile(path, text);
    }
    // For routines that are threads themselves. False means that the routine was still running
    // after 30 s of real time.
    template <typename Routine> bool RunToEnd(Routine& routine)
    {
        routine.start();
        return routine.wait(30000);
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void stepChangesTheMachine_data();
    void stepChangesTheMachine();
    void stepArguments_data();
    void stepArguments();
    void waitCountsInSecondsAndFractions();
    void wipeGivesUpOnAStuckCarriage();
    void msHomeAsksTheOperator_data();
    void msHomeAsksTheOperator();
    void badLinesAreReportedWithFileAndLine();
    void cancelEndsTheWaitAndCleansUp();
    void scriptThatCannotRun_data();
    void scriptThatCannotRun();
    void cleanAndFillBookTheirInk_data();
    void cleanAndFillBookTheirInk();
    void cancelRunsNoLaterStep_data();
    void cancelRunsNoLaterStep();
    void circulationIsReusedAndForgetsAnEarlyCancel();
    void exitStopBeforeTheRunBeginsIsKept();
    void circulationStoppedByQuitCleansUp();
    void circulationStoppedForExitLeavesTheOperatorWait();
    void countdownBoxFollowsTheScript();
    void shippedScriptsUseOnlyKnownCommands();
    void shippedScriptRunsOnTheMachine();
};

void TestStepRoutines::initTestCase()
{
    Clock::SetScale(0.2); // reply time-outs of 200 ms stay clear of a loaded machine
    APP_SETTINGS_CONFIG& config = AppSettings::Config();
    // The FPGA simulation gets the same figure below; if they differed, each position read would
    // be wrong by that ratio.
    config.ENCODER_COUNT_PER_INCH = ENCODER_COUNTS;
    config.CARRIAGE_LENGTH = 5.1;
    config.CARRIAGE_WIPE_HEAD_SPEED = 15;
    config.CARRIAGE_PRINT_ACCELERATION = 100;
    config.CALIBRATION_HOME_POS = HOME_INCHES;
    // 2000 counts a turn and 1.4 inches a turn must match the 2000 / 1.4 counts an inch given to
    // the carriage board in init().
    config.MOTOR_ENCODERS.carriage = 2000;
    config.INCHES_PER_REVOLUTION.carriage = 1.4;
    // Tests start without platform sensors; WireSensors() adds them where the board's answers
    // matter, and cleanup() removes them again.
    config.MS_SENSORS[1] = {SENSOR_NONE, SENSOR_NONE};
    // The same numbers as the device numbers given to the two simulated ink-slot boards.
    config.CAN_DEVICE_INDEX.INK_SLOT_CONTROLLER_0 = 0;
    config.CAN_DEVICE_INDEX.INK_SLOT_CONTROLLER_1 = 1;
    for (int board = 0; board < 2; ++board)
        for (int channel = 0; channel < 3; ++channel)
            config.INK_SLOT_CONTROLLER[board].channels[channel].ColorID = COLORS[board][channel];
    Motion::CARRIAGE = CARRIAGE_DEVICE;

    // Put in place before the Carriage is built, so that the file is there when it is needed.
    TestSupport::WriteRootFile("/usr/local/bin/fpga/tovarnqfcarriagecontroller_v100.bin",
                               SimFpga::MakeBitstream(QByteArray(64, 'c')));
    fpga.SetCountsPerInch(ENCODER_COUNTS);
    // The encoder follows the simulated carriage, so moves made by the motion board show up in the
    // FPGA's counts.
    fpga.SetPositionSource([this] { return machine.Position(SimMachine::CARRIAGE); });
    // The simulated link is offered only while the Carriage is being built; the factory is taken
    // away right after, so later code cannot open it by accident.
    UsbPort::SetFactory([this](const std::string&) { return fpga.Connect(); });
    bool found = false;
    carriage.reset(new Carriage(
        {{"K1", "Black", 3, 9, 0.5}}, [](int, bool, double&) { return false; }, found, nullptr));
    UsbPort::SetFactory(nullptr);
    QVERIFY(found);
    carriage->SetHomePos(int(HOME_INCHES * ENCODER_COUNTS));
    carriageMotion.reset(new Motion(CARRIAGE_DEVICE));
    carriage->StartAmp(); // so that every firing counted is the script's
    window.show();
}

void TestStepRoutines::init()
{
    // Does nothing after a normal cleanup(). If a check in cleanup() failed, it returned before
    // detaching, and the old boards must leave the bus before they are replaced.
    DetachBoards();
    station.reset(new SimMaintenanceStation(13));
    otherUnit.reset(new SimMaintenanceStation(12));
    // The second station is on the bus but counts as not fitted, so the program has only unit 1 to
    // work with.
    otherUnit->SetFitted(false);
    station->SetTravelMs(200);
    carriageBoard.reset(
        new SimMotionBoard("carriage", CARRIAGE_DEVICE, machine, SimMachine::CARRIAGE, 2000 / 1.4));
    rig.bus.Attach(station.get());
    rig.bus.Attach(otherUnit.get());
    rig.bus.Attach(carriageBoard.get());
    for (int board = 0; board < 2; ++board) {
        inkSlots[board].reset(new SimInkSlotBoard(board, board));
        for (int channel = 0; channel < 3; ++channel) {
            SimInkSlotBoard::Cartridge cartridge;
            // Both white slots carry a chip that says just "White", while the settings call them
            // White1 and White2.
            cartridge.color = board == 1 && channel > 0 ? "White" : COLORS[board][channel];
            // Gives the serials 10 to 15, so no two cartridges share one.
            cartridge.serial = quint64(10 + board * 3 + channel);
            inkSlots[board]->SetChipImage(channel, cartridge.Image());
        }
        rig.bus.Attach(inkSlots[board].get());
    }
    machine.SetPosition(SimMachine::CARRIAGE, HOME_INCHES);
    // Probed at its first use, with unit 1 fitted.
    MStation::Instance()->SetCarriage([this] { return carriage->IsCarriageAtHome(); });
    // Needs the chips filled and the boards attached, so it comes after the loop.
    QVERIFY(CartridgeManager::Self()->CheckCartridges(true));
    window.answer = nullptr;
    window.failures.clear();
    // The traffic of the set-up is dropped here, so a test counts only frames and firings of its
    // own.
    rig.bus.ClearLog();
    fpga.ClearLog();
    log.reset(new TestSupport::SysLogCapture);
}

void TestStepRoutines::cleanup()
{
    log.reset();
    // Undoes WireSensors(). The check that follows makes the station object look at its limits
    // again under the restored settings, and needs the board still attached.
    AppSettings::Config().MS_SENSORS[1] = {SENSOR_NONE, SENSOR_NONE};
    MStation::Instance()->CheckLimitState(true);
    // Checked before the boards are detached. A failure returns here, and the next init() does the
    // detaching.
    QVERIFY2(rig.bus.Violations().isEmpty(), qPrintable(rig.bus.Violations().join("; ")));
    QVERIFY2(fpga.Violations().isEmpty(), qPrintable(fpga.Violations().join("; ")));
    DetachBoards();
}

void TestStepRoutines::DetachBoards()
{
    if (!station)
        return;
    // Boards are taken off the bus before they are destroyed, so the bus never keeps a pointer to
    // one that is gone. The others stay allocated until init() replaces them.
    for (auto& board : inkSlots)
        rig.bus.Detach(board.get());
    rig.bus.Detach(carriageBoard.get());
    rig.bus.Detach(otherUnit.get());
    rig.bus.Detach(station.get());
    // Marks the boards as detached.
    station.reset();
}

// What the station, the ink-slot boards and the carriage look like now. A frame sent may
// still be on its way to its board: callers wait for the state they expect.
QMap<QString, QString> TestStepRoutines::MachineState()
{
    rig.bus.Call([] {}); // the boards have taken every frame sent so far
    // One snapshot for the six station values, so they belong to the same moment.
    const SimMaintenanceStation::State unit = station->Snapshot();
    auto onOff = [](bool on) { return QString(on ? "on" : "off"); };
    QMap<QString, QString> state;
    state["platform"] = unit.platform == Platform::Up ? "up" : "down";
    state["wiper"] = unit.wiperEngaged ? "engaged" : "home";
    state["cmykPump"] = onOff(unit.cmykPump);
    state["whitePump"] = onOff(unit.whitePump);
    state["cmykValve"] = onOff(unit.cmykValve);
    state["whiteValve"] = onOff(unit.whiteValve);
    for (int board = 0; board < 2; ++board) {
        QString valves;
        for (int channel = 0; channel < 3; ++channel) {
            const SimInkSlotBoard::Channel pump = inkSlots[board]->ChannelState(channel);
            // Speed and direction as one text: "1/1" is speed 1 clockwise, "0/0" a pump at rest.
            state[COLORS[board][channel]] = QString("%1/%2").arg(pump.speed).arg(pump.direction);
            // One digit per channel, so a board with three open valves reads "111".
            valves += inkSlots[board]->AuxOutput(channel) ? '1' : '0';
        }
        state[QString("valves%1").arg(board)] = valves;
    }
    // One decimal hides small position errors; home reads "24.0" and the outer position "0.5".
    state["carriage"] = QString::number(machine.Position(SimMachine::CARRIAGE), 'f', 1);
    return state;
}

// Timed firings the FPGA saw: writes of the control register that switch bit 0x04 on.
int TestStepRoutines::TimeFires() const
{
    int fires = 0;
    bool firing = false;
    for (const SimUsbTransfer& transfer : fpga.Log()) {
        // Transfers that are too short for the bytes read here, or that are not writes to this
        // register, must not change the state kept in `firing`.
        if (transfer.data.size() < 7 || transfer.data.at(4) == 0 || transfer.data.at(5) != 0)
            continue;
        const bool on = transfer.data.at(6) & 0x04;
        // Counts the change from off to on and not the writes: on, on, off, on gives 2.
        fires += on && !firing;
        firing = on;
    }
    return fires;
}

// Thousandths of a millilitre the chips record as used, in slot order.
QList<int> TestStepRoutines::InkOnChips()
{
    CartridgeManager::Self()->CheckCartridges(true); // writes what was booked
    QList<int> used;
    for (auto& board : inkSlots)
        for (int channel = 0; channel < 3; ++channel)
            used.append(int(std::lround(board->InkUsedML(channel) * 1000)));
    // Rounded and not cut off, so 0.125 ml becomes 125 even if the stored value lies a little
    // below.
    return used;
}

QList<int> TestStepRoutines::InkBookedSince(const QList<int>& before)
{
    // Reading the chips writes pending bookings and sends frames, so a test that checks the bus
    // for silence must do that first.
    QList<int> booked = InkOnChips();
    for (int slot = 0; slot < booked.size(); ++slot)
        booked[slot] -= before.value(slot);
    return booked;
}

// Any name but "clean" gives a fill; callers build a circulation themselves. An empty `heads`
// stands for all inks, `white` and `colour` are millilitres per slot.
std::unique_ptr<SequenceCommands> TestStepRoutines::MakeRoutine(const QString& routine,
                                                                const QStringList& heads,
                                                                double white, double colour)
{
    if (routine == "clean")
        return std::make_unique<CleanThread>(carriage.get(), carriageMotion.get(), heads, LOW,
                                             white, colour);
    return std::make_unique<FillInkThread>(carriage.get(), carriageMotion.get(), heads, LOW, white,
                                           colour);
}

void TestStepRoutines::WireSensors()
{
    // Board and settings must name the same kind of contact before the limits are checked,
    // otherwise the program would read the platform's position the wrong way round.
    station->SetWiring(Wiring::NormallyClosed, Wiring::NormallyClosed);
    AppSettings::Config().MS_SENSORS[1] = {SENSOR_NC, SENSOR_NC};
    MStation::Instance()->CheckLimitState(true);
}

void TestStepRoutines::WireSensorsAndStick()
{
    WireSensors();
    // Stuck only after the sensors were checked, so the failure shows at the next platform move
    // and not during the wiring.
    station->SetStuck(true);
}

void TestStepRoutines::stepChangesTheMachine_data()
{
    QTest::addColumn<QStringList>("heads");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("step");
    // A row lists only the values that matter to it. Where two units could be mixed up, it also
    // names the one that must not change.
    QTest::addColumn<QStringList>("expected"); // key=value of MachineState()

    const QStringList all;
    // LOW gives speed 1 and "cw" direction 1.
    const QStringList allPumps{"Cyan=1/1",  "Magenta=1/1", "Yellow=1/1",
                               "Black=1/1", "White1=1/1",  "White2=1/1"};
    auto station = [&](const char* name, const QStringList& before, const QString& step,
                       const QStringList& expected) {
        QTest::newRow(name) << all << before << step << expected;
    };
    station("start_ms_pump", {}, "start_ms_pump", {"cmykPump=on", "whitePump=on"});
    // Also shows that commands ignore case and words after them.
    station("stop_ms_pump", {"start_ms_pump"}, "STOP_MS_PUMP now please",
            {"cmykPump=off", "whitePump=off"});
    station("start_ms_cmyk_pump", {}, "start_ms_cmyk_pump", {"cmykPump=on", "whitePump=off"});
    station("stop_ms_cmyk_pump", {"start_ms_pump"}, "stop_ms_cmyk_pump",
            {"cmykPump=off", "whitePump=on"});
    station("start_ms_white_pump", {}, "start_ms_white_pump", {"cmykPump=off", "whitePump=on"});
    station("stop_ms_white_pump", {"start_ms_pump"}, "stop_ms_white_pump",
            {"cmykPump=on", "whitePump=off"});
    station("start_ms_cmyk_valve", {}, "start_ms_cmyk_valve", {"cmykValve=on", "whiteValve=off"});
    station("stop_ms_cmyk_valve", {"start_ms_cmyk_valve", "start_ms_white_valve"},
            "stop_ms_cmyk_valve", {"cmykValve=off", "whiteValve=on"});
    station("start_ms_white_valve", {}, "start_ms_white_valve", {"cmykValve=off", "whiteValve=on"});
    station("stop_ms_white_valve", {"start_ms_cmyk_valve", "start_ms_white_valve"},
            "stop_ms_white_valve", {"cmykValve=on", "whiteValve=off"});
    station("wiper_engage", {}, "wiper_engage", {"wiper=engaged"});
    station("wiper_home", {"wiper_engage"}, "wiper_home", {"wiper=home"});
    station("ms_home", {}, "ms_home", {"platform=down"});
    station("ms_engage", {"ms_home"}, "ms_engage", {"platform=up"});
    // The heads are not above the platform once the carriage is out, so the step leaves the
    // platform down; it still counts as done.
    station("ms_engage refused away from home", {"ms_home", "carriage_out"}, "ms_engage",
            {"platform=down"});
    station("carriage_out", {}, "carriage_out", {"carriage=0.5"});
    station("carriage_home", {"carriage_out"}, "carriage_home", {"carriage=24.0"});
    station("carriage_out_and_wiper_home", {"wiper_engage"}, "carriage_out_and_wiper_home",
            {"carriage=0.5", "wiper=home"});
    station("open_circulation_valve", {}, "open_circulation_valve", {"valves0=111", "valves1=111"});
    station("close_circulation_valve", {"open_circulation_valve"}, "close_circulation_valve",
            {"valves0=000", "valves1=000"});
    station("start_circulation cw", {}, "Start_Circulation CW", allPumps);
    // Anything but "cw" gives direction 0, as the next row shows with another word. With no word
    // at all no pump starts.
    station("start_circulation ccw", {}, "start_circulation ccw", {"Cyan=1/0", "White2=1/0"});
    station("start_circulation other word", {}, "start_circulation up", {"Black=1/0"});
    station("start_circulation alone", {}, "start_circulation", {"Cyan=0/0", "White2=0/0"});
    station("stop_circulation", {"start_circulation cw"}, "stop_circulation",
            {"Cyan=0/0", "White2=0/0"});
    // Ink names are matched without regard to case, and inks the routine was not given stay at
    // rest.
    QTest::newRow("circulation of the routine's inks")
        << QStringList{"magenta", "White1"} << QStringList{} << "start_circulation cw"
        << QStringList{"Cyan=0/0", "Magenta=1/1", "White1=1/1", "White2=0/0"};
    // A blank line succeeds and changes nothing; so does an unknown command, which is only
    // reported in the log.
    station("blank", {}, "   \t ", {"cmykPump=off", "platform=up", "carriage=24.0"});
    station("unknown", {}, "flush_everything now", {"cmykPump=off", "platform=up"});
}

void TestStepRoutines::stepChangesTheMachine()
{
    QFETCH(QStringList, heads);
    QFETCH(QStringList, before);
    QFETCH(QString, step);
    QFETCH(QStringList, expected);
    SequenceCommands commands(carriage.get(), carriageMotion.get(), heads, LOW);
    // The preparing lines run on the same object as the step itself. Each must return true: false
    // is kept for a script that has to end, as after the operator's quit.
    for (const QString& line : before)
        QVERIFY(commands.Actions(line));
    QVERIFY(commands.Actions(step));
    for (const QString& pair : expected) {
        const QString key = pair.section('=', 0, 0);
        // Polled, because the step may return before its frame has reached the board. Comparing
        // key and value together makes a failure name the key.
        QTRY_COMPARE(key + '=' + MachineState().value(key), pair);
    }
    QVERIFY(window.failures.isEmpty());
}

void TestStepRoutines::stepArguments_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QList<int>>("countdowns");
    QTest::addColumn<int>("fires");
    // A step run outside a script is reported as "step:", where a script gives its file and line.
    QTest::addColumn<QString>("report"); // empty: none

    const QList<int> none;
    QTest::newRow("countdown") << "countdown 90" << QList<int>{90} << 0 << "";
    // Negative numbers are passed on as they are; the box shows them as blank.
    QTest::newRow("countdown blank") << "countdown -1" << QList<int>{-1} << 0 << "";
    // An argument left out is no error: no signal and no report. One that cannot be read as a
    // whole number is reported.
    QTest::newRow("countdown alone") << "countdown" << none << 0 << "";
    QTest::newRow("countdown word") << "countdown ninety" << none << 0
                                    << "step: 'ninety' is not a whole number, step skipped\n";
    QTest::newRow("countdown decimal")
        << "countdown 2.5" << none << 0 << "step: '2.5' is not a whole number, step skipped\n";
    QTest::newRow("time_fire") << "TIME_FIRE 2" << none << 2 << "";
    QTest::newRow("time_fire 0") << "time_fire 0" << none << 0 << "";
    QTest::newRow("time_fire alone") << "time_fire" << none << 0 << "";
    QTest::newRow("time_fire decimal")
        << "time_fire 2.5" << none << 0 << "step: '2.5' is not a whole number, step skipped\n";
    QTest::newRow("wait alone") << "wait" << none << 0 << "";
    // A negative wait ends at once without a report.
    QTest::newRow("wait negative") << "wait -1" << none << 0 << "";
    QTest::newRow("wait word") << "wait long" << none << 0
                               << "step: 'long' is not a number, step skipped\n";
    // Qt reads "inf" as a valid number, so it has to be refused by itself, or the step would never
    // end.
    QTest::newRow("wait forever") << "wait inf" << none << 0
                                  << "step: 'inf' is not a number, step skipped\n";
    // The report shows the command in lower case, as it was compared.
    QTest::newRow("unknown") << "Purge_All 3" << none << 0
                             << "step: command 'purge_all' not supported\n";
}

void TestStepRoutines::stepArguments()
{
    QFETCH(QString, step);
    QFETCH(QList<int>, countdowns);
    QFETCH(int, fires);
    QFETCH(QString, report);
    SequenceCommands commands(carriage.get(), carriageMotion.get(), {}, LOW);
    // Must exist before the step runs, since a spy records only what is emitted after it was made.
    QSignalSpy countdown(&commands, &SequenceCommands::countdownUpdate);
    QVERIFY(commands.Actions(step));
    QList<int> emitted;
    for (const QList<QVariant>& arguments : countdown)
        emitted.append(arguments.at(0).toInt());
    QCOMPARE(emitted, countdowns);
    QCOMPARE(TimeFires(), fires);
    // Picks the reports of bad arguments and unknown commands. The whole list is compared, so a
    // second report would fail the row too.
    const QStringList warnings = log->Lines().filter(QRegularExpression("not (a|supported)"));
    QCOMPARE(warnings, report.isEmpty() ? QStringList() : QStringList{report});
    QTRY_COMPARE(MachineState().value("cmykPump"), QString("off"));
}

void TestStepRoutines::waitCountsInSecondsAndFractions()
{
    SequenceCommands commands(carriage.get(), carriageMotion.get(), {}, LOW);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(commands.Actions("WAIT 2.5"));
    // 2.5 s at a scale of 0.2 are 500 ms; 5 ms are allowed for the coarseness of the timers.
    QVERIFY(timer.elapsed() >= qint64(2500 * Clock::Scale()) - 5);

    // A cancel from the GUI thread ends a long wait early.
    QFuture<bool> step = QtConcurrent::run([&commands] { return commands.Actions("wait 600"); });
    // Declared after the step and its object, so it runs before either is destroyed.
    const auto ended = qScopeGuard([&] {
        commands.cancel(); // a failed check below leaves no step running on a gone object
        step.waitForFinished();
    });
    // The log line shows that the step has begun, so the cancel below meets a wait that is really
    // running.
    QTRY_VERIFY(log->Has("action 'wait 600'\n"));
    commands.CancelAction();
    QTRY_VERIFY_WITH_TIMEOUT(step.isFinished(), 30000); // the whole wait: 120 s
    // A canceled wait still counts as a step that was carried out.
    QVERIFY(step.result());
}

void TestStepRoutines::wipeGivesUpOnAStuckCarriage()
{
    // The carriage moves but its position never changes, so it is never seen to pass the wiper.
    fpga.SetEncoderFrozen(true);
    SequenceCommands commands(carriage.get(), carriageMotion.get(), {}, LOW);
    // The wiper is engaged first, or finding it at home later would prove nothing.
    QVERIFY(commands.Actions("wiper_engage"));
    QVERIFY(commands.Actions("carriage_out_and_wiper_home"));
    // The FPGA outlives the test and init() does not release the encoder, so it is done here.
    fpga.SetEncoderFrozen(false);
    QTRY_COMPARE(MachineState().value("wiper"), QString("home"));
    QVERIFY(log->Has("step: carriage did not pass the wiper in time, wiper homed\n"));
}

void TestStepRoutines::msHomeAsksTheOperator_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("platform");
    // Ignoring lets the script go on with the platform still up; only quitting makes the step
    // return false.
    QTest::newRow("retry") << "retry" << true << "down";
    QTest::newRow("ignore") << "ignore" << true << "up";
    QTest::newRow("quit") << "quit" << false << "up";
}

void TestStepRoutines::msHomeAsksTheOperator()
{
    QFETCH(QString, answer);
    QFETCH(bool, result);
    QFETCH(QString, platform);
    WireSensorsAndStick();
    SequenceCommands commands(carriage.get(), carriageMotion.get(), {}, LOW);
    QSignalSpy paused(&commands, &SequenceCommands::pauseCountdown);
    window.answer = [&] {
        // Hides the member of the same name, which is why the simulated station is reached through
        // `this` below.
        MStation* station = MStation::Instance();
        if (answer == "ignore")
            station->RetryPlatformIgnore();
        else if (answer == "quit")
            station->RetryPlatformQuit();
        else if (window.failures.size() < 2)
            station->RetryPlatformNow(); // still stuck: asks again
        else {
            this->station->SetStuck(false);
            station->RetryPlatformNow();
        }
    };
    // The step blocks until it is answered, and the answer is given on the GUI thread. Run there
    // directly it would wait for itself; the polling below keeps the events going.
    QFuture<bool> step = QtConcurrent::run([&commands] { return commands.Actions("ms_home"); });
    QTRY_VERIFY_WITH_TIMEOUT(step.isFinished(), 20000);
    QCOMPARE(step.result(), result);
    const QList<int> failure{CTRL_PLATFORM_FAIL, 1, 30, -1};
    QCOMPARE(window.failures.first(), failure);
    QCOMPARE(window.failures.size(), answer == "retry" ? 2 : 1);
    // One pause for each failure and one release at the end: 3 signals for "retry", 2 for the
    // others.
    QTRY_COMPARE(paused.size(), window.failures.size() + 1);
    QCOMPARE(paused.first().at(0).toBool(), true);
    QCOMPARE(paused.last().at(0).toBool(), false);
    QTRY_COMPARE(MachineState().value("platform"), platform);
    // After "ignore" and "quit" the platform is still stuck, and the steps below need it to move.
    station->SetStuck(false);

    // At once successful, it still lets the countdown go on.
    paused.clear();
    QVERIFY(commands.Actions("ms_engage") && commands.Actions("ms_home"));
    // The two steps together send just one signal, a release without a pause before it.
    QCOMPARE(paused.size(), 1);
    QCOMPARE(paused.first().at(0).toBool(), false);
}

void TestStepRoutines::badLinesAreReportedWithFileAndLine()
{
    // Were the long line cut into pieces, its tail would start the white pump.
    const QByteArray longLine = "countdown 5" + QByteArray(250, ' ') + "start_ms_white_pump";
    // The long line has 11 + 250 + 19 = 280 bytes, over the limit of 254. The script also mixes
    // both line endings and ends with an indented upper-case command followed by a byte outside
    // ASCII, which must still run.
    WriteScript(CLEANS + "bad", "start_ms_cmyk_pump\r\n" + longLine + "\r\n" + "bad_command\r\n" +
                                    "countdown 9x\n" + "  START_MS_CMYK_VALVE  \xe9\n");
    CleanThread clean(carriage.get(), carriageMotion.get(), {}, LOW, 0, 0);
    clean.SetScript("bad");
    QSignalSpy countdown(&clean, &SequenceCommands::countdownUpdate);
    QVERIFY(RunToEnd(clean));
    // Bad lines are skipped and do not make the run fail; the first and the last line both take
    // effect.
    QCOMPARE(clean.Result(), 0);
    // Neither countdown may show: one stands on the line that was too long, the other has no valid
    // number.
    QVERIFY(countdown.isEmpty());
    QTRY_COMPARE(MachineState().value("cmykPump"), QString("on"));
    QTRY_COMPARE(MachineState().value("whitePump"), QString("off"));
    QTRY_COMPARE(MachineState().value("cmykValve"), QString("on"));
    const QString file = "/MS1/CLEANS/bad:";
    const QStringList reports = log->Lines().filter(QRegularExpression("skipped|supported"));
    // Skipped lines still count, so the numbers match the script as an editor shows it.
    QCOMPARE(reports, (QStringList{file + "2: line longer than 254 bytes skipped\n",
                                   file + "3: command 'bad_command' not supported\n",
                                   file + "4: '9x' is not a whole number, step skipped\n"}));
}

void TestStepRoutines::cancelEndsTheWaitAndCleansUp()
{
    WriteScript(CLEANS + "cancelled", "ms_home\nstart_ms_white_pump\nwait 600\nstart_ms_pump\n");
    const QList<int> before = InkOnChips();
    CleanThread clean(carriage.get(), carriageMotion.get(), {}, LOW, 0.5, 0.25);
    clean.SetScript("cancelled");
    // No step of this script moves the carriage, so finding it at 24.0 later can only be the work
    // of the clean-up.
    machine.SetPosition(SimMachine::CARRIAGE, 20); // the clean-up brings it home
    clean.start();
    // Waits until the script has reached the long wait, with the platform lowered and the white
    // pump on: both must be undone afterwards.
    QTRY_VERIFY(log->Has("action 'wait 600'\n"));
    clean.cancel();
    QVERIFY(clean.wait(20000));
    QCOMPARE(clean.Result(), 1);
    QVERIFY(log->Has("Clean was canceled"));
    QTRY_COMPARE(MachineState().value("cmykPump"),
                 QString("off")); // the step after the wait never ran
    QTRY_COMPARE(MachineState().value("whitePump"), QString("off"));
    QTRY_COMPARE(MachineState().value("carriage"), QString("24.0"));
    QTRY_COMPARE(MachineState().value("platform"), QString("up"));
    // A canceled clean books its full amount: 0.25 ml for each colour and 0.5 ml for each white.
    QCOMPARE(InkBookedSince(before), (QList<int>{250, 250, 250, 250, 500, 500}));
}

void TestStepRoutines::scriptThatCannotRun_data()
{
    QTest::addColumn<QString>("routine");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("report");
    QTest::newRow("clean unnamed") << "clean"
                                   << ""
                                   << "Clean script filename not set!";
    QTest::newRow("fill unnamed") << "fill"
                                  << ""
                                  << "Fill Ink script filename not set!";
    QTest::newRow("circulation unnamed") << "circulation"
                                         << ""
                                         << "Auto circulation script filename not set!";
    // The report names the full path, which includes the test root.
    const QString app = TestSupport::Root() + "/usr/local/bin/MS1/";
    QTest::newRow("clean missing") << "clean"
                                   << "none"
                                   << "Failed to open clean file " + app + "CLEANS/none\n";
    QTest::newRow("fill missing") << "fill"
                                  << "none"
                                  << "Failed to open fill file " + app + "FILLS/none\n";
    QTest::newRow("circulation missing")
        << "circulation"
        << "none"
        << "Failed to open auto circulation file " + app + "none\n";
}

void TestStepRoutines::scriptThatCannotRun()
{
    QFETCH(QString, routine);
    QFETCH(QString, script);
    QFETCH(QString, report);
    const QList<int> before = InkOnChips();
    // Reading the chips above sent frames, and the check for silence below must not see them.
    rig.bus.ClearLog();
    // Stays null for a circulation, which is run through a pool and checked in its own branch.
    std::unique_ptr<SequenceCommands> thread;
    if (routine != "circulation")
        thread = MakeRoutine(routine, {}, 1, 1);
    if (thread) {
        thread->SetScript(script);
        QVERIFY(RunToEnd(*thread));
    } else {
        AutoCirculationThread circulation(carriage.get(), carriageMotion.get(), {}, LOW);
        circulation.SetScript(script);
        QSignalSpy done(&circulation, &AutoCirculationThread::TaskDone);
        // A circulation has no thread of its own, so its end is known by the TaskDone signal, sent
        // even if the script cannot be opened.
        QThreadPool::globalInstance()->start(&circulation);
        QTRY_COMPARE(done.size(), 1);
        QCOMPARE(circulation.Result(), 1);
    }
    if (thread)
        QCOMPARE(thread->Result(), 1);
    QVERIFY(log->Has(report));
    // Not even a clean-up is sent, because no step ran. This comes before the ink check, which
    // causes traffic itself.
    QVERIFY(rig.Sent().empty());
    // 1 ml was asked for each slot, but a script that did not run uses no ink.
    QCOMPARE(InkBookedSince(before), QList<int>({0, 0, 0, 0, 0, 0}));
}

void TestStepRoutines::cleanAndFillBookTheirInk_data()
{
    QTest::addColumn<QString>("routine");
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QStringList>("heads");
    QTest::addColumn<double>("white");
    QTest::addColumn<double>("colour");
    QTest::addColumn<QList<int>>("booked"); // thousandths of a millilitre per slot

    // The ink is booked by the routine and not by its steps, so even an empty script uses the full
    // amount.
    QTest::newRow("clean, empty script") << "clean" << QByteArray() << QStringList{"Black"} << 0.0
                                         << 1.0 << QList<int>{0, 0, 0, 1000, 0, 0};
    QTest::newRow("fill, empty script") << "fill" << QByteArray() << QStringList{"Black"} << 0.0
                                        << 2.0 << QList<int>{0, 0, 0, 2000, 0, 0};
    // Cyan takes the colour amount, 125 thousandths, and White2 the white one, 500; the slots not
    // named stay at 0.
    QTest::newRow("clean of two inks")
        << "clean" << QByteArray("start_ms_pump\nwait 0.2\nstop_ms_pump\n")
        << QStringList{"Cyan", "White2"} << 0.5 << 0.125 << QList<int>{125, 0, 0, 0, 0, 500};
    QTest::newRow("fill of all inks")
        << "fill" << QByteArray("open_circulation_valve\nclose_circulation_valve\n")
        << QStringList{} << 1.0 << 2.0 << QList<int>{2000, 2000, 2000, 2000, 1000, 1000};
}

void TestStepRoutines::cleanAndFillBookTheirInk()
{
    QFETCH(QString, routine);
    QFETCH(QByteArray, script);
    QFETCH(QStringList, heads);
    QFETCH(double, white);
    QFETCH(double, colour);
    QFETCH(QList<int>, booked);
    // The file goes to the folder the routine reads from; the script is then named without its
    // path.
    WriteScript((routine == "clean" ? CLEANS : FILLS) + "booking", script);
    const QList<int> before = InkOnChips();
    std::unique_ptr<SequenceCommands> thread = MakeRoutine(routine, heads, white, colour);
    thread->SetScript("booking");
    QVERIFY(RunToEnd(*thread));
    QCOMPARE(thread->Result(), 0);
    // Compared as a difference over all six slots, so ink booked to a wrong slot shows as well.
    QCOMPARE(InkBookedSince(before), booked);
}

void TestStepRoutines::cancelRunsNoLaterStep_data()
{
    QTest::addColumn<QString>("routine");
    QTest::addColumn<QString>("cancelAt"); // the step whose first frame cancels
    QTest::addColumn<QString>("ran");
    // The platform step is left out of this list because StepWatch::Steps() hides it, although it
    // ran between the two pumps.
    const QString toMove = "start_ms_white_pump, start_ms_cmyk_pump, carriage_out";
    // Only the white pump comes before the platform step, so nothing else may be listed.
    QTest::newRow("clean, at the platform") << "clean"
                                            << "ms_home"
                                            << "start_ms_white_pump";
    QTest::newRow("clean, at a move") << "clean"
                                      << "carriage_out" << toMove;
    QTest::newRow("fill, at a move") << "fill"
                                     << "carriage_out" << toMove;
    QTest::newRow("circulation, at the platform") << "circulation"
                                                  << "ms_home"
                                                  << "start_ms_white_pump";
}

// A cancel (from the dialog or the lid) ends the script after the running step: nothing of a
// later step reaches the machine.
void TestStepRoutines::cancelRunsNoLaterStep()
{
    QFETCH(QString, routine);
    QFETCH(QString, cancelAt);
    QFETCH(QString, ran);
    WireSensors(); // the platform's move waits for the board's answers
    const bool circulating = routine == "circulation";
    const QString folder = circulating ? UNIT : routine == "clean" ? CLEANS : FILLS;
    WriteScript(folder + "watched", WATCHED_SCRIPT.join('\n').toLatin1() + '\n');
    std::unique_ptr<SequenceCommands> thread;
    if (circulating)
        thread.reset(new AutoCirculationThread(carriage.get(), carriageMotion.get(), {}, LOW));
    else
        thread = MakeRoutine(routine, {}, 0, 0);
    thread->SetScript("watched");
    // Cancels on the bus thread while the step's first frame goes out, thus before the step has
    // its answer. The routine must exist before the watch is made, and the watch goes first at the
    // end.
    StepWatch watch(rig.bus, [&](const QString& step) {
        if (step == cancelAt)
            thread->cancel();
    });
    if (circulating) {
        auto& circulation = static_cast<AutoCirculationThread&>(*thread);
        QSignalSpy done(&circulation, &AutoCirculationThread::TaskDone);
        circulation.StartOn(*QThreadPool::globalInstance());
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 30000);
        // The signal comes from within the run. The object is destroyed at the end of this test,
        // so the run must have ended completely before that.
        circulation.WaitForEnd();
    } else {
        QVERIFY(RunToEnd(*thread));
    }
    QCOMPARE(thread->Result(), 1);
    QCOMPARE(watch.Steps(), ran);
    // The firing goes over the FPGA's link and not over the bus, so the watch would not see it.
    QCOMPARE(TimeFires(), 0);
}

void TestStepRoutines::circulationIsReusedAndForgetsAnEarlyCancel()
{
    WriteScript("/usr/local/bin/MS1/circulation",
                "open_circulation_valve\n\n   \nstart_circulation cw\nwait 0.1\n");
    // MEDIUM makes the pumps run at speed 2, hence "2/1" below.
    AutoCirculationThread circulation(carriage.get(), carriageMotion.get(), {}, MEDIUM);
    circulation.SetScript("circulation");
    QSignalSpy done(&circulation, &AutoCirculationThread::TaskDone);
    circulation.cancel(); // before the run: forgotten
    // Started directly on the pool, a run forgets a cancel given before it. A stop through
    // StopAndWait() is kept, as the next test shows.
    QThreadPool::globalInstance()->start(&circulation);
    QTRY_COMPARE(done.size(), 1);
    QCOMPARE(circulation.Result(), 0);
    QTRY_COMPARE(MachineState().value("White1"), QString("2/1"));
    QCOMPARE(log->Lines().filter("action ''").size(), 0); // blank lines are passed by

    // The same object runs again; a cancel during this run stops it and cleans up.
    WriteScript("/usr/local/bin/MS1/circulation", "start_circulation ccw\nwait 600\n");
    QThreadPool::globalInstance()->start(&circulation);
    // The first script also had a wait, but a shorter one, so this line can come only from the
    // second run.
    QTRY_VERIFY(log->Lines().filter("action 'wait 600'").size() == 1);
    circulation.cancel();
    QTRY_COMPARE(done.size(), 2);
    QCOMPARE(circulation.Result(), 1);
    // The pumps keep running after a normal end, as above, but are stopped after a cancel.
    QVERIFY(log->Has("Auto circulation was canceled."));
    QTRY_COMPARE(MachineState().value("White1"), QString("0/0"));
}

// The program ends just after the pool took a circulation, before its run began: the stop
// is not forgotten at the run's start, so the run ends after its first step.
void TestStepRoutines::exitStopBeforeTheRunBeginsIsKept()
{
    WriteScript(UNIT + "exit", WATCHED_SCRIPT.join('\n').toLatin1() + '\n');
    HeldCirculation circulation(carriage.get(), carriageMotion.get(), {}, LOW);
    circulation.SetScript("exit");
    StepWatch watch(rig.bus);
    // A pool of its own, declared after the circulation: its destructor waits for the run before
    // the circulation is destroyed.
    QThreadPool pool;
    circulation.StartOn(pool);
    QFuture<void> stopping;
    // If a check fails, the run is still held at `go`; released here, both it and the stop can
    // end. A second release after a normal pass does no harm.
    const auto released = qScopeGuard([&] {
        circulation.go.release();
        stopping.waitForFinished();
    });
    // From here on the pool has the run, but its real body has not begun.
    QVERIFY(circulation.taken.tryAcquire(1, 30000));
    // StopAndWait() returns only when the run has ended, and the run is held, so it needs a thread
    // of its own.
    stopping = QtConcurrent::run([&] { circulation.StopAndWait(pool); });
    // The stop must be recorded before the run is let go, or the test would not show that the
    // start keeps it.
    QTRY_VERIFY(log->Has("Cancel Action set"));
    circulation.go.release();
    QTRY_VERIFY_WITH_TIMEOUT(stopping.isFinished(), 30000);
    QCOMPARE(circulation.Result(), 1);
    // The first step is carried out, the second finds the stop.
    QCOMPARE(watch.Steps(), QString("start_ms_white_pump"));
    QVERIFY(log->Has("Auto circulation was canceled."));
}

void TestStepRoutines::circulationStoppedByQuitCleansUp()
{
    WriteScript("/usr/local/bin/MS1/quit", "start_circulation cw\nms_home\nstart_ms_pump\n");
    WireSensorsAndStick();
    // Quitting at the stuck platform makes the step return false, which ends the script as a
    // cancel does.
    window.answer = [] { MStation::Instance()->RetryPlatformQuit(); };
    AutoCirculationThread circulation(carriage.get(), carriageMotion.get(), {"Cyan"}, LOW);
    circulation.SetScript("quit");
    QSignalSpy done(&circulation, &AutoCirculationThread::TaskDone);
    QThreadPool::globalInstance()->start(&circulation);
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 20000);
    QCOMPARE(circulation.Result(), 1);
    QTRY_COMPARE(MachineState().value("Cyan"), QString("0/0"));
    // The pump step stands after the platform step, so it must not have run.
    QTRY_COMPARE(MachineState().value("cmykPump"), QString("off"));
}

// A circulation waits for the answer to a platform that did not lower, and nobody will
// answer: the program is ending. Stopping it gives the wait up, cleans up and returns
// once the run has ended.
void TestStepRoutines::circulationStoppedForExitLeavesTheOperatorWait()
{
    WriteScript("/usr/local/bin/MS1/held", "start_circulation cw\nms_home\nstart_ms_pump\n");
    WireSensorsAndStick();
    window.answer = nullptr;
    AutoCirculationThread circulation(carriage.get(), carriageMotion.get(), {"Cyan"}, LOW);
    circulation.SetScript("held");
    QSignalSpy done(&circulation, &AutoCirculationThread::TaskDone);
    QThreadPool& pool = *QThreadPool::globalInstance();
    circulation.StartOn(pool);
    // The failure event shows that the run has reached the operator's question; stopped earlier,
    // it would end without ever asking.
    QTRY_COMPARE_WITH_TIMEOUT(window.failures.size(), 1, 20000);
    // Stopping blocks until the run has ended, so it goes to a worker while this thread keeps
    // handling events.
    QFuture<void> stopping = QtConcurrent::run([&] { circulation.StopAndWait(pool); });
    // A wait that does not give up is answered at last, so that the test can end.
    const auto answered = qScopeGuard([&] {
        MStation::Instance()->RetryPlatformQuit();
        stopping.waitForFinished();
    });
    QTRY_VERIFY_WITH_TIMEOUT(stopping.isFinished(), 20000);
    // No polling here: once StopAndWait() has returned, the signal must already have been sent.
    QCOMPARE(done.size(), 1);
    QCOMPARE(circulation.Result(), 1);
    QVERIFY(log->Has("Platform failure left unanswered: the program is ending"));
    QTRY_COMPARE(MachineState().value("Cyan"), QString("0/0"));
    QCOMPARE(MachineState().value("cmykPump"), QString("off"));
}

void TestStepRoutines::countdownBoxFollowsTheScript()
{
    WriteScript(CLEANS + "counted", "countdown 90\nwait 600\n");
    CleanThread clean(carriage.get(), carriageMotion.get(), {}, LOW, 0, 0);
    clean.SetScript("counted");
    // Starts with -1, which leaves the counter blank until the script sends its first number.
    LargeCountTimerBox box(&window, "Cleaning", "text", -1, true, false);
    // The signals are emitted on the script's thread while the box lives on this one, so Qt queues
    // them and the box is touched only from the GUI thread.
    connect(&clean, &SequenceCommands::countdownUpdate, &box, &LargeCountTimerBox::UpdateCountdown);
    connect(&clean, &SequenceCommands::pauseCountdown, &box, &LargeCountTimerBox::PauseCountdown);
    // The end of the thread closes the box, whether the script ran through or was canceled.
    connect(&clean, &QThread::finished, &box, &QDialog::accept);
    auto* counter = box.findChild<QLabel*>("counter");
    QVERIFY(counter);
    QVERIFY(counter->text().isEmpty());
    box.show();
    clean.start();
    // The box counts down by itself, so the 90 sent may already be a little lower when it is read.
    QTRY_VERIFY(counter->text().toInt() > 80 && counter->text().toInt() <= 90);
    clean.cancel();
    QTRY_VERIFY(!box.isVisible());
    // The thread must have ended before it and the box are destroyed at the end of the test.
    QVERIFY(clean.wait(20000));
}

void TestStepRoutines::shippedScriptsUseOnlyKnownCommands()
{
    // Collects the commands over all scripts, for the count at the end.
    QSet<int> used;
    const QDir data(TestSupport::Root() + "/usr/local/bin");
    for (const QString unit : {"MS0", "MS1"}) {
        QStringList scripts{unit + "/auto_circulation.steps"};
        // Three sets of inks with two cleans and two fills each, plus one circulation, make 13
        // scripts for a unit.
        for (const QString inks : {"CMYKWW", "CMYK", "WW"}) {
            scripts << unit + "/CLEANS/clean" + inks << unit + "/CLEANS/auto_clean" + inks;
            scripts << unit + "/FILLS/fill" + inks + "long"
                    << unit + "/FILLS/fill" + inks + "short";
        }
        for (const QString& script : scripts) {
            // Copied into the test root first, since the scripts are opened there.
            TestSupport::InstallShippedFile(script);
            QFile file(data.filePath(script));
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(script));
            StepScriptReader reader(file, script);
            QString line;
            while (reader.Next(line)) {
                const Step step = Step::Parse(line);
                QVERIFY2(step.command != StepCommand::Unknown, qPrintable(reader.Where()));
                int integer = 0;
                double decimal = 0;
                bool missing = false;
                // Only a wait may have a fraction. The argument is read for each command, but the
                // result counts only for the three that need a number.
                const bool number = step.command == StepCommand::Wait
                                        ? step.Decimal(decimal, missing)
                                        : step.Integer(integer, missing);
                // For these a missing or bad number would make the step do nothing at run time, so
                // a shipped script must always give one.
                if (step.command == StepCommand::Wait || step.command == StepCommand::Countdown ||
                    step.command == StepCommand::TimeFire)
                    QVERIFY2(number && !missing, qPrintable(reader.Where()));
                used.insert(int(step.command));
            }
        }
    }
    // Relies on Unknown being the last value of the enumeration. A new command therefore makes
    // this fail until a shipped script uses it.
    QCOMPARE(used.size(), int(StepCommand::Unknown) - 1); // every command but the blank line
    QVERIFY(log->Lines().isEmpty());                      // no line was too long
}

void TestStepRoutines::shippedScriptRunsOnTheMachine()
{
    TestSupport::InstallShippedFile("MS1/CLEANS/auto_cleanWW");
    const QList<int> before = InkOnChips();
    // The colour amount is given too, but only the two white slots are named, so only they may be
    // booked.
    CleanThread clean(carriage.get(), carriageMotion.get(), {"White1", "White2"}, LOW, 0.36, 0.36);
    clean.SetScript("auto_cleanWW");
    QVERIFY(RunToEnd(clean));
    QCOMPARE(clean.Result(), 0);
    // Also rejects lines with "NOT being", so a step that was refused or passed over fails the
    // test even though the run itself counts as a success.
    QVERIFY(log->Lines().filter(QRegularExpression("skipped|supported|NOT being")).isEmpty());
    // A normal end has no clean-up that would hide an omission, so the script itself must have
    // switched these off and brought platform, wiper and carriage back.
    for (const char* key : {"cmykPump", "whitePump", "cmykValve", "whiteValve"})
        QTRY_COMPARE(MachineState().value(key), QString("off"));
    QTRY_COMPARE(MachineState().value("platform"), QString("up"));
    QTRY_COMPARE(MachineState().value("wiper"), QString("home"));
    QTRY_COMPARE(MachineState().value("carriage"), QString("24.0"));
    QTRY_COMPARE(MachineState().value("valves1"), QString("000"));
    QCOMPARE(TimeFires(), 2);
    // 0.36 ml for each white slot, in thousandths.
    QCOMPARE(InkBookedSince(before), (QList<int>{0, 0, 0, 0, 360, 360}));
}

// With widgets in use this macro creates a QApplication, which the operator's window and the
// countdown box need.
QTEST_MAIN(TestStepRoutines)
#include "tst_steproutines.moc"
