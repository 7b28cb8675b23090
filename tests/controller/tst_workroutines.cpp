/*
 * Runs cleaning, filling, circulation and calibration of the controller against a simulated
 * printer. A test writes the step script a routine will run, registers what to do with the next
 * box through AnswerNext, and then starts the routine. Cleans and fills return after their box is
 * done, so the checks made during them sit in those callbacks; automatic circulation returns at
 * once and is awaited. The system log tells a callback how far a script has come. Printer and
 * controller live through all tests, and some tests build on what earlier ones left, so the order
 * of the slots matters.
 */
#include "controller/work.h"
#include "core/appsettings.h"
#include "core/exitstatus.h"
#include "core/menuaction.h"
#include "devices/carriage.h"
#include "devices/mstation.h"
#include "modalanswer.h"
#include "operations/cartridgemanager.h"
#include "operations/cleanupthread.h"
#include "platform/clock.h"
#include "platform/sysroot.h"
#include "sim/simprinter.h"
#include "simworkrig.h"
#include "syslogcapture.h"
#include "testsupport.h"
#include "widgets/largecounttimerbox.h"
#include "widgets/messagebox.h"
#include "widgets/timerbox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>
#include <memory>

using TestSupport::AnswerNext;
using TestSupport::PrinterLog;
using Platform = SimMaintenanceStation::Platform;

namespace {

// The folder for the routine scripts, given as a path inside the test root.
const QString MS1 = "/usr/local/bin/MS1/";

} // namespace

// The controller's cleaning, fill and circulation starts on the in-process simulated
// printer, with the routines' scripts written by each test, on a clock 100 times faster.
class TestWorkRoutines : public QObject, public SimWorkRig
{
    Q_OBJECT

private:
    // Held by pointer so that a test can drop the capture and begin an empty one halfway through.
    std::unique_ptr<TestSupport::SysLogCapture> log;

    // Returns the total for one ink channel, where board 0 is inkSlots0 and another number
    // inkSlots1. Usage is booked first and written to the slots later, so the check is forced
    // before reading. The total grows from test to test, and callers compare two readings.
    double InkUsed(int board, int channel)
    {
        CartridgeManager::Self()->CheckCartridges(true); // writes what was booked
        return (board ? printer->inkSlots1 : printer->inkSlots0).InkUsedML(channel);
    }

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void namesFollowTheInks_data();
    void namesFollowTheInks();
    void cleanRunsBehindItsCountdown();
    void cancelledRoutineQuitsWithoutAFailure_data();
    void cancelledRoutineQuitsWithoutAFailure();
    void cancelAfterTheRoutineEndedDoesNotWait();
    void lidOpeningCancelsTheFill();
    void earlyEndSaysWhy_data();
    void earlyEndSaysWhy();
    void automaticCleanWaitsForAnotherOperation();
    void circulationRunsBesideAnOpenBox();
    void circulationFromTheMenu();
    void circulationStoppedFromItsBox();
    void manualCirculationOfSingleInks();
    void waveformsNeedACalibration();
    void failedRecalibrationShowsItsBox();
    void amplifierCycleAndCalibration();
    void updateEndsACirculationHeldForThePlatform();
};

// The settings go in before Start, so the controller comes up with them. The long standby and the
// zero periods keep timed work out of the tests. The ink figures tell the routines apart: a white
// clean from a menu books 0.5 mL, a scheduled one 0.125, and a long fill 2 mL of white and 1 mL of
// colour.
void TestWorkRoutines::initTestCase()
{
    APP_SETTINGS_CONFIG& config = AppSettings::Config();
    config.STANDBY_TIMER_SECS = 36000;
    config.AUTO_CIRCULATION[0].period = config.AUTO_CIRCULATION[1].period = 0;
    config.CMYK_AUTO_HEAD_CLEAN = config.WHITE_AUTO_HEAD_CLEAN = 0;
    config.INK_USAGE[1].cleanWW = 0.5;
    config.INK_USAGE[1].cleanCMYK = 0.25;
    config.INK_USAGE[1].autoCleanWW = 0.125;
    config.INK_USAGE[1].autoCleanCMYK = 0.125;
    config.INK_USAGE[0].fillWWLong = 2;
    config.INK_USAGE[0].fillCMYKLong = 1;
    QVERIFY(Start());
    central->setObjectName("MainWindow"); // hears of platform failures, answers none
}

