/*
 * Checks print starts, running prints and their ends on a controller wired to a simulated printer.
 * init undoes hardware faults and picks the same job before each test; cleanup cancels what still
 * runs and waits for idle. The start shows its message boxes before it returns, so tests first
 * register answers with BoxAnswers, whose timer clicks them from within the box's event loop.
 * StartPrintThread returns while the print thread still works, so outcomes are read after
 * BackToIdle. Tests share the job file, the counters and the printer log, and so compare
 * differences or write the job anew where that matters.
 */
#include "contexttranslator.h"
#include "controller/work.h"
#include "core/appsettings.h"
#include "core/logger.h"
#include "core/menuaction.h"
#include "devices/canid.h"
#include "devices/carriage.h"
#include "devices/motion.h"
#include "framewatch.h"
#include "jobs/printfileprocessor.h"
#include "jobstream.h"
#include "operations/printcontrolthread.h"
#include "platform/sysroot.h"
#include "sim/simprinter.h"
#include "simworkrig.h"
#include "syslogcapture.h"
#include "tests/jobs/jobfilebuilder.h"
#include "testsupport.h"

#include <QScopeGuard>
#include <QtTest>
#include <functional>
#include <map>
#include <memory>

namespace {

// A path inside the test root. WriteRootFile takes it as it stands, while the job store and the
// file checks need it mapped through SysRoot::Path.
const char* const JOB = "/media/internal/shirt.tovarn";

// Answers the message boxes the controller runs: the box whose headline is a key gets
// its button clicked; every headline and body seen is noted.
class BoxAnswers : public QObject
{
public:
    // The timer needs a running event loop. A modal box spins its own, so the poll reaches a box
    // even while the test is blocked in the call that opened it.
    BoxAnswers()
    {
        connect(&poll, &QTimer::timeout, this, &BoxAnswers::Look);
        poll.start(5);
    }
    // Register the answer before the call that opens the box. A second answer for the same
    // headline replaces the first. The function may do work of its own and return null, which
    // leaves the box unclicked.
    void Answer(const QString& headline, std::function<QAbstractButton*(QMessageBox*)> button)
    {
        answers[headline] = std::move(button);
    }
    void Answer(const QString& headline, QMessageBox::StandardButton button)
    {
        Answer(headline, [button](QMessageBox* box) { return box->button(button); });
    }
    // Forgets answers and notes between tests. The two box pointers need no reset, as a QPointer
    // turns null when its box is destroyed.
    void Clear()
    {
        answers.clear();
        seen.clear();
        bodies.clear();
    }
    QStringList seen;
    QStringList bodies;

private:
    void Look()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A box gets one answer. Because the pointer clears itself on destruction, a later box
        // built at the same address is not mistaken for the one already answered.
        if (!box || box == last)
            return;
        // The headline is the box's text, or its window title where the text is empty; tests must
        // use the same one as key. The cast relies on the modal box being a MessageBox.
        const QString headline = static_cast<MessageBox*>(box)->text().isEmpty()
                                     ? box->windowTitle()
                                     : static_cast<MessageBox*>(box)->text();
        // Headline and body are added together, so equal indexes belong to the same box. A box
        // without an answer is added again at each poll while it stays up, so a test that compares
        // the whole list must have registered an answer for it.
        seen << headline;
        bodies << static_cast<MessageBox*>(box)->informativeText();
        const auto answer = answers.find(headline);
        if (answer == answers.end()) {
            NoteUnanswered(box, headline);
            return;
        }
        // Set before the answer runs, so a box that stays up afterwards, as when the answer
        // returns null, is neither answered nor listed again at the next poll.
        last = box;
        if (QAbstractButton* button = answer->second(box))
            button->click();
    }

    // A box left to close by itself, or one a test forgot: named once, so a test held up
    // by it shows which.
    void NoteUnanswered(QMessageBox* box, const QString& headline)
    {
        if (box == noted)
            return;
        noted = box;
        qInfo("box without an answer: \"%s\"", qPrintable(headline));
    }

    QTimer poll;
    QPointer<QMessageBox> last;
    QPointer<QMessageBox> noted;
    std::map<QString, std::function<QAbstractButton*(QMessageBox*)>> answers;
};

// Finds a button by the start of its label, with the '&' of the keyboard shortcut taken out of a
// copy of the text. The first match wins, and null comes back when none fits, which makes Look
// click nothing.
QAbstractButton* ButtonLabelled(QMessageBox* box, const QString& label)
{
    for (QAbstractButton* button : box->buttons())
        if (button->text().remove('&').startsWith(label))
            return button;
    return nullptr;
}

} // namespace

// The print start, its checks and the end of a print, on a controller built on the
// in-process simulated printer.
class TestWorkPrint : public QObject, public SimWorkRig
{
    Q_OBJECT

private:
    BoxAnswers boxes;

