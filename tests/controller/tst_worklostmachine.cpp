#include "controller/work.h"
#include "core/appsettings.h"
#include "devices/carriage.h"
#include "devices/motion.h"
#include "jobstream.h"
#include "keptsettings.h"
#include "operations/printcontrolthread.h"
#include "platform/sysroot.h"
#include "sim/simprinter.h"
#include "simworkrig.h"
#include "syslogcapture.h"
#include "testsupport.h"

#include <QtTest>

namespace {

const char* const JOB = "/media/internal/lost.tovarn";

// Where the print is when the machine goes.
enum class Phase
{
    FirstTableMove, // the table's obstruction-checked move to the first swath
    SendingSwaths,  // a swath waits for image memory
    InTheDrain,     // the carriage still prints what it was sent
    LayerWait,      // between the layers, nobody answers
    LayerWaitEnded, // between the layers, the operator's box ends the wait just then
};

} // namespace

Q_DECLARE_METATYPE(Phase)

// The machine goes away in the middle of a print, as a killed simulator or a power cut of
// the boards does: the carriage's USB link and the CAN bus close at once.
class TestWorkLostMachine : public QObject, public SimWorkRig
{
    Q_OBJECT

private:
    JobInfo& Shown() { return Jobs::GetJobInfo(); }
    PrintControlThread* Thread() { return static_cast<PrintControlThread*>(work->PrintThread()); }
    // True once the print is where HoldPrintIn(phase) holds it.
    bool PrintReached(Phase phase, const TestSupport::SysLogCapture& log)
    {
        switch (phase) {
        case Phase::FirstTableMove:
            return QTest::qWaitFor([this] { return TableMoveChecked(); }, 30000);
        case Phase::SendingSwaths:
            return QTest::qWaitFor([&] { return log.HasLineStarting("dram empty size 0"); }, 30000);
        case Phase::InTheDrain:
            return QTest::qWaitFor(
                [&] { return log.HasLineStarting("Starting progress check loop"); }, 30000);
        case Phase::LayerWait:
        case Phase::LayerWaitEnded:
            return QTest::qWaitFor(
                [this] { return central->controlRequests.contains(CTRL_COLOR_LAYER_WAIT); }, 30000);
        }
        return false;
    }
    // Sets the machine up so that the print stays in `phase` once there.
    void HoldPrintIn(Phase phase)
    {
        AppSettings::Config().DELAY_TIME_BETWEEN_LAYER_PRINT =
            phase == Phase::LayerWait || phase == Phase::LayerWaitEnded ? 10 : 0;
        if (phase == Phase::FirstTableMove)
            printer->bus.Call([this] { printer->table.SetMovesHang(true); });
        if (phase == Phase::SendingSwaths)
            printer->fpga.SetReservedBlocks(Carriage::DRAM_BLOCKS);
        if (phase == Phase::InTheDrain)
            printer->fpga.Executor().SetPaused(true);
    }
    bool TableMoveChecked()
    {
        bool checked = false;
        printer->bus.Call([&] { checked = printer->table.ObstructionChecked(); });
        return checked;
    }
    bool PrintEnded()
    {
        return QTest::qWaitFor(
            [this] {
                return work->GetPrinterState() == PRINTER_IDLE && work->PrintThread() &&
                       work->PrintThread()->isFinished();
            },
            60000);
    }
    // The simulated machine is served again, as a restarted one: nothing configured. True
    // once a board answers.
    bool MachineBack()
    {
        printer = std::make_unique<SimPrinter>();
        const QString failure = printer->Serve();
        if (!failure.isEmpty())
            qWarning("%s", qPrintable(failure));
        Motion carriageMotion(SimPrinter::CARRIAGE_DEVICE);
        int destination = 0;
        int position = 0;
        return failure.isEmpty() &&
               QTest::qWaitFor([&] { return carriageMotion.GetPosition(&destination, &position); },
                               30000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(Start(0.02));
        JobStream::Options options;
        options.swathsPerLayer = 4;
        options.layers = 2;
        TestSupport::WriteRootFile(JOB, JobStream::Build(options).jobFile);
    }
    void init()
    {
        kept.Keep();
        if (!printer) // a row that failed left the machine gone
            QVERIFY(MachineBack());
        work->GetJobs().JobSelect(SysRoot::Path(QString(JOB)));
        Shown().SetPrintCopies(5);
        Shown().SetCopiesCompleted(0);
        central->Clear();
    }
    void cleanup()
    {
        // A row that failed may leave its print waiting.
        if (work->PrintThread() && !work->PrintThread()->isFinished()) {
            work->CancelPrint();
            QVERIFY(PrintEnded());
        }
        kept.Restore();
    }
    void cleanupTestCase() { Stop(); }

    void machineGoneMidPrint_data();
    void machineGoneMidPrint();

private:
    KeptSettings kept;
};

void TestWorkLostMachine::machineGoneMidPrint_data()
{
    QTest::addColumn<Phase>("phase");
    QTest::newRow("first layer's table move") << Phase::FirstTableMove;
    QTest::newRow("sending swaths") << Phase::SendingSwaths;
    QTest::newRow("in the drain") << Phase::InTheDrain;
    QTest::newRow("colour-layer wait") << Phase::LayerWait;
    QTest::newRow("colour-layer wait ended") << Phase::LayerWaitEnded;
}

void TestWorkLostMachine::machineGoneMidPrint()
{
    QFETCH(Phase, phase);
    TestSupport::SysLogCapture log;
    HoldPrintIn(phase);
    QVERIFY(work->StartPrintThread(false));
    QVERIFY(PrintReached(phase, log));
    central->Clear();
    log.Clear();
    printer.reset();
    if (phase == Phase::LayerWaitEnded)
        Thread()->SetLayerWaitInProgress(false); // as the box's count-down does

    QVERIFY(PrintEnded());
    QVERIFY(Thread()->PrintStoppedByUser());
    // The print noticed the loss: no wait for a board ran out its time-out meanwhile.
    const QStringList waitedOut = log.Lines().filter("timeout");
    QVERIFY2(waitedOut.isEmpty(), qPrintable(waitedOut.join('\n')));
    // One box for the carriage's link, in the operator's words.
    QCOMPARE(central->infoTexts, QStringList{"Error talking to carriage"});
    QCOMPARE(central->controlRequests.count(CTRL_PLATFORM_FAIL), 0);
    QCOMPARE(central->controlRequests.count(CTRL_TABLE_MOTOR_OFF), 0);
    QCOMPARE(central->controlRequests.count(CTRL_ENCODER_FAIL), 0);
    QCOMPARE(Shown().GetCopiesCompleted(), 0);

    QVERIFY(MachineBack());
    AppSettings::Config().DELAY_TIME_BETWEEN_LAYER_PRINT = 0;
    central->Clear();
    QVERIFY(work->StartPrintThread(false));
    QVERIFY(PrintEnded());
    QVERIFY(!Thread()->PrintStoppedByUser());
    QCOMPARE(Shown().GetCopiesCompleted(), 1);
    QCOMPARE(central->infoTexts, QStringList());
}

QTEST_MAIN(TestWorkLostMachine)
#include "tst_worklostmachine.moc"