// Clears just the log capture and the noted events. The simulated hardware is not reset here, so a
// test that changes the lid, the waste tank or a board has to put it back itself.
void TestWorkRoutines::init()
{
    log.reset(); // before the next one takes the lines over
    log = std::make_unique<TestSupport::SysLogCapture>();
    central->Clear();
}

void TestWorkRoutines::cleanupTestCase()
{
    log.reset();
    Stop();
}

// An empty list of heads stands for all of them. The last row shows that heads from both groups
// get the names for six inks, even when some are not listed.
void TestWorkRoutines::namesFollowTheInks_data()
{
    QTest::addColumn<QStringList>("heads");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("fillShort");
    QTest::newRow("all") << QStringList{} << "Cleaning CMYKWW"
                         << "cleanCMYKWW"
                         << "fillCMYKWWshort";
    QTest::newRow("white") << QStringList{"White1", "White2"} << "Cleaning WW"
                           << "cleanWW"
                           << "fillWWshort";
    QTest::newRow("magenta alone") << QStringList{"Magenta"} << "Cleaning WW"
                                   << "cleanWW"
                                   << "fillWWshort";
    QTest::newRow("colour") << QStringList{"Cyan", "Magenta", "Yellow", "Black"} << "Cleaning CMYK"
                            << "cleanCMYK"
                            << "fillCMYKshort";
    QTest::newRow("six") << QStringList{"Cyan", "Black", "White1", "White2"} << "Cleaning CMYKWW"
                         << "cleanCMYKWW"
                         << "fillCMYKWWshort";
}

void TestWorkRoutines::namesFollowTheInks()
{
    QFETCH(QStringList, heads);
    QFETCH(QString, title);
    QFETCH(QString, script);
    QFETCH(QString, fillShort);
    QCOMPARE(Work::CleanTitle(heads), title);
    QCOMPARE(Work::CleanScript(heads, false), script);
    // A scheduled clean uses a script of its own, named like the one from the menu with "auto_" in
    // front.
    QCOMPARE(Work::CleanScript(heads, true), "auto_" + script);
    APP_SETTINGS_CONFIG& config = AppSettings::Config();
    config.PRINTLINES_DURATION = FILLPRINT_SHORT;
    QCOMPARE(Work::FillScript(heads), fillShort);
    // Takes the ink part out of the expected name: "fillCMYKWWshort" without its first 4 letters
    // and "short" leaves "CMYKWW". An unknown duration falls back to the long script, like the
    // long one.
    const QString inks = fillShort.mid(4).remove("short");
    for (FILL_PRINT_DURATION longer : {FILLPRINT_LONG, FILLPRINT_UNKNOWN}) {
        config.PRINTLINES_DURATION = longer;
        QCOMPARE(Work::FillScript(heads), "fill" + inks + "long");
    }
    QCOMPARE(Work::FillTitle(heads), "Fill Ink Lines " + inks);
}

// The script drives the box's count; the printer cleans meanwhile and books the ink.
void TestWorkRoutines::cleanRunsBehindItsCountdown()
{
    // The wait of 600 s lasts 6 s on this clock, time enough to stop the routine in the middle.
    // The pump's stop step is then not reached, and switching it off is left to the clean-up.
    TestSupport::WriteRootFile(MS1 + "CLEANS/cleanWW",
                               "countdown 30\nstart_ms_white_pump\nwait 600\nstop_ms_white_pump\n");
    const double before = InkUsed(1, 1);
    QString counted;
    QString failure;
    PRINTER_STATE during = PRINTER_IDLE;
    QString title;
    // Must be registered before StartCleanThread, which does not return until the routine is over.
    // What the callback sees is kept in locals and checked afterwards.
    AnswerNext<LargeCountTimerBox>([&](LargeCountTimerBox* box) {
        title = box->windowTitle();
        auto* counter = box->findChild<QLabel*>("counter");
        // The counter stays empty until the script's countdown step has run. A failed check in
        // here leaves the callback and not the whole test.
        QVERIFY(QTest::qWaitFor([&] { return !counter->text().isEmpty(); }));
        counted = counter->text();
        QVERIFY(QTest::qWaitFor([&] { return printer->station1.Snapshot().whitePump; }));
        during = work->GetPrinterState();
        // Registered before the cancel, as the failure box opens in consequence of it.
        AnswerNext<MessageBox>([&](MessageBox* failed) {
            failure = failed->informativeText();
            failed->button(QMessageBox::Ok)->click();
        });
        work->CancelRunningOperationForLid();
    });
    work->StartCleanThread({"White1", "White2"}, LOW, false, false);
    QCOMPARE(title, QString("Cleaning WW"));
    QCOMPARE(failure, QString("Cleaning stopped: the cover was opened."));
    // The count starts at 30 and may have dropped a little before it was read, hence a range.
    QVERIFY(counted.toInt() > 20 && counted.toInt() <= 30);
    QCOMPARE(during, PRINTER_CLEANING);
    QCOMPARE(work->GetPrinterState(), PRINTER_IDLE);
    QTRY_VERIFY(!printer->station1.Snapshot().whitePump); // cleaned up
    // The full amount for a white clean is booked although the routine was stopped early.
    QCOMPARE(InkUsed(1, 1) - before, 0.5);
    QVERIFY(log->Has("currentEncoderPos=" + QString::number(work->GetCarriage()->GetEncoderPos()) +
                     ", homePos=" + QString::number(work->GetCarriage()->GetHomePos())));
}