    JobInfo& Shown() { return Jobs::GetJobInfo(); }
    // Two layers of three swaths: blocks 3 and 7 are the layers, 10 the last swath.
    static QByteArray TwoLayerJob()
    {
        // Blocks 4 to 6 are thus the swaths of the first layer and 8 to 10 those of the second.
        // The tests that cut a job file count on this layout.
        JobStream::Options options;
        options.layers = 2;
        options.swathsPerLayer = 3;
        return JobStream::Build(options).jobFile;
    }
    static QString PrinterLog() { return QString::fromUtf8(TestSupport::PrinterLog()); }
    // Hands the controller an event as the main window does.
    void Send(QEvent&& e) { work->ActionEvent(&e); }
    // Check PrintThread() for null before using the result. The thread object stays reachable
    // after its run, which lets tests ask PrintStoppedByUser once the printer is idle; after a
    // refused start there is none.
    PrintControlThread* Thread() { return static_cast<PrintControlThread*>(work->PrintThread()); }
    // Handles events while it waits, up to 60 seconds, so the controller can take in the end of
    // the thread. Both conditions count: the idle state and a thread that has finished, where
    // having no thread passes as finished. The result is false on a timeout, so callers must check
    // it.
    bool BackToIdle()
    {
        return QTest::qWaitFor(
            [this] {
                return work->GetPrinterState() == PRINTER_IDLE &&
                       (!work->PrintThread() || work->PrintThread()->isFinished());
            },
            60000);
    }
    // Moves the simulated lid and waits until the controller reads the same state, so the next
    // step does not race the reading. On a timeout the macro marks the test failed but returns
    // just from this helper, and the caller goes on.
    void SetLid(bool open)
    {
        printer->machine.SetLidOpen(open);
        QTRY_COMPARE_WITH_TIMEOUT(work->CheckOpenCover(), open, 5000);
    }
    // The printer's voltages: a supply rail out of tolerance, or all good.
    void SetSupplyGood(bool good)
    {
        printer->bus.Call([this, good] {
            printer->power.SetRailVolts(SimPowerBoard::RAIL_5V, good ? 5.0 : 3.0);
        });
    }

    // Sets both voltages of the first head board alone; one bad board is enough for the start to
    // object. The tests use 30.0 as the good value and 5.0 as the bad one.
    void SetHeadVolts(double volts)
    {
        printer->bus.Call([this, volts] { printer->heads[0]->SetVoltages(volts, volts); });
    }

private slots:
    // The pattern file goes in before the controller starts. Keep comes after the cartridge
    // warning is switched on, so that each Restore in init brings back that value as well.
    void initTestCase()
    {
        TestSupport::InstallShippedFile("nozzle/pattern.tovarn");
        QVERIFY(Start(0.02, Events::Routed));
        AppSettings::Config().SKIP_CARTRIDGE_CHECK_WARNING = false;
        settings.Keep();

        TestSupport::WriteRootFile(JOB, TwoLayerJob());
    }
    // Runs before each test and each data row. Faults are undone in the simulated hardware first,
    // and then UpdateCartridgeStates has the controller take in the chip that an earlier row may
    // have removed. The job is picked before its copy numbers are set, since those belong to the
    // job shown: 0 of 5 copies are done when a test begins.
    void init()
    {
        settings.Restore();
        boxes.Clear();
        boxes.Answer("Cover Open", QMessageBox::Ignore); // the lid's own box, when idle
        central->controlActions.clear();
        printer->inkSlots0.SetChip(0, SimInkSlotBoard::Chip::Present);
        printer->station1.SetWasteTank(1);
        SetSupplyGood(true);
        SetHeadVolts(30.0);
        work->UpdateCartridgeStates();
        work->GetJobs().JobSelect(SysRoot::Path(QString(JOB)));
        Shown().SetPrintCopies(5);
        Shown().SetCopiesCompleted(0);
    }
    // Qt Test calls this after a failed test too, so a print left behind by an early return is
    // stopped before init changes the hardware. The lid is closed once the printer is idle.
    void cleanup()
    {
        if (work->PrintThread())
            work->CancelPrint();
        QVERIFY(BackToIdle());
        SetLid(false);
    }
    void cleanupTestCase() { Stop(); }

    // Qt Test runs these in the order declared, with init and cleanup around each data row. The
    // job file itself is not rewritten in between, so a test that needs a certain number of layers
    // has to write it first.
    void printsTheShownJobAndCountsIt();
    void checksBeforeThePrint_data();
    void checksBeforeThePrint();
    void carriageAwayFromHomeIsSecured_data();
    void carriageAwayFromHomeIsSecured();
    void jobStillArriving_data();
    void jobStillArriving();
    void cancelledPrintCountsNothing();
    void jobOfAPrintIsNotDeleted();
    void cancelWhileParkingLeavesTheNextCopyWhole();
    void printEndedUnderTheLayerWaitBoxClosesIt();
    void lidOpenedWhilePrinting();
    void missingNozzlePattern();
    void nozzlePatternCountsNothing();
    void jobValuesOutsideTheirRange_data();
    void jobValuesOutsideTheirRange();
    void jobRefusedByThePrintIsAJobError();
    void stalledSwathsAreAJobErrorAndCountNothing();
    void cutJobIsRefusedBeforeAnySwath_data();
    void cutJobIsRefusedBeforeAnySwath();
    void printAfterARefusedPickPrintsTheShownJob();
};

