#include "controller/work.h"
#include "core/appsettings.h"
#include "devices/carriage.h"
#include "devices/motion.h"
#include "jobstream.h"
#include "operations/printcontrolthread.h"
#include "platform/sysroot.h"
#include "sim/simprinter.h"
#include "simworkrig.h"
#include "syslogcapture.h"
#include "testsupport.h"

#include <QtTest>

namespace {

const char* const JOB = "/media/internal/lost.tovarn";

} // namespace

// The machine goes away in the middle of a print, as a killed simulator or a power cut of
// the boards does: the carriage's USB link and the CAN bus close at once.
class TestWorkLostMachine : public QObject, public SimWorkRig
{
    Q_OBJECT

private:
    JobInfo& Shown() { return Jobs::GetJobInfo(); }
    PrintControlThread* Thread() { return static_cast<PrintControlThread*>(work->PrintThread()); }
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
        TestSupport::WriteRootFile(JOB, JobStream::Build(options).jobFile);
    }
    void init()
    {
        work->GetJobs().JobSelect(SysRoot::Path(QString(JOB)));
        Shown().SetPrintCopies(5);
        Shown().SetCopiesCompleted(0);
        central->Clear();
    }
    void cleanupTestCase() { Stop(); }

    void machineGoneMidPrint_data();
    void machineGoneMidPrint();
};

void TestWorkLostMachine::machineGoneMidPrint_data()
{
    QTest::addColumn<bool>("inTheDrain"); // else while a swath waits for image memory
    QTest::newRow("sending swaths") << false;
    QTest::newRow("in the drain") << true;
}

void TestWorkLostMachine::machineGoneMidPrint()
{
    QFETCH(bool, inTheDrain);
    TestSupport::SysLogCapture log;
    if (inTheDrain)
        printer->fpga.Executor().SetPaused(true);
    else
        printer->fpga.SetReservedBlocks(Carriage::DRAM_BLOCKS);
    QVERIFY(work->StartPrintThread(false));
    QVERIFY(QTest::qWaitFor(
        [&] {
            return log.HasLineStarting(inTheDrain ? "Starting progress check loop"
                                                  : "dram empty size 0");
        },
        30000));
    central->Clear();
    log.Clear();
    printer.reset();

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
    central->Clear();
    QVERIFY(work->StartPrintThread(false));
    QVERIFY(PrintEnded());
    QVERIFY(!Thread()->PrintStoppedByUser());
    QCOMPARE(Shown().GetCopiesCompleted(), 1);
    QCOMPARE(central->infoTexts, QStringList());
}

QTEST_MAIN(TestWorkLostMachine)
#include "tst_worklostmachine.moc"