void TestWorkRoutines::cancelledRoutineQuitsWithoutAFailure_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("scheduled");
    QTest::newRow("clean from a menu") << "CLEANS/cleanCMYK" << false;
    QTest::newRow("scheduled clean") << "CLEANS/auto_cleanCMYK" << true;
    QTest::newRow("fill") << "FILLS/fillCMYKlong" << false;
}

// Cancel brings "Quit in progress." until the clean-up is over, and no failure box: the
// operator stopped the routine, it did not fail.
void TestWorkRoutines::cancelledRoutineQuitsWithoutAFailure()
{
    // The script homes the station and then waits, and the cancel falls into that wait. The pump
    // step after it must not have any effect, and the platform has to be up again at the end.
    QFETCH(QString, script);
    QFETCH(bool, scheduled);
    AppSettings::Config().PRINTLINES_DURATION = FILLPRINT_LONG;
    TestSupport::WriteRootFile(MS1 + script, "ms_home\nwait 600\nstart_ms_pump\n");
    QStringList shown;
    QPointer<QWidget> quittingBox;
    // Any box after "Quit in progress." is noted and closed, so that the routine ends.
    QTimer closer;
    // The quit box is left alone because it closes by itself. Another box is listed by its class
    // name, which makes the comparison below fail and name it, and is closed so that the start can
    // return.
    connect(&closer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != quittingBox && modal->isVisible()) {
            shown << modal->metaObject()->className();
            modal->close();
        }
    });
    AnswerNext<LargeCountTimerBox>([&](LargeCountTimerBox* box) {
        // The log line shows that the script has reached its long wait, so the cancel meets a
        // routine that is really running.
        QVERIFY(QTest::qWaitFor([&] { return log->Has("action 'wait 600'\n"); }));
        AnswerNext<MessageBox>([&](MessageBox* quitting) {
            shown << quitting->informativeText();
            quittingBox = quitting;
            closer.start(5);
        });
        box->CancelButtonClicked();
    });
    const QStringList colour{"Cyan", "Magenta", "Yellow", "Black"};
    if (script.startsWith("FILLS"))
        work->StartFillPrintThread(colour, LOW);
    else
        work->StartCleanThread(colour, LOW, scheduled, scheduled);
    QCOMPARE(shown, QStringList{"Quit in progress."});
    QCOMPARE(work->GetPrinterState(), PRINTER_IDLE);
    QTRY_VERIFY(!printer->station1.Snapshot().cmykPump);
    QTRY_COMPARE(printer->station1.Snapshot().platform, Platform::Up); // capped again
}