void TestWorkPrint::printsTheShownJobAndCountsIt()
{
    // The counters live in the settings and are compared with their values from before the print,
    // so the test does not depend on where they begin.
    const quint64 lifetime = AppSettings::Config().LIFETIME_PRINTCOUNT;
    const quint64 project = AppSettings::Config().PROJECT_PRINTCOUNT;
    // Delays that outlast the test, however slowly it runs.
    AppSettings::Config().CAP_PRINT_HEADS_DELAY_IN_SECONDS = 36000;
    AppSettings::Config().EXHAUST_FAN_OFF_DELAY = 36000;
    QVERIFY(work->StartPrintThread(false));
    // The start has returned but the print has not ended: the state is already PRINTER_PRINTING
    // here, and the counts below change during the wait for idle.
    QCOMPARE(work->GetPrinterState(), PRINTER_PRINTING);
    QVERIFY(BackToIdle());
    QVERIFY(!Thread()->PrintStoppedByUser());
    QCOMPARE(AppSettings::Config().LIFETIME_PRINTCOUNT, lifetime + 1);
    QCOMPARE(AppSettings::Config().PROJECT_PRINTCOUNT, project + 1);
    QCOMPARE(Shown().GetCopiesCompleted(), 1);
    // Both delays start with the end of the print. With the long values set above they cannot run
    // out before these checks.
    QVERIFY(work->IsTimerRunning(Work::TIMER_CAP_HEAD_DELAY));
    QVERIFY(work->IsTimerRunning(Work::TIMER_EXHAUST_FAN_DELAY));
    QVERIFY(printer->fpga.Executor().Triggers().size() >= 3); // the last layer's swaths
}

namespace {

// The one thing wrong with the printer in a row of checksBeforeThePrint.
enum class Fault
{
    None,
    LidOpen,
    CartridgeEmpty,
    WasteTankFull,
    WasteTankUnanswered,
    BadSupply,
    BadHead,
};

} // namespace

// Lets the enum pass through the QVariant behind a test data column. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Fault)

void TestWorkPrint::checksBeforeThePrint_data()
{
    // An empty box name means that no answer is registered. The answer is a button label, which
    // may carry a prefix for something to do before the click, such as "cancel, Yes". "mend heads"
    // is no label: it restores the voltage and clicks nothing.
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("answer"); // a button's label
    QTest::addColumn<bool>("prints");
    QTest::newRow("lid open") << Fault::LidOpen << ""
                              << "" << false;
    // "Yes" alone lets the print go ahead, as a later row shows. Here it must not, because the job
    // was cancelled while the box was up.
    QTest::newRow("cancelled while a box is up") << Fault::WasteTankFull << "Attention"
                                                 << "cancel, Yes" << false;
    // The lid was closed when the start began, so this row holds the start to looking at the lid
    // again after the box has been answered.
    QTest::newRow("lid opened while a box is up") << Fault::WasteTankFull << "Attention"
                                                  << "open lid, Yes" << false;
    QTest::newRow("cartridge empty, cancel")
        << Fault::CartridgeEmpty << "Please Check Ink Cartridge(s)"
        << "Cancel" << false;
    QTest::newRow("cartridge empty, ignore")
        << Fault::CartridgeEmpty << "Please Check Ink Cartridge(s)"
        << "Ignore" << true;
    QTest::newRow("waste tank full, no") << Fault::WasteTankFull << "Attention"
                                         << "No" << false;
    QTest::newRow("waste tank full, yes") << Fault::WasteTankFull << "Attention"
                                          << "Yes" << true;
    QTest::newRow("waste tank unanswered") << Fault::WasteTankUnanswered << ""
                                           << "" << true;
    QTest::newRow("bad voltage, cancel") << Fault::BadSupply << "Voltage Error"
                                         << "Cancel" << false;
    QTest::newRow("bad voltage, ignore") << Fault::BadSupply << "Voltage Error"
                                         << "Ignore" << true;
    QTest::newRow("bad head voltage mended by the amplifier cycle") << Fault::BadHead << "Cycle Amp"
                                                                    << "mend heads" << true;
    QTest::newRow("bad voltage, retry when mended") << Fault::BadSupply << "Voltage Error"
                                                    << "Retry" << true;
}

