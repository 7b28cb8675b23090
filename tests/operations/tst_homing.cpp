#include "devices/esdcan.h"
#include "jobs/helper.h"
#include "operations/initthread.h"
#include "platform/clock.h"
#include "printrig.h"
#include "recordingcentral.h"

#include <QtTest>

namespace {

// The station's and the ink-slot boards' pumps that run and valves that are open.
QStringList RunningPumpsAndOpenValves(SimPrinter& printer)
{
    QStringList running;
    const SimMaintenanceStation::State station = printer.station1.Snapshot();
    const std::pair<bool, const char*> parts[] = {{station.cmykPump, "station colour pump"},
                                                  {station.whitePump, "station white pump"},
                                                  {station.cmykValve, "station colour valve"},
                                                  {station.whiteValve, "station white valve"}};
    for (const auto& part : parts)
        if (part.first)
            running << part.second;
    for (SimInkSlotBoard* board : {&printer.inkSlots0, &printer.inkSlots1}) {
        for (int i = 0; i < SimInkSlotBoard::CHANNELS; ++i) {
            const QString where = QString("ink board %1 %2 %3").arg(board->Device());
            if (board->ChannelState(i).speed != OFF)
                running << where.arg("pump").arg(i);
            if (board->AuxOutput(i))
                running << where.arg("valve").arg(i);
        }
    }
    return running;
}

// Notes the running pumps and open valves when the first homing command reaches the bus.
class HomingWitness : public SimBoard
{
public:
    explicit HomingWitness(SimPrinter& printer) : SimBoard("homing witness", 0, 0), printer(printer)
    {
    }
    bool OnFrame(const SimFrame& frame) override
    {
        if (!seen && CanId::Group(frame.Id()) == CanId::GROUP_MOTION &&
            CanId::Message(frame.Id()) == Motion::MSG_HOME) {
            seen = true;
            runningAtHoming = RunningPumpsAndOpenValves(printer);
        }
        return false;
    }

    SimPrinter& printer;
    bool seen = false;
    QStringList runningAtHoming;
};

} // namespace

// Power-up homing on the simulated printer, with the faults the machine can show.
class TestHoming : public QObject
{
    Q_OBJECT

private:
    PrintRig rig;
    RecordingCentral central;

    // Runs the initialisation to its end and returns the frames the program sent; the
    // boards it found in their boot loader go to `held` when given.
    std::vector<SimFrame> RunInit(std::vector<HeldBoard>* held = nullptr)
    {
        rig.printer.bus.ClearLog();
        central.Clear();
        InitThread init(rig.carriage.get(), rig.carriageMotion.get(), rig.tableMotion.get(),
                        &central);
        init.start();
        if (!init.wait(30000))
            qFatal("the initialisation did not end");
        if (held)
            *held = init.BoardsInBootLoader();
        QCoreApplication::processEvents();
        std::vector<SimFrame> sent;
        for (const SimFrame& frame : rig.printer.bus.Log())
            if (frame.source == SimFrame::Source::Client)
                sent.push_back(frame);
        return sent;
    }

    int CountSent(const std::vector<SimFrame>& sent, int device, int message)
    {
        return int(std::count_if(sent.begin(), sent.end(), [&](const SimFrame& frame) {
            return CanId::Group(frame.Id()) == CanId::GROUP_MOTION &&
                   CanId::Device(frame.Id()) == device && CanId::Message(frame.Id()) == message;
        }));
    }

    bool Capped() const
    {
        return rig.printer.station1.Snapshot().platform == SimMaintenanceStation::Platform::Up;
    }

private slots:
    void initTestCase() { Clock::SetScale(0.01); }

    void init()
    {
        rig.printer.bus.Call([this] {
            for (SimMotionBoard* axis : {&rig.printer.carriage, &rig.printer.table}) {
                axis->SetHomed(false);
                axis->SetMovesHang(false);
            }
        });
        rig.printer.fpga.SetEncoderFrozen(false);
        rig.printer.machine.SetPosition(SimMachine::CARRIAGE, 3.0);
        rig.printer.machine.SetPosition(SimMachine::TABLE, 12.0);
        rig.carriage->SetHomePos(0);
    }

    void homesBothAxesAndCapsTheHeads()
    {
        const std::vector<SimFrame> sent = RunInit();
        QCOMPARE(CountSent(sent, SimPrinter::CARRIAGE_DEVICE, Motion::MSG_HOME), 1);
        QCOMPARE(CountSent(sent, SimPrinter::TABLE_DEVICE, Motion::MSG_HOME), 1);
        QCOMPARE(rig.carriage->GetHomePos(), int(PrintRig::HOME * PrintRig::ENCODER_PER_INCH));
        QVERIFY(qAbs(rig.printer.machine.Position(SimMachine::TABLE) - PrintRig::LOAD_POSITION) <
                0.001);
        QVERIFY(Capped());
        QCOMPARE(central.infoTexts, QStringList());
        QCOMPARE(central.controlRequests, QList<int>());
    }