// Cancel pressed once the routine has ended, before its box heard of it: the clean ends
// without a "Quit in progress." box waiting for an end that already came.
void TestWorkRoutines::cancelAfterTheRoutineEndedDoesNotWait()
{
    // This script has no wait and ends almost at once, so the cancel can come after the end.
    TestSupport::WriteRootFile(MS1 + "CLEANS/cleanWW", "countdown 5\n");
    AnswerNext<LargeCountTimerBox>([&](LargeCountTimerBox* box) {
        // Without handling events, so that the box cannot take the end meanwhile.
        QDeadlineTimer deadline(5000);
        // Sleeping in place of qWaitFor keeps the main event loop still, so the notice of the
        // thread's end stays queued. The ink line marks the end of the clean; the extra 20 ms
        // below let the thread leave its run.
        while (!log->Has("Cartridge White2 consumed 0.500000 mL ") && !deadline.hasExpired())
            QThread::msleep(1);
        QThread::msleep(20); // the thread returns from its run
        box->CancelButtonClicked();
    });
    work->StartCleanThread({"White2"}, LOW, false, false);
    QCOMPARE(work->GetPrinterState(), PRINTER_IDLE);
    QVERIFY(!QApplication::activeModalWidget());
}

// An opened lid stops a fill: it moves the carriage and fires the heads.
void TestWorkRoutines::lidOpeningCancelsTheFill()
{
    AppSettings::Config().PRINTLINES_DURATION = FILLPRINT_LONG;
    // There is no step that stops the circulation, so the speed of 0 checked below has to come
    // from the clean-up after the cancel.
    TestSupport::WriteRootFile(MS1 + "FILLS/fillCMYKWWlong",
                               "countdown 100\nstart_circulation cw\nwait 600\n");
    const double white = InkUsed(1, 2);
    const double colour = InkUsed(0, 0);
    QString failure;
    QString title;
    PRINTER_STATE during = PRINTER_IDLE;
    AnswerNext<LargeCountTimerBox>([&](LargeCountTimerBox* box) {
        title = box->windowTitle();
        QVERIFY(QTest::qWaitFor([&] { return log->Has("action 'wait 600'\n"); }));
        during = work->GetPrinterState();
        AnswerNext<MessageBox>([&](MessageBox* failed) {
            failure = failed->informativeText();
            failed->button(QMessageBox::Ok)->click();
        });
        // Tells the controller of the lid directly; the simulated lid stays closed. The call with
        // false after the fill takes this back for the tests that follow.
        work->LidStateChange(true);
    });
    work->StartFillPrintThread({}, LOW);
    work->LidStateChange(false);
    QCOMPARE(title, QString("Fill Ink Lines CMYKWW"));
    QCOMPARE(during, PRINTER_START_FILL);
    QCOMPARE(failure, QString("Stopped: the cover was opened."));
    QCOMPARE(work->GetPrinterState(), PRINTER_IDLE);
    QTRY_COMPARE(printer->inkSlots0.ChannelState(0).speed, 0);
    // The empty list fills all six inks, so white and colour are both booked, each with its own
    // amount of the long fill.
    QCOMPARE(InkUsed(1, 2) - white, 2.0);
    QCOMPARE(InkUsed(0, 0) - colour, 1.0);
}

// The told column is compared as a beginning of the text, since the box of a scheduled clean goes
// on with a number of seconds that changes.
void TestWorkRoutines::earlyEndSaysWhy_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("scheduled");
    QTest::addColumn<bool>("lid");
    QTest::addColumn<QString>("told");
    QTest::newRow("clean from a menu, lid opened")
        << "CLEANS/cleanCMYK" << false << true << "Cleaning stopped: the cover was opened.";
    QTest::newRow("scheduled clean, lid opened")
        << "CLEANS/auto_cleanCMYK" << true << true
        << "Cleaning stopped: the cover was opened. ("; // the seconds count down
    QTest::newRow("fill, lid opened")
        << "FILLS/fillCMYKlong" << false << true << "Stopped: the cover was opened.";
    QTest::newRow("clean without its script")
        << "CLEANS/cleanCMYK" << false << false << "Cleaning Failed.";
}