// Sets up one fault, registers the answer and starts. The call returns after the boxes have been
// dealt with, so its result is the final verdict: a refusal leaves the printer idle with no
// thread, and an accepted print must finish and add one copy.
void TestWorkPrint::checksBeforeThePrint()
{
    QFETCH(Fault, fault);
    QFETCH(QString, box);
    QFETCH(QString, answer);
    QFETCH(bool, prints);
    TestSupport::SysLogCapture syslog;
    switch (fault) {
    case Fault::LidOpen:
        SetLid(true);
        break;
    case Fault::CartridgeEmpty:
        printer->inkSlots0.SetChip(0, SimInkSlotBoard::Chip::Absent);
        work->UpdateCartridgeStates();
        break;
    case Fault::WasteTankFull:
        printer->station1.SetWasteTank(0);
        break;
    case Fault::WasteTankUnanswered:
        printer->station1.SetWasteTank(SimMaintenanceStation::NO_ANSWER);
        break;
    case Fault::BadSupply:
        SetSupplyGood(false);
        break;
    case Fault::BadHead:
        SetHeadVolts(5.0);
        break;
    case Fault::None:
        break;
    }
    if (!box.isEmpty())
        boxes.Answer(box, [this, answer](QMessageBox* shown) {
            // The supply is mended before the click, so the check that Retry repeats finds good
            // rails.
            if (answer == "Retry")
                SetSupplyGood(true);
            if (answer == "mend heads") { // the cycle brings the voltages back
                SetHeadVolts(30.0);
                return static_cast<QAbstractButton*>(nullptr);
            }
            if (answer.startsWith("cancel, ")) { // the job withdrawn meanwhile
                work->CancelPrint();
                // The prefix "cancel, " is 8 characters long, so "cancel, Yes" leaves the label
                // "Yes". For "open lid, " below it is 10.
                return ButtonLabelled(shown, answer.mid(8));
            }
            if (answer.startsWith("open lid, ")) {
                printer->machine.SetLidOpen(true);
                // The click waits until the controller itself reads the lid as open; otherwise the
                // start could go on with the old reading.
                if (!QTest::qWaitFor([this] { return work->CheckOpenCover(); }, 5000))
                    return static_cast<QAbstractButton*>(nullptr); // left open: the test fails
                return ButtonLabelled(shown, answer.mid(10));
            }
            return ButtonLabelled(shown, answer);
        });
    const int copies = Shown().GetCopiesCompleted();
    QCOMPARE(work->StartPrintThread(false), prints);
    if (!box.isEmpty())
        QVERIFY2(boxes.seen.contains(box), qPrintable(boxes.seen.join(", ")));
    if (fault == Fault::BadHead)
        QVERIFY(boxes.seen.contains("Cycle Amp"));
    if (fault == Fault::WasteTankUnanswered)
        QVERIFY(syslog.Has("waste tank state unreadable; taken as not full"));
    if (fault == Fault::LidOpen) // posted: it arrives once the event loop runs
        QTRY_VERIFY(central->controlActions.contains(
            qMakePair(int(CTRL_MENU_ACTION), int(ACTION_CMD_LID_OPEN))));
    if (!prints) {
        QCOMPARE(work->GetPrinterState(), PRINTER_IDLE);
        QVERIFY(!work->PrintThread());
        return;
    }
    QVERIFY(BackToIdle());
    QVERIFY(!Thread()->PrintStoppedByUser());
    QCOMPARE(Shown().GetCopiesCompleted(), copies + 1);
}

void TestWorkPrint::carriageAwayFromHomeIsSecured_data()
{
    QTest::addColumn<double>("awayMm");
    QTest::addColumn<bool>("secured");
    QTest::newRow("0.3 mm") << 0.3 << false;
    QTest::newRow("0.6 mm") << 0.6 << true;
}

// Rather than moving the carriage, this moves the home position by the wanted distance. At 600
// counts per inch, 0.6 mm would be 0.6 / 25.4 * 600 = 14.17, cut to 14 counts. The limit for
// securing the carriage lies between the two distances tested.
void TestWorkPrint::carriageAwayFromHomeIsSecured()
{
    QFETCH(double, awayMm);
    QFETCH(bool, secured);
    Carriage* carriage = work->GetCarriage();
    const int home = carriage->GetEncoderPos();
    const int away = int(awayMm / 25.4 * AppSettings::Config().ENCODER_COUNT_PER_INCH);
    carriage->SetHomePos(home - away);
    const QString action = Logger::action_string(SECURE_CARRIAGE);
    // The printer log keeps the lines of earlier prints, so a new entry shows as a higher count
    // and not by its mere presence.
    const int before = PrinterLog().count(action);
    QVERIFY(work->StartPrintThread(false));
    QVERIFY(BackToIdle());
    carriage->SetHomePos(home);
    QCOMPARE(PrinterLog().count(action) > before, secured);
}

void TestWorkPrint::jobStillArriving_data()
{
    QTest::addColumn<bool>("waitForSave");
    QTest::addColumn<int>("transferEnd"); // 0 none, 1 saved, 2 failed
    QTest::addColumn<bool>("prints");
    QTest::newRow("waiting off") << false << 0 << true;
    QTest::newRow("then saved") << true << 1 << true;
    QTest::newRow("then failed") << true << 2 << false;
}