    // An axis homed since power-up is not homed again, but still gets its test and place.
    void homedAxesAreNotHomedAgain()
    {
        rig.printer.bus.Call([this] {
            rig.printer.carriage.SetHomed(true);
            rig.printer.table.SetHomed(true);
        });
        rig.printer.machine.SetPosition(SimMachine::CARRIAGE, PrintRig::HOME);
        const std::vector<SimFrame> sent = RunInit();
        QCOMPARE(CountSent(sent, SimPrinter::CARRIAGE_DEVICE, Motion::MSG_HOME), 0);
        QCOMPARE(CountSent(sent, SimPrinter::TABLE_DEVICE, Motion::MSG_HOME), 0);
        QCOMPARE(CountSent(sent, SimPrinter::CARRIAGE_DEVICE, Motion::MSG_SET_DESTINATION), 2);
        QCOMPARE(rig.carriage->GetHomePos(), int(PrintRig::HOME * PrintRig::ENCODER_PER_INCH));
        QVERIFY(qAbs(rig.printer.machine.Position(SimMachine::TABLE) - PrintRig::LOAD_POSITION) <
                0.001);
    }

    // The time-out is reported, the encoder not called failed, the count left at -1; the
    // table homes all the same.
    void carriageHomingTimeOut()
    {
        rig.printer.bus.Call([this] { rig.printer.carriage.SetMovesHang(true); });
        RunInit();
        QCOMPARE(central.infoTexts, QStringList({"Home carriage time out"}));
        QVERIFY(!central.controlRequests.contains(CTRL_ENCODER_FAIL));
        QCOMPARE(rig.carriage->GetHomePos(), -1);
        QVERIFY(qAbs(rig.printer.machine.Position(SimMachine::TABLE) - PrintRig::LOAD_POSITION) <
                0.001);
    }

    void frozenEncoderIsReportedAndTheHeadsStayUncapped()
    {
        rig.printer.fpga.SetEncoderFrozen(true);
        RunInit();
        QCOMPARE(central.controlRequests, QList<int>({CTRL_ENCODER_FAIL}));
        QVERIFY(!Capped());
    }

    // A run killed during a clean or a fill left the station's and the ink slots' pumps
    // running and their valves open: all are stopped before anything homes.
    void pumpsAndValvesAreStoppedBeforeHoming()
    {
        MStation& station = *rig.station;
        station.CMYKPumpOn();
        station.WhitePumpOn();
        station.CMYKValveOn();
        station.WhiteValveOn();
        PrinterHelper::SetInkPumps(HIGH, CLOCKWISE);
        PrinterHelper::SetInkValves(true);
        rig.printer.bus.Call([] {});
        QCOMPARE(RunningPumpsAndOpenValves(rig.printer).size(), 4 + 2 * 6);

        HomingWitness witness(rig.printer);
        rig.printer.bus.Attach(&witness);
        RunInit();
        rig.printer.bus.Detach(&witness);
        QVERIFY(witness.seen);
        QCOMPARE(witness.runningAtHoming, QStringList());
        QCOMPARE(RunningPumpsAndOpenValves(rig.printer), QStringList());
    }

    // A board that an update cut off after the erase stays in its boot loader: it is found,
    // and what it serves is left alone instead of waiting for it. Without the station the
    // platform cannot be lowered, so nothing moves.
    void boardsInTheirBootLoaderAreFoundAndLeftAlone_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("device");
        QTest::addColumn<int>("carriageHomings");
        QTest::addColumn<int>("tableHomings");
        QTest::addColumn<bool>("platformMoved");
        QTest::newRow("carriage motion board")
            << int(CanId::GROUP_MOTION) << SimPrinter::CARRIAGE_DEVICE << 0 << 1 << true;
        QTest::newRow("table motion board")
            << int(CanId::GROUP_MOTION) << SimPrinter::TABLE_DEVICE << 1 << 0 << true;
        QTest::newRow("station") << int(CanId::GROUP_INK) << rig.printer.station1.Device() << 0 << 0
                                 << false;
        QTest::newRow("ink-slot board")
            << int(CanId::GROUP_INK) << rig.printer.inkSlots1.Device() << 1 << 1 << true;
    }
    void boardsInTheirBootLoaderAreFoundAndLeftAlone()
    {
        QFETCH(int, group);
        QFETCH(int, device);
        QFETCH(int, carriageHomings);
        QFETCH(int, tableHomings);
        QFETCH(bool, platformMoved);
        SimBootLoader& loader = *rig.printer.bootLoaders[size_t(group - 1)];
        loader.LeaveErased(device);
        const int platformCommands = rig.printer.station1.Snapshot().platformCommands;
        std::vector<HeldBoard> held;
        const std::vector<SimFrame> sent = RunInit(&held);
        loader.Reflash(device);
        QCOMPARE(held.size(), size_t(1));
        QCOMPARE(held[0].group, group);
        QCOMPARE(held[0].device, device);
        QCOMPARE(CountSent(sent, SimPrinter::CARRIAGE_DEVICE, Motion::MSG_HOME), carriageHomings);
        QCOMPARE(CountSent(sent, SimPrinter::TABLE_DEVICE, Motion::MSG_HOME), tableHomings);
        QCOMPARE(rig.printer.station1.Snapshot().platformCommands > platformCommands,
                 platformMoved);
        QCOMPARE(central.infoTexts, QStringList());
    }

    // Without a bus nothing moves and nothing is reported.
    void withoutBusNothingHappens()
    {
        ESDCAN::SetCanPresentState(false);
        const std::vector<SimFrame> sent = RunInit();
        ESDCAN::SetCanPresentState(true);
        QCOMPARE(sent.size(), size_t(0));
        QCOMPARE(central.infoTexts, QStringList());
        QCOMPARE(central.controlRequests, QList<int>());
    }
};

QTEST_MAIN(TestHoming)
#include "tst_homing.moc"