// A clean or fill the lid stopped says so, and the lid's own box shows in idle while the
// lid stays open, as after a print; a routine that failed by itself blames no lid.
void TestWorkRoutines::earlyEndSaysWhy()
{
    QFETCH(QString, script);
    QFETCH(bool, scheduled);
    QFETCH(bool, lid);
    QFETCH(QString, told);
    AppSettings::Config().PRINTLINES_DURATION = FILLPRINT_LONG;
    // An earlier test may have left this script behind. The row without a lid depends on it being
    // gone, because the missing script is what makes the routine fail.
    QFile::remove(SysRoot::Path(MS1 + script));
    if (lid)
        TestSupport::WriteRootFile(MS1 + script, "countdown 100\nwait 600\n");
    // Passes the events that reach the main window on to the controller for this test. The guard
    // below ends that, closes the lid and waits until the controller has read it, on an early
    // return as well.
    central->route = [this](QEvent* e) { work->ActionEvent(e); }; // the lid's box shows
    const auto restore = qScopeGuard([this] {
        central->route = nullptr;
        printer->machine.SetLidOpen(false);
        if (!QTest::qWaitFor([this] { return !work->CheckOpenCover(); })) // for the next start
            qWarning("the lid still reads open");
    });
    // Each box over the routine is noted and answered with OK; the lid's own box is
    // answered by closing the lid.
    QStringList boxes;
    bool coverBox = false;
    QTimer answer;
    connect(&answer, &QTimer::timeout, [&] {
        auto* box = dynamic_cast<MessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // The cover box gets no click: closing the lid has to take it away, which the last check
        // confirms.
        if (box->windowTitle() == "Cover Open") {
            coverBox = true;
            printer->machine.SetLidOpen(false);
            return;
        }
        boxes << box->informativeText();
        box->button(QMessageBox::Ok)->click();
    });
    answer.start(5);
    if (lid)
        AnswerNext<LargeCountTimerBox>([&](LargeCountTimerBox*) {
            QVERIFY(QTest::qWaitFor([&] { return log->Has("action 'wait 600'\n"); }));
            // Opens the simulated lid itself, so the stop has to come about through the
            // controller's own reading of it.
            printer->machine.SetLidOpen(true);
        });
    const QStringList colour{"Cyan", "Magenta", "Yellow", "Black"};
    if (script.startsWith("FILLS"))
        work->StartFillPrintThread(colour, LOW);
    else
        work->StartCleanThread(colour, LOW, scheduled, scheduled);
    // Exactly one box for the routine: the one that tells why it ended. The cover box is kept
    // apart and must not have come yet, since it waits for the idle printer and a running event
    // loop.
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes[0].startsWith(told), qPrintable(boxes[0]));
    QCOMPARE(work->GetPrinterState(), PRINTER_IDLE);
    QCOMPARE(coverBox, false);
    if (!lid)
        return;
    QTRY_VERIFY(coverBox);
    QTRY_VERIFY(!QApplication::activeModalWidget()); // gone with the lid
}

// The head-clean timer's tick waits while another operation keeps the printer busy,
// then cleans all six inks with the automatic script.
void TestWorkRoutines::automaticCleanWaitsForAnotherOperation()
{
    TestSupport::WriteRootFile(MS1 + "CLEANS/auto_cleanCMYKWW", "countdown 5\nwait 0.5\n");
    const double before = InkUsed(0, 1);
    AppSettings::Config().CMYK_AUTO_HEAD_CLEAN = AppSettings::Config().WHITE_AUTO_HEAD_CLEAN =
        0.01; // 36 s, 360 ms on this clock
    // The clean's box closes itself once the short script ends, maybe before a poll for
    // modal widgets sees it: its title is taken as it is shown.
    class ShownCleanBox : public QObject
    {
    public:
        // An application-wide filter sees the Show event of the box itself, however briefly it is
        // open. It returns false, so the event goes on to the widget as usual.
        ShownCleanBox() { qApp->installEventFilter(this); }
        bool eventFilter(QObject* watched, QEvent* e) override
        {
            if (e->type() == QEvent::Show && qobject_cast<LargeCountTimerBox*>(watched))
                title = static_cast<QWidget*>(watched)->windowTitle();
            return false;
        }
        QString title;
    } cleaned;
    int ticks = 0;
    {
        // Holds the printer busy to the end of this block. The clean can start once the scope is
        // left, so the checks for a waiting clean stand inside and those for its run outside.
        const WorkBusy::Scope busy(work->Busy());
        // The printer log grows through all tests; mid with this length looks at the new lines
        // alone.
        const int logged = PrinterLog().size();
        work->StartHeadCleanTimers();
        QTRY_VERIFY(PrinterLog().mid(logged).contains("CMYK Auto Head Clean Timer"));
        // A zero period followed by a new start of the timers stops them, so no further clean
        // falls due.
        AppSettings::Config().CMYK_AUTO_HEAD_CLEAN = AppSettings::Config().WHITE_AUTO_HEAD_CLEAN =
            0;
        work->StartHeadCleanTimers();
        // A slow event loop may see the timer tick again before it stops: each tick is a clean.
        ticks = PrinterLog().mid(logged).count("CMYK Auto Head Clean Timer");
        // With an empty capture, the line awaited next must have been written after the timer
        // stopped, which shows that the clean is still waiting.
        log.reset();
        log = std::make_unique<TestSupport::SysLogCapture>();
        QTRY_VERIFY(log->Has("Automatic head clean waits for another operation"));
        QVERIFY(cleaned.title.isEmpty());
        QCOMPARE(work->GetPrinterState(), PRINTER_IDLE);
    }
    QTRY_COMPARE(cleaned.title, QString("Cleaning CMYKWW"));
    // Each tick books one scheduled clean of 0.125 mL, so two ticks would give 0.25.
    QTRY_COMPARE(InkUsed(0, 1) - before, 0.125 * ticks);
    QTRY_COMPARE(work->GetPrinterState(), PRINTER_IDLE);
    QVERIFY(log->Has("Using open clean file " + TestSupport::Root() + MS1 +
                     "CLEANS/auto_cleanCMYKWW\n"));
}