// JobStart marks the job as still being received. With waiting on, the start stays inside the
// "Print Job Delayed" box until the saved or cancel event arrives, which the answer sends from
// within that box. With waiting off, the print starts at once and the saved event follows.
void TestWorkPrint::jobStillArriving()
{
    QFETCH(bool, waitForSave);
    QFETCH(int, transferEnd);
    QFETCH(bool, prints);
    AppSettings::Config().JOB_TRANSFER_WAITFORSAVE = waitForSave;
    const QString path = SysRoot::Path(QString(JOB));
    work->GetJobs().JobStart(path);
    PRINTER_STATE stateInBox = PRINTER_IDLE;
    boxes.Answer("Print Job Delayed", [&](QMessageBox*) -> QAbstractButton* {
        stateInBox = work->GetPrinterState();
        if (transferEnd == 1)
            Send(JobSavedEvent(path));
        else
            Send(JobCancelEvent(path));
        // No click: the event just sent has to end the box by itself.
        return nullptr;
    });
    boxes.Answer("Job Transfer", QMessageBox::Ok);
    const bool started = work->StartPrintThread(false);
    if (transferEnd == 0) // never waited for
        Send(JobSavedEvent(path));
    QCOMPARE(started, prints);
    QCOMPARE(boxes.seen.contains("Print Job Delayed"), waitForSave);
    if (waitForSave)
        QCOMPARE(stateInBox, PRINTER_JOB_WAIT);
    QVERIFY(BackToIdle());
    // The new file is built with default options and not as TwoLayerJob, so a later test that
    // needs two layers writes the job again.
    if (!QFile::exists(path)) // the failed transfer removed it
        TestSupport::WriteRootFile(JOB, JobStream::Build({}).jobFile);
}

// Cancels straight after the start. The thread reports a stop by the user and no counter moves,
// yet the cap and fan delays run as after a full print.
void TestWorkPrint::cancelledPrintCountsNothing()
{
    const quint64 lifetime = AppSettings::Config().LIFETIME_PRINTCOUNT;
    QVERIFY(work->StartPrintThread(false));
    work->CancelPrint();
    QVERIFY(BackToIdle());
    QVERIFY(Thread()->PrintStoppedByUser());
    QCOMPARE(AppSettings::Config().LIFETIME_PRINTCOUNT, lifetime);
    QCOMPARE(Shown().GetCopiesCompleted(), 0);
    QVERIFY(work->IsTimerRunning(Work::TIMER_CAP_HEAD_DELAY));
    QVERIFY(work->IsTimerRunning(Work::TIMER_EXHAUST_FAN_DELAY));
}

// A delete request for the job printed, while it prints or its print is being cancelled,
// leaves the job.
void TestWorkPrint::jobOfAPrintIsNotDeleted()
{
    // Send calls the controller's handler directly, so each file check comes right after the
    // request was handled. The second request falls in the time when the print is cancelled but
    // its thread may still be winding down.
    const QString path = Shown().GetJobPath();
    const auto requestDelete = [&] {
        Send(PrinterJobEvent(new PrinterJobEventInfo(JOB_REQ_DELETE, path, 0, 0)));
    };
    QVERIFY(work->StartPrintThread(false));
    requestDelete();
    QVERIFY(QFile::exists(path));
    work->CancelPrint();
    requestDelete();
    QVERIFY(QFile::exists(path));
    QCOMPARE(Shown().GetJobPath(), path);
    QVERIFY(BackToIdle());
}

// The print ends by itself while the operator is asked to start the next layer (as when
// the machine goes away): the box goes with it.
void TestWorkPrint::printEndedUnderTheLayerWaitBoxClosesIt()
{
    TestSupport::WriteRootFile(JOB, TwoLayerJob()); // another test may have left one layer
    work->GetJobs().JobSelect(SysRoot::Path(QString(JOB)));
    AppSettings::Config().DELAY_TIME_BETWEEN_LAYER_PRINT = -1; // waits for the operator
    bool closed = false;
    // Stops the thread directly and not through the controller, then waits up to 30 seconds for
    // the box to vanish. If it stays, Cancel is clicked so that the test can end and fail on
    // closed.
    boxes.Answer("Color Layer Wait", [&](QMessageBox* box) -> QAbstractButton* {
        Thread()->CancelPrint();
        closed = QTest::qWaitFor([box] { return !box->isVisible(); }, 30000);
        return closed ? nullptr : box->button(QMessageBox::Cancel);
    });
    QVERIFY(work->StartPrintThread(false));
    QVERIFY(BackToIdle());
    QVERIFY(boxes.seen.contains("Color Layer Wait"));
    QVERIFY(closed);
}

