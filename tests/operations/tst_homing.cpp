#include "devices/esdcan.h"
#include "operations/initthread.h"
#include "platform/clock.h"
#include "printrig.h"
#include "recordingcentral.h"

#include <QtTest>

// Power-up homing on the simulated printer, with the faults the machine can show.
class TestHoming : public QObject
{
    Q_OBJECT

private:
    PrintRig rig;
    RecordingCentral central;

    // Runs the initialisation to its end and returns the frames the program sent.
    std::vector<SimFrame> RunInit()
    {
        rig.printer.bus.ClearLog();
        central.Clear();
        InitThread init(rig.carriage.get(), rig.carriageMotion.get(), rig.tableMotion.get(),
                        &central);
        init.start();
        if (!init.wait(30000))
            qFatal("the initialisation did not end");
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