// The start returns at once and its box is not modal, so the screen stays usable. A second start
// during the run is logged and dropped, which is why the run count rises by one. The box object
// outlives the run and is merely hidden.
void TestWorkRoutines::circulationRunsBesideAnOpenBox()
{
    TestSupport::WriteRootFile(MS1 + "auto_circulation.steps",
                               "start_circulation cw\nwait 0.5\nstop_circulation\n");
    const int runs = work->AutoCirculationCount();
    work->StartAutoCirculationThread(LOW);
    QCOMPARE(work->GetPrinterState(), PRINTER_AUTO_CIRCULATING);
    MessageBox* box = work->AutoCirculationBox();
    QVERIFY(box && box->isVisible() && !box->isModal());
    QCOMPARE(box->informativeText(),
             QString("The printer is doing auto circulation.\n\nPlease wait for it to "
                     "complete."));
    work->StartAutoCirculationThread(LOW);
    QVERIFY(log->Has("Auto circulation already in progress!"));
    QTRY_COMPARE(work->GetPrinterState(), PRINTER_IDLE);
    QVERIFY(!box->isVisible());
    QCOMPARE(work->AutoCirculationCount(), runs + 1);
    QVERIFY(!work->IsAutoCirculating());
}

void TestWorkRoutines::circulationFromTheMenu()
{
    TestSupport::WriteRootFile(MS1 + "auto_circulation.steps",
                               "start_circulation cw\nwait 0.5\nstop_circulation\n");
    const int runs = work->AutoCirculationCount();
    work->MenuActionEvent(CIRCULATION, -1, -1, -1);
    QCOMPARE(work->GetPrinterState(), PRINTER_AUTO_CIRCULATING);
    QTRY_COMPARE(work->AutoCirculationCount(), runs + 1);
    // The run count has gone up by now, and the printer must be idle by then without further
    // waiting.
    QCOMPARE(work->GetPrinterState(), PRINTER_IDLE);
}

// Cancel on the box stops the run; the task keeps the speed of its first run.
void TestWorkRoutines::circulationStoppedFromItsBox()
{
    TestSupport::WriteRootFile(MS1 + "auto_circulation.steps", "start_circulation cw\nwait 600\n");
    // A full tank changes the text of the circulation box but does not keep the run from starting.
    // It is set back at the end for the tests after this one.
    printer->station1.SetWasteTank(0);
    work->StartAutoCirculationThread(HIGH);
    MessageBox* box = work->AutoCirculationBox();
    QCOMPARE(box->informativeText(), QString("\n\nWaste Tank is FULL.Please empty it."));
    QTRY_VERIFY(log->Has("action 'wait 600'\n"));
    // The start asked for HIGH, yet LOW is expected, because an earlier test made the first run
    // with LOW. This check thus depends on the order of the slots.
    QTRY_COMPARE(printer->inkSlots1.ChannelState(1).speed, int(LOW));
    box->button(QMessageBox::Cancel)->click();
    // The box stays up with a new text while the run winds down; it does not close at the click.
    QCOMPARE(box->informativeText(), QString("Quit in progress."));
    QTRY_COMPARE(work->GetPrinterState(), PRINTER_IDLE);
    QVERIFY(log->Has("Auto circulation was canceled."));
    QTRY_COMPARE(printer->inkSlots1.ChannelState(1).speed, 0);
    printer->station1.SetWasteTank(1);
}