// Cancels a print after its last swath, while the carriage goes home. That copy must not count,
// and nothing of the cancel may carry over: the next copy fires as many triggers as the layer
// before and counts once.
void TestWorkPrint::cancelWhileParkingLeavesTheNextCopyWhole()
{
    AppSettings::Config().DELAY_TIME_BETWEEN_LAYER_PRINT = 0;
    const quint64 lifetime = AppSettings::Config().LIFETIME_PRINTCOUNT;
    QVERIFY(work->StartPrintThread(false));
    PrintControlThread* running = Thread();
    std::atomic<bool> cancelled{false};
    {
        // The last move of a print brings the carriage home from its park position.
        FrameWatch watch(printer->bus, [&](const SimFrame& frame) {
            // The order of the conditions matters: the flag is exchanged on a matching frame
            // alone, and the first such frame cancels. The flag is atomic, so this holds on
            // whatever thread the watch calls back.
            if (FrameWatch::ProgramMoves(frame, SimPrinter::CARRIAGE_DEVICE,
                                         AppSettings::Config().CALIBRATION_HOME_POS) &&
                !cancelled.exchange(true))
                running->CancelPrint();
        });
        QVERIFY(BackToIdle());
    }
    QVERIFY(cancelled);
    QVERIFY(running->PrintStoppedByUser());
    QCOMPARE(AppSettings::Config().LIFETIME_PRINTCOUNT, lifetime);
    QCOMPARE(Shown().GetCopiesCompleted(), 0);
    // The cancel came after the swaths, so this is the full trigger count of a last layer and can
    // serve as the measure for the next copy.
    const size_t lastLayer = printer->fpga.Executor().Triggers().size(); // printed whole
    QVERIFY(lastLayer > 0);
    work->GetCarriage()->ImageReset(); // the triggers counted are the next copy's

    QVERIFY(work->StartPrintThread(false));
    QVERIFY(BackToIdle());
    QVERIFY(!Thread()->PrintStoppedByUser());
    QCOMPARE(printer->fpga.Executor().Triggers().size(), lastLayer);
    QCOMPARE(AppSettings::Config().LIFETIME_PRINTCOUNT, lifetime + 1);
    QCOMPARE(Shown().GetCopiesCompleted(), 1);
}

void TestWorkPrint::lidOpenedWhilePrinting()
{
    QVERIFY(work->StartPrintThread(false));
    SetLid(true);
    QVERIFY(BackToIdle());
    QVERIFY(Thread()->PrintStoppedByUser());
    QCOMPARE(Shown().GetCopiesCompleted(), 0);
    // Refused while printing, the cover box shows once the printer is idle.
    QTRY_VERIFY(boxes.seen.contains("Cover Open"));
}

// Passing true prints the nozzle pattern in place of the job. The triggers prove that something
// was printed although neither counter moved.
void TestWorkPrint::nozzlePatternCountsNothing()
{
    const quint64 lifetime = AppSettings::Config().LIFETIME_PRINTCOUNT;
    QVERIFY(work->StartPrintThread(true));
    QVERIFY(BackToIdle());
    QVERIFY(Thread()->wasNozzlePatternPrint());
    QVERIFY(!Thread()->PrintStoppedByUser());
    QCOMPARE(AppSettings::Config().LIFETIME_PRINTCOUNT, lifetime);
    QCOMPARE(Shown().GetCopiesCompleted(), 0);
    QVERIFY(!printer->fpga.Executor().Triggers().empty());
    // The kept pattern reader prints again.
    QVERIFY(work->StartPrintThread(true));
    QVERIFY(BackToIdle());
    QVERIFY(!Thread()->PrintStoppedByUser());
}

// The pattern is renamed for the length of one start and put back before the remaining checks,
// because the nozzle pattern test that follows needs it.
void TestWorkPrint::missingNozzlePattern()
{
    const QString pattern = Work::NozzlePatternPath();
    const QString aside = pattern + ".aside";
    QVERIFY(QFile::rename(pattern, aside));
    boxes.Answer("Nozzle check error", QMessageBox::Ok);
    QVERIFY(!work->StartPrintThread(true));
    QVERIFY(QFile::rename(aside, pattern));
    QVERIFY(boxes.seen.contains("Nozzle check error"));
    QCOMPARE(work->GetPrinterState(), PRINTER_IDLE);
    QVERIFY(!work->PrintThread());
}

// The expected bodies carry the marks of ContextTranslator, which puts the translation context
// before each translated text. "Work|" and "OptionsWidget|" therefore show which part was
// translated in which context, while the logged text has the plain value name, such as XOffset.
void TestWorkPrint::jobValuesOutsideTheirRange_data()
{
    QTest::addColumn<double>("xOffset");
    QTest::addColumn<double>("yOffset");
    QTest::addColumn<int>("copies");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("logged");
    const QString refused = "Work|The job cannot be printed: Work|";
    QTest::newRow("left offset") << 1e300 << 0.0 << 1
                                 << refused +
                                        "OptionsWidget|Left Offset 1e+300 is outside -1.9 to 10"
                                 << "XOffset 1e+300 is outside -1.9 to 10";
    // The print would start left of the carriage's travel.
    QTest::newRow("left offset off the travel")
        << -2.0 << 0.0 << 1 << refused + "OptionsWidget|Left Offset -2 is outside -1.9 to 10"
        << "XOffset -2 is outside -1.9 to 10";
    QTest::newRow("top offset") << 0.0 << -10.5 << 1
                                << refused + "OptionsWidget|Top Offset -10.5 is outside -10 to 10"
                                << "YOffset -10.5 is outside -10 to 10";
    QTest::newRow("copies") << 0.0 << 0.0 << 1000
                            << refused + "OptionsWidget|Copies to Print 1000 is outside 0 to 999"
                            << "PrintCopies 1000 is outside 0 to 999";
}

// Refused before the print starts, with a box naming the value by its field on the screen,
// in the operator's language; the log keeps the job's own name of the value.
void TestWorkPrint::jobValuesOutsideTheirRange()
{
    QFETCH(double, xOffset);
    QFETCH(double, yOffset);
    QFETCH(int, copies);
    QFETCH(QString, body);
    QFETCH(QString, logged);
    // Changes the settings of the loaded job in place, past any limits of the input fields. They
    // are put back, and the translator removed, before the first check, since a failed check
    // returns from the test.
    USER_SETTINGS_t* user = work->GetJobs().GetFileProcessor()->GetUserSettings();
    const USER_SETTINGS_t kept = *user;
    user->xPrintOffset = xOffset;
    user->yPrintOffset = yOffset;
    user->copies = copies;
    ContextTranslator marked;
    QCoreApplication::installTranslator(&marked);
    boxes.Answer("Work|Job error", QMessageBox::Ok);
    const bool started = work->StartPrintThread(false);
    QCoreApplication::removeTranslator(&marked);
    *user = kept;
    QVERIFY(!started);
    QVERIFY2(boxes.bodies.contains(body), qPrintable(boxes.bodies.join(", ")));
    QVERIFY(PrinterLog().contains("Work|Job error: " + logged));
    QCOMPARE(work->GetPrinterState(), PRINTER_IDLE);
    QVERIFY(!work->PrintThread());
}

// The print's own refusal of a value outside the machine shows as the start's does, worded
// by the controller in the operator's language.
void TestWorkPrint::jobRefusedByThePrintIsAJobError()
{
    // The job's swaths, 0.1 in wide, start just before the end of the carriage's travel.
    APP_SETTINGS_CONFIG& config = AppSettings::Config();
    // The swaths begin 0.05 in before the end and are 0.1 in wide, so they reach 0.05 in past it.
    // With a home position of 10 the end is 20, the start 19.95 and the far edge 20.05.
    const double end = 2 * config.CALIBRATION_HOME_POS;
    config.CALIBRATION_X_START_POS = end - 0.05;
    boxes.Answer("Work|Job error", QMessageBox::Ok);
    // This box must not come. The answer is there so that, if it does, it cannot hold up the test
    // before the check below reports it.
    boxes.Answer("Work|Information Message", [](QMessageBox* box) {
        box->accept();
        return nullptr;
    });
    ContextTranslator marked;
    QCoreApplication::installTranslator(&marked);
    // The checks below can return early, and the guard takes the translator out on each of those
    // paths.
    const auto restore = qScopeGuard([&] { QCoreApplication::removeTranslator(&marked); });
    // The start accepts the job here; the refusal comes later from the print thread, which is why
    // the box is awaited after idle.
    QVERIFY(work->StartPrintThread(false));
    QVERIFY(BackToIdle());
    QVERIFY(Thread()->PrintStoppedByUser());
    QTRY_VERIFY(boxes.seen.contains("Work|Job error"));
    QVERIFY2(!boxes.seen.contains("Work|Information Message"), qPrintable(boxes.seen.join(", ")));
    // The swath's far edge, a little past the travel's end.
    const QString body = boxes.bodies.last();
    // The reached position is matched by its leading digits: for an end of 20, a text with 20.05
    // passes.
    QVERIFY2(body.startsWith("Work|The job cannot be printed: Work|OptionsWidget|Left Offset: the "
                             "print would reach " +
                             QString::number(end)) &&
                 body.endsWith(QString(" inches, outside the travel of 0 to %1 inches").arg(end)),
             qPrintable(body));
    QVERIFY(PrinterLog().contains(
        QString("Work|Job error: Job value outside the machine: image edge %1").arg(end)));
}

// Image data the carriage cannot read: its swaths never complete, and the print ends with
// one job error naming the job, counting nothing.
void TestWorkPrint::stalledSwathsAreAJobErrorAndCountNothing()
{
    const quint64 lifetime = AppSettings::Config().LIFETIME_PRINTCOUNT;
    const QString path = SysRoot::Path("/media/internal/damaged.tovarn");
    JobFileBuilder::WriteJobFile(path, JobFileBuilder::DamagedImageData(TwoLayerJob()));
    work->GetJobs().JobSelect(path);
    boxes.Answer("Job error", QMessageBox::Ok);
    QVERIFY(work->StartPrintThread(false));
    QVERIFY(BackToIdle());
    QVERIFY(Thread()->PrintStoppedByUser());
    // Comparing the whole list also catches a second box. The one expected is answered at the
    // first look and so is listed once.
    QTRY_COMPARE(boxes.seen, QStringList("Job error"));
    QCOMPARE(boxes.bodies, QStringList(QString("The job cannot be printed: The carriage stopped "
                                               "completing the swaths of \"damaged\".")
                                           .toHtmlEscaped()));
    QCOMPARE(AppSettings::Config().LIFETIME_PRINTCOUNT, lifetime);
    QCOMPARE(Shown().GetCopiesCompleted(), 0);
    QFile::remove(path);
}