// Cyan is read on channel 0 of the first slot board and Black on channel 0 of the second. The
// platform and the auxiliary outputs are shared: they switch with the first ink, stay while one
// still circulates and go back after the last. Switching on an ink that already runs changes
// neither its speed nor the list.
void TestWorkRoutines::manualCirculationOfSingleInks()
{
    work->SetCirculateState("Cyan", true, MEDIUM);
    work->SetCirculateState("Cyan", true, HIGH); // already on
    work->SetCirculateState("Black", true, MEDIUM);
    QCOMPARE(work->CirculatingInks(), (QStringList{"Cyan", "Black"}));
    QTRY_COMPARE(printer->inkSlots0.ChannelState(0).speed, int(MEDIUM));
    QTRY_COMPARE(printer->inkSlots1.ChannelState(0).speed, int(MEDIUM));
    QTRY_VERIFY(printer->inkSlots0.AuxOutput(0) && printer->inkSlots1.AuxOutput(2));
    QTRY_COMPARE(printer->station1.Snapshot().platform, Platform::Down);

    work->SetCirculateState("Cyan", false, MEDIUM);
    QTRY_COMPARE(printer->inkSlots0.ChannelState(0).speed, 0);
    QVERIFY(printer->inkSlots0.AuxOutput(0));
    work->SetCirculateState("Black", false, MEDIUM);
    QTRY_VERIFY(!printer->inkSlots0.AuxOutput(0));
    QTRY_COMPARE(printer->station1.Snapshot().platform, Platform::Up);
    QVERIFY(work->CirculatingInks().isEmpty());
    QCOMPARE(work->GetPrinterState(), PRINTER_IDLE);
}

// Relies on no calibration having succeeded so far; the test that writes the calibration files is
// declared further down.
void TestWorkRoutines::waveformsNeedACalibration()
{
    QString text;
    AnswerNext<MessageBox>([&](MessageBox* box) {
        text = box->windowTitle() + "|" + box->informativeText();
        box->button(QMessageBox::Ok)->click();
    });
    work->MenuActionEvent(GENERATE_WAVEFORM, 0, 0, 0);
    QCOMPARE(text, QString("Error|No calibration files found!\n\n"
                           "Please do head voltage calibration first."));
    QVERIFY(PrinterLog().contains("No calibration files found!"));
    QVERIFY(QDir(SysRoot::Path("/usr/local/bin/waveform/3")).isEmpty());
}

void TestWorkRoutines::failedRecalibrationShowsItsBox()
{
    // One board that does not answer is enough to make the calibration fail. It answers again
    // right after the call, before the checks can return early.
    SimHeadDriveBoard* silent = printer->heads[0].get();
    printer->bus.Call([silent] { silent->SetSilent(true); });
    QString waiting;
    QString failure;
    // The waiting box is read but not clicked, as it ends with the calibration. Its callback
    // registers the next one, so the failure box is caught while the first is still open.
    AnswerNext<MessageBox>([&](MessageBox* box) {
        waiting = box->windowTitle();
        // The thread's box comes over the waiting box, from the main thread.
        AnswerNext<MessageBox>([&](MessageBox* failed) {
            failure = failed->windowTitle() + "|" + failed->informativeText();
            failed->button(QMessageBox::Ok)->click();
        });
    });
    work->StartCalibrateThread(true);
    printer->bus.Call([silent] { silent->SetSilent(false); });
    QCOMPARE(waiting, QString("Calibration"));
    QCOMPARE(failure, QString("Calibration Failed|Failed to calibrate head drive board voltage!"));
    QVERIFY(!QFileInfo::exists(SysRoot::Path("/usr/local/bin/calibration")));
    // A failed calibration leaves the amplifier off. The next test begins with CycleAmp, which has
    // to bring it back on.
    QVERIFY(!work->GetCarriage()->IsAmpStarted());
    QCOMPARE(work->GetPrinterState(), PRINTER_IDLE);
}