// The file is cut at the start of the block plus the given bytes. Block 9 with 20 keeps blocks 0
// to 8 whole and 20 bytes of the next. Block 11 lies one past the last, so its start is the end of
// the file, and -1 leaves it one byte short.
void TestWorkPrint::cutJobIsRefusedBeforeAnySwath_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("block"); // the job file is cut in this block
    QTest::addColumn<int>("into");  // this many bytes into it
    const QString jobs = Jobs::JobFolder();
    QTest::newRow("in the settings block") << jobs << 0 << 20;
    QTest::newRow("in the preview") << jobs << 2 << 10;
    QTest::newRow("in a swath of the second layer") << jobs << 9 << 20;
    QTest::newRow("last swath missing") << jobs << 10 << 0;
    QTest::newRow("one byte short") << jobs << 11 << -1;
    QTest::newRow("in a swath, on a stick") << SysRoot::Path("/media/usb0") << 9 << 20;
}

// Shown whole and cut afterwards (a stick copy pulled early, a disk fault): the print
// start refuses it by name before any swath, and it is not offered again.
void TestWorkPrint::cutJobIsRefusedBeforeAnySwath()
{
    QFETCH(QString, folder);
    QFETCH(int, block);
    QFETCH(int, into);
    const bool ownFile = folder == Jobs::JobFolder();
    const QByteArray whole = TwoLayerJob();
    const QString path = folder + "/cut.tovarn";
    JobFileBuilder::WriteJobFile(path, whole);
    Jobs& store = work->GetJobs();
    store.JobSelect(path);
    QCOMPARE(store.GetSelected(), path);
    // Cut after the pick, so the store has already accepted and shown the whole file and the start
    // has to notice the change on its own.
    QVERIFY(QFile::resize(path, JobFileBuilder::BlockStart(whole, block) + into));
    boxes.Answer("Job error", QMessageBox::Ok);
    // The print's own error box, should a cut job be printed.
    boxes.Answer("Information Message", QMessageBox::Ok);
    // The counter is compared after the start: an unchanged number proves that no image data went
    // to the printer.
    const int transfers = printer->fpga.ImageTransfers();

    const bool started = work->StartPrintThread(false);
    QVERIFY(BackToIdle());
    QCOMPARE(printer->fpga.ImageTransfers(), transfers);
    QVERIFY(!started);
    QVERIFY(!work->PrintThread());
    QCOMPARE(boxes.seen, QStringList("Job error"));
    QVERIFY2(boxes.bodies.first().startsWith(path + "\nRead file exception : Incomplete job file"),
             qPrintable(boxes.bodies.first()));
    QCOMPARE(boxes.bodies.first().contains("File will be removed."), ownFile);
    // The store's own file goes and the job beside it is shown; a stick's file stays.
    QCOMPARE(QFile::exists(path), !ownFile);
    QCOMPARE(store.GetSelected(), ownFile ? SysRoot::Path(QString(JOB)) : QString());
    // The store may have no processor left, as when nothing is selected any more; if it has one,
    // it must not hold on to the refused file.
    QVERIFY(!store.GetFileProcessor() || store.GetFileProcessor()->GetFileName() != path);
}

// A job picked that is cut short is refused; the job shown before stays, and PRINT prints it.
void TestWorkPrint::printAfterARefusedPickPrintsTheShownJob()
{
    const QString shown = SysRoot::Path(QString(JOB));
    const QByteArray whole = TwoLayerJob();
    const QString cut = Jobs::JobFolder() + "/cut.tovarn";
    // Keeps blocks 0 to 8 and 20 bytes of block 9, so the cut falls in the second layer.
    JobFileBuilder::WriteJobFile(cut, whole.left(JobFileBuilder::BlockStart(whole, 9) + 20));
    boxes.Answer("Job error", QMessageBox::Ok);
    work->GetJobs().JobSelect(cut);
    QCOMPARE(boxes.seen, QStringList("Job error"));
    const int transfers = printer->fpga.ImageTransfers();

    // The request names the job that was shown before the refused pick. The handler has started
    // the print by the time Send returns, so the state can be checked at once.
    Send(PrinterJobEvent(new PrinterJobEventInfo(JOB_REQ_PRINT, shown, 0, 0)));
    QCOMPARE(work->GetPrinterState(), PRINTER_PRINTING);
    QVERIFY(BackToIdle());
    QCOMPARE(Shown().GetJobPath(), shown);
    QCOMPARE(Shown().GetCopiesCompleted(), 1);
    QVERIFY(printer->fpga.ImageTransfers() > transfers);
}

QTEST_MAIN(TestWorkPrint)
#include "tst_workprint.moc"