void TestWorkRoutines::amplifierCycleAndCalibration()
{
    work->CycleAmp();
    QVERIFY(work->GetCarriage()->IsAmpStarted());
    QCOMPARE(work->GetPrinterState(), PRINTER_IDLE);
    QVERIFY(!work->Busy().IsBusy());
    printer->CoupleHeadVoltages();
    Clock::SetScale(0.2); // board replies in 200 ms, clear of a loaded machine
    work->MenuActionEvent(CALIBRATE_HEAD_VOLTAGE, 0, 0, 0);
    // Back to the scale of the other tests as soon as the blocking call is over, so that the
    // checks below cannot return before it.
    Clock::SetScale(0.01);
    QVERIFY(log->Has("Calibrating head voltages..."));
    QVERIFY(!PrinterLog().contains("Head voltages out of tolerance"));
    for (const char* head : {"White1", "White2", "Cyan", "Magenta", "Yellow", "Black"}) {
        const QByteArray table =
            TestSupport::ReadRootFile(QString("/usr/local/bin/calibration/") + head);
        // Each head gets a table of 17 lines from key 10 to key 810, and a waveform file is
        // written in the same run without a separate request.
        QCOMPARE(table.count('\n'), 17);
        QVERIFY2(table.startsWith("10=0.3") && table.endsWith("\n810=30.3685\n"), table);
        QVERIFY(QFileInfo::exists(SysRoot::Path(QString("/usr/local/bin/waveform/3/") + head)));
    }
    QVERIFY(work->GetCarriage()->IsAmpStarted());
    QCOMPARE(work->GetPrinterState(), PRINTER_IDLE);
    QVERIFY(!work->Busy().IsBusy());
}

namespace {

// Hands a control request to the controller in a direct call, so its effect can be checked on
// return. The event is not posted to Qt's queue, which is why it is owned and freed here.
void Request(Work& work, int request)
{
    const std::unique_ptr<QEvent> event(
        new PrinterControlEvent(new ControlEventInfo(request, -1, -1, -1)));
    work.ActionEvent(event.get());
}

} // namespace

// Ends the program, so it runs last. A circulation waits for the answer to a platform
// that did not lower, and nobody answers: a power-off is refused while it runs; an update
// stops it, parks the machine and ends the program.
void TestWorkRoutines::updateEndsACirculationHeldForThePlatform()
{
    QList<int> exits;
    // Puts a recorder in place of ending the process, so the test can check the exit code and go
    // on. The list has to outlive the calls of this action.
    CleanUpThread::SetExitAction([&exits](int code) { exits << code; });
    TestSupport::WriteRootFile(MS1 + "auto_circulation.steps",
                               "start_circulation cw\nms_home\nwait 600\n");
    // The table starts away from its parked place, so its position at the end proves that the
    // update moved it.
    printer->machine.SetPosition(SimMachine::TABLE, 5.0);
    WireStationSensors(true);
    printer->station1.SetStuck(true);
    // Were the wait never given up, the answer frees it, so that the program can end.
    const auto answered = qScopeGuard([this] {
        MStation::Instance()->RetryPlatformQuit();
        printer->station1.SetStuck(false);
        WireStationSensors(false);
    });
    work->StartAutoCirculationThread(LOW);
    QTRY_VERIFY(central->controlRequests.contains(CTRL_PLATFORM_FAIL));
    QTRY_COMPARE(printer->inkSlots0.ChannelState(0).speed, int(LOW));

    Request(*work, CTRL_POWER_DOWN);
    QCOMPARE(work->GetPrinterState(), PRINTER_AUTO_CIRCULATING);
    QVERIFY(work->IsAutoCirculating());

    // Registered before the update request, whose countdown box is confirmed here with OK.
    AnswerNext<TimerBox>([](TimerBox* box) { box->button(QMessageBox::Ok)->click(); });
    Request(*work, CTRL_UPDATE);
    QTRY_VERIFY(exits.contains(EXIT_UPDATE));
    QVERIFY(!work->IsAutoCirculating());
    QVERIFY(log->Has("Auto circulation was canceled."));
    QCOMPARE(printer->inkSlots0.ChannelState(0).speed, 0);
    // Parked means the table at 23.5 and the carriage at its home position. Both are compared with
    // a tolerance of 0.001, as the positions are floating point numbers.
    QVERIFY(qAbs(printer->machine.Position(SimMachine::TABLE) - 23.5) < 0.001);
    QVERIFY(qAbs(printer->machine.Position(SimMachine::CARRIAGE) -
                 AppSettings::Config().CALIBRATION_HOME_POS) < 0.001);
}

QTEST_MAIN(TestWorkRoutines)
#include "tst_workroutines.moc"
