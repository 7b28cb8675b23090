/*
 * Drives one controller, built in initTestCase and shared by the tests, through its printer states
 * and checks which timers run and which requests reach the central. Before each test init()
 * restores the kept settings, then sets the idle state, then clears the recorder; in this order
 * the timers start with the kept periods and the requests of the way back to idle are not counted.
 * The tables for state changes and memory call the plain rule functions without the controller.
 * Timers run on the scaled clock, so their effects are awaited with QTRY macros.
 */
#include "controller/memorycheck.h"
#include "controller/work.h"
#include "controller/workstaterules.h"
#include "core/appsettings.h"
#include "core/menuaction.h"
#include "keptsettings.h"
#include "platform/clock.h"
#include "recordingcentral.h"
#include "syslogcapture.h"
#include "testsupport.h"
#include "widgets/messagebox.h"

#include <QtTest>
#include <memory>

// Own types need a metatype to be columns of test data, and the macro has to stand outside a
// namespace.
Q_DECLARE_METATYPE(PRINTER_STATE)
Q_DECLARE_METATYPE(Work::WorkTimer)

namespace {

using Timers = QList<Work::WorkTimer>;

} // namespace

// The state machine and the timers of a controller in non-hardware mode (no CAN
// interface, no carriage), on a clock running 100 times faster.
class TestWorkState : public QObject
{
    Q_OBJECT

private:
    TestSupport::IdleGadget gadget; // Work starts the job receivers
    // Declared before the controller, which is given a pointer to it: members are destroyed in
    // reverse order, so the controller goes first even if cleanupTestCase has not run.
    std::unique_ptr<RecordingCentral> central;
    std::unique_ptr<Work> work;
    KeptSettings settings;

    // Walks the timers by number, so the result follows the order of the enum and the expected
    // lists have to name them in that order: idle, standby, then the head-clean timers.
    Timers Running() const
    {
        Timers running;
        for (int t = 0; t < Work::TIMER_COUNT; ++t)
            if (work->IsTimerRunning(Work::WorkTimer(t)))
                running << Work::WorkTimer(t);
        return running;
    }

private slots:
    void initTestCase()
    {
        Clock::SetScale(0.01);
        Jobs::SetNetworkPort(0);
        TestSupport::InstallShippedFile("HeadsConfiguration.xml");
        APP_SETTINGS_CONFIG& config = AppSettings::Config();
        // With the clock scaled by 0.01, 3600 s last 36 s and 8 hours 288 s, far longer than the 5
        // s a QTRY macro waits by default, so these timers do not fire in the middle of a check.
        config.STANDBY_TIMER_SECS = 3600;
        config.CMYK_AUTO_HEAD_CLEAN = 8;
        config.WHITE_AUTO_HEAD_CLEAN = 8;
        config.AUTO_CIRCULATION[0].period = config.AUTO_CIRCULATION[1].period = 3600;
        settings.Keep();
        central = std::make_unique<RecordingCentral>();
        work = std::make_unique<Work>(central.get());
        QTRY_COMPARE(work->GetPrinterState(), PRINTER_IDLE);
    }

    void init()
    {
        settings.Restore();
        // When the last test ended idle this is a change from idle to idle, which by the rules
        // below touches no timer; a test that alters timers while idle has to put them back
        // itself.
        work->SetPrinterState(PRINTER_IDLE);
        central->Clear();
    }

    void cleanupTestCase()
    {
        work.reset();
        central.reset();
    }

    // The rules by state kind: idle, standby, working (every other state).
    void stateChangeRules_data()
    {
        QTest::addColumn<PRINTER_STATE>("from");
        QTest::addColumn<PRINTER_STATE>("to");
        QTest::addColumn<QString>("actions"); // I start idle, R reset standby, C clean check,
                                              // S stop idle and standby, H stop cap head
        QTest::newRow("powerup to idle") << PRINTER_POWERUP << PRINTER_IDLE << "IRC";
        QTest::newRow("printing to idle") << PRINTER_PRINTING << PRINTER_IDLE << "IRC";
        // The idle timer has gone on through standby, so the countdown to standby is the one thing
        // to start.
        QTest::newRow("standby to idle") << PRINTER_STANDBY << PRINTER_IDLE << "R";
        QTest::newRow("idle to standby") << PRINTER_IDLE << PRINTER_STANDBY << "";
        QTest::newRow("idle to printing") << PRINTER_IDLE << PRINTER_PRINTING << "SH";
        QTest::newRow("cleaning to printing") << PRINTER_CLEANING << PRINTER_PRINTING << "SH";
        QTest::newRow("standby to cleaning") << PRINTER_STANDBY << PRINTER_CLEANING << "H";
        QTest::newRow("printing to standby") << PRINTER_PRINTING << PRINTER_STANDBY << "";
        QTest::newRow("idle again") << PRINTER_IDLE << PRINTER_IDLE << "";
        QTest::newRow("standby again") << PRINTER_STANDBY << PRINTER_STANDBY << "";
        // Setting a working state again is not without effect: the cap head is stopped once more,
        // while idle and standby do nothing when repeated.
        QTest::newRow("printing again") << PRINTER_PRINTING << PRINTER_PRINTING << "H";
    }
    void stateChangeRules()
    {
        QFETCH(PRINTER_STATE, from);
        QFETCH(PRINTER_STATE, to);
        QFETCH(QString, actions);
        const StateChangeActions rules = StateChangeRules(from, to);
        QString got;
        // The letters are added in the fixed order I, R, C, S, H, so the expected texts must keep
        // it: SH matches, HS would not.
        for (const auto& [set, letter] :
             {std::pair{rules.startIdleTimer, 'I'}, std::pair{rules.resetStandby, 'R'},
              std::pair{rules.scheduleCleanCheck, 'C'}, std::pair{rules.stopIdleAndStandby, 'S'},
              std::pair{rules.stopCapHead, 'H'}})
            if (set)
                got += QLatin1Char(letter);
        QCOMPARE(got, actions);
    }

    // Power-up ended: idle and standby run, one head-clean timer for equal periods.
    void timersOfTheIdlePrinter()
    {
        QCOMPARE(Running(),
                 Timers({Work::TIMER_IDLE, Work::TIMER_STANDBY, Work::TIMER_CMYK_CLEAN}));
    }

    void workingStopsIdleAndStandbyAndIdleStartsThemAgain()
    {
        work->SetPrinterState(PRINTER_CLEANING);
        QCOMPARE(Running(), Timers({Work::TIMER_CMYK_CLEAN}));
        QCOMPARE(work->GetPrinterState(), PRINTER_CLEANING);
        work->SetPrinterState(PRINTER_IDLE);
        QCOMPARE(Running(),
                 Timers({Work::TIMER_IDLE, Work::TIMER_STANDBY, Work::TIMER_CMYK_CLEAN}));
    }

    // The idle timer keeps running through standby; the standby timer stops there.
    void standbyTimerEntersStandbyAndTouchLeavesIt()
    {
        // One second is 10 ms on the scaled clock. A timer already running keeps its interval, so
        // ResetStandby has to start the countdown again with the new period.
        AppSettings::Config().STANDBY_TIMER_SECS = 1;
        work->ResetStandby();
        QTRY_COMPARE(work->GetPrinterState(), PRINTER_STANDBY);
        QCOMPARE(Running(), Timers({Work::TIMER_IDLE, Work::TIMER_CMYK_CLEAN}));
        // Long again before the touch, or the countdown it restarts could run out before the
        // timers are compared.
        AppSettings::Config().STANDBY_TIMER_SECS = 3600;
        work->ActiveTouch();
        QCOMPARE(work->GetPrinterState(), PRINTER_IDLE);
        QCOMPARE(Running(),
                 Timers({Work::TIMER_IDLE, Work::TIMER_STANDBY, Work::TIMER_CMYK_CLEAN}));
    }

    // A touch while idle starts the countdown again, with the period set now (0: standby
    // as soon as the event loop is idle); while working it starts none.
    void touchWhileIdleRestartsTheStandbyCountdown()
    {
        APP_SETTINGS_CONFIG& config = AppSettings::Config();
        work->SetPrinterState(PRINTER_CLEANING);
        config.STANDBY_TIMER_SECS = 0;
        work->ActiveTouch();
        QCOMPARE(Running(), Timers({Work::TIMER_CMYK_CLEAN}));
        config.STANDBY_TIMER_SECS = 3600;
        // This countdown needs 36 s of real time, so reaching standby within the 5 s of
        // QTRY_COMPARE shows that the touch replaced it by one with the period 0.
        work->SetPrinterState(PRINTER_IDLE); // counts 3600 s down
        config.STANDBY_TIMER_SECS = 0;
        work->ActiveTouch();
        QTRY_COMPARE(work->GetPrinterState(), PRINTER_STANDBY);
    }

    // Periods of hours on the scaled clock; 0 or less is off, never a zero-interval timer.
    void headCleanTimers_data()
    {
        QTest::addColumn<double>("cmyk");
        QTest::addColumn<double>("white");
        QTest::addColumn<Timers>("running");
        QTest::newRow("equal") << 2.0 << 2.0 << Timers({Work::TIMER_CMYK_CLEAN});
        QTest::newRow("different")
            << 2.0 << 3.0 << Timers({Work::TIMER_CMYK_CLEAN, Work::TIMER_WHITE_CLEAN});
        // White shares the CMYK timer when the periods are equal; with the colour period off it
        // needs its own.
        QTest::newRow("colour off") << 0.0 << 3.0 << Timers({Work::TIMER_WHITE_CLEAN});
        QTest::newRow("both off") << 0.0 << 0.0 << Timers();
        QTest::newRow("negative") << -1.0 << -1.0 << Timers();
    }
    void headCleanTimers()
    {
        QFETCH(double, cmyk);
        QFETCH(double, white);
        QFETCH(Timers, running);
        AppSettings::Config().CMYK_AUTO_HEAD_CLEAN = cmyk;
        AppSettings::Config().WHITE_AUTO_HEAD_CLEAN = white;
        work->StartHeadCleanTimers();
        Timers cleans;
        for (Work::WorkTimer t : {Work::TIMER_CMYK_CLEAN, Work::TIMER_WHITE_CLEAN})
            if (work->IsTimerRunning(t))
                cleans << t;
        QCOMPARE(cleans, running);
        QTest::qWait(20); // a zero-interval timer would fire here
        // init() restores the settings but does not restart the head-clean timers, so without
        // these two lines the periods of this row would stay in force for later tests.
        settings.Restore();
        work->StartHeadCleanTimers();
    }

    // A circulation period of 0 leaves an idle tick for the memory and disk checks.
    void idleTickWithoutCirculation()
    {
        AppSettings::Config().AUTO_CIRCULATION[0].period = 0;
        AppSettings::Config().AUTO_CIRCULATION[1].period = 0;
        // The way through a working state stops the idle timer and starts it with the new periods;
        // setting idle while idle would leave the old one running.
        work->SetPrinterState(PRINTER_PRINTING);
        work->SetPrinterState(PRINTER_IDLE);
        QVERIFY(work->IsTimerRunning(Work::TIMER_IDLE));
    }

    // Timer-driven circulation waits while another operation holds the idle state.
    void idleCirculationWaitsWhileBusy_data()
    {
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QString>("line");
        QTest::newRow("free") << false << "Auto Circulation Dialog show() called\n";
        QTest::newRow("busy") << true << "AutoCirculationTimer: Printer State=1, CarriageRelease=0";
    }
    void idleCirculationWaitsWhileBusy()
    {
        QFETCH(bool, busy);
        QFETCH(QString, line);
        TestSupport::SysLogCapture syslog;
        // Held until the test returns, so the busy state covers the whole wait for the log line.
        // It is taken before the idle timer starts, or a tick could begin the circulation first.
        std::unique_ptr<WorkBusy::Scope> held;
        if (busy)
            held = std::make_unique<WorkBusy::Scope>(work->Busy());
        AppSettings::Config().AUTO_CIRCULATION[0].period = 1;
        AppSettings::Config().AUTO_CIRCULATION[1].period = 1;
        work->SetPrinterState(PRINTER_PRINTING);
        work->SetPrinterState(PRINTER_IDLE);
        QTRY_VERIFY(syslog.Has(line));
        if (busy)
            return;
        // A state set while the circulation runs outlives its end.
        work->SetPrinterState(PRINTER_PRINTING);
        QTRY_VERIFY(syslog.Has("AutoCirculationThreadDone called\n"));
        QCOMPARE(int(work->GetPrinterState()), int(PRINTER_PRINTING));
    }

    // The splash's timer closes the splash and no other box.
    void splashClosesOnlyItself()
    {
        work->PowerUpSplashShow();
        MessageBox other(central.get());
        other.setWindowTitle("Other");
        other.open();
        // A function and not a number, since QTRY_COMPARE evaluates its expression again on each
        // try. Hidden boxes are left out because a closed box may still be a child of the central.
        auto splashes = [this] {
            int count = 0;
            for (MessageBox* box : central->findChildren<MessageBox*>())
                count += box->text() == "TovArn" && box->isVisible();
            return count;
        };
        QCOMPARE(splashes(), 1);
        QTRY_COMPARE(splashes(), 0);
        QVERIFY(other.isVisible());
    }

    void lidOpened_data()
    {
        QTest::addColumn<PRINTER_STATE>("state");
        QTest::addColumn<QList<int>>("jobRequests");
        QTest::addColumn<PRINTER_STATE>("after");
        QTest::newRow("idle") << PRINTER_IDLE << QList<int>() << PRINTER_IDLE;
        // The lid asks for the print to be cancelled and leaves the state alone, so printing is
        // still expected afterwards.
        QTest::newRow("printing") << PRINTER_PRINTING << QList<int>({JOB_REQ_CANCEL_PRINT})
                                  << PRINTER_PRINTING;
        QTest::newRow("preparing")
            << PRINTER_PREPARING << QList<int>({JOB_REQ_CANCEL_PRINT}) << PRINTER_PREPARING;
        QTest::newRow("standby") << PRINTER_STANDBY << QList<int>() << PRINTER_IDLE;
    }
    void lidOpened()
    {
        QFETCH(PRINTER_STATE, state);
        QFETCH(QList<int>, jobRequests);
        QFETCH(PRINTER_STATE, after);
        work->SetPrinterState(state);
        work->LidStateChange(true);
        // The action arrives through the event loop; the size is settled before first() is called,
        // which needs a list that is not empty.
        QTRY_COMPARE(central->controlActions.size(), 1);
        QCOMPARE(central->controlActions.first(),
                 qMakePair(int(CTRL_MENU_ACTION), int(ACTION_CMD_LID_OPEN)));
        QTRY_COMPARE(central->jobRequests, jobRequests);
        QCOMPARE(work->GetPrinterState(), after);
        work->LidStateChange(false);
    }

    void exhaustFan_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<PRINTER_STATE>("state");
        QTest::addColumn<bool>("on");
        QTest::newRow("always, idle") << 0 << PRINTER_IDLE << true;
        QTest::newRow("printing only, idle") << 1 << PRINTER_IDLE << false;
        QTest::newRow("printing only, printing") << 1 << PRINTER_PRINTING << true;
        QTest::newRow("unknown mode, printing") << 2 << PRINTER_PRINTING << false;
    }
    void exhaustFan()
    {
        QFETCH(int, mode);
        QFETCH(PRINTER_STATE, state);
        QFETCH(bool, on);
        AppSettings::Config().EXHAUST_FAN_MODE = mode;
        work->SetPrinterState(state);
        QCOMPARE(work->ShouldExhaustFanBeOn(), on);
    }

    void auxOutputsByController()
    {
        APP_SETTINGS_CONFIG& config = AppSettings::Config();
        config.INK_SLOT_CONTROLLER[0] = {};
        config.INK_SLOT_CONTROLLER[1] = {};
        config.INK_SLOT_CONTROLLER[0].aux1Output = true;
        config.INK_SLOT_CONTROLLER[1].aux2Output = true;
        // The arguments are controller and output: controller 0 has output 1 on, and its output 2
        // is off although the other controller's is on.
        QVERIFY(Work::ShouldAuxOutputBeOn(0, 1));
        QVERIFY(!Work::ShouldAuxOutputBeOn(0, 2));
        QVERIFY(Work::ShouldAuxOutputBeOn(1, 2));
        QVERIFY(Work::ShouldAuxOutputBeOn(7, 2)); // any other controller is the second
        QVERIFY(!Work::ShouldAuxOutputBeOn(0, 3));
    }

    // The program's own size against the total: unknown figures never restart it.
    void memoryCheck_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QByteArray>("meminfo");
        QTest::addColumn<double>("percent");
        QTest::addColumn<bool>("restart");
        // 512000 kB are 500 MiB, so 53248 kB (52 MiB) give 100 x 53248 / 512000 = 10.4 %.
        const QByteArray total = "MemTotal:         512000 kB\nMemFree: 1000 kB\n";
        QTest::newRow("52 MiB of 500")
            << QByteArray("Name:\tprinter\nVmSize:\t   53248 kB\n") << total << 10.4 << false;
        // 496640 / 512000 is exactly 0.97, and the limit itself already asks for a restart.
        QTest::newRow("at 97 %") << QByteArray("VmSize: 496640 kB\n") << total << 97.0 << true;
        QTest::newRow("above") << QByteArray("VmSize: 600000 kB\n") << total << 117.1875 << true;
        // An unknown figure gives -1, which lies below the limit, so a missing total, a total of 0
        // or a size without digits does not restart the printer.
        QTest::newRow("no total") << QByteArray("VmSize: 600000 kB\n") << QByteArray() << -1.0
                                  << false;
        QTest::newRow("total 0") << QByteArray("VmSize: 600000 kB\n")
                                 << QByteArray("MemTotal: 0 kB\n") << -1.0 << false;
        QTest::newRow("no size") << QByteArray("Name: x\n") << total << -1.0 << false;
        QTest::newRow("garbled") << QByteArray("VmSize: lots\n") << total << -1.0 << false;
    }
    void memoryCheck()
    {
        QFETCH(QByteArray, status);
        QFETCH(QByteArray, meminfo);
        QFETCH(double, percent);
        QFETCH(bool, restart);
        const double got =
            MemoryCheck::Percent(MemoryCheck::VirtualSizeKb(status), MemoryCheck::TotalKb(meminfo));
        QCOMPARE(got, percent);
        QCOMPARE(MemoryCheck::NeedsRestart(got), restart);
    }

    // The idle tick asks for a restart when the program has grown past the total.
    void idleTickAsksForARestartWhenMemoryIsShort()
    {
        // With a total of 1 kB the size of this program is far above 97 %. ReadTotalMemory has to
        // be called because the tick works with the total read last.
        TestSupport::WriteRootFile("/proc/meminfo", "MemTotal: 1 kB\n");
        work->ReadTotalMemory();
        AppSettings::Config().AUTO_CIRCULATION[0].period = 1;
        AppSettings::Config().AUTO_CIRCULATION[1].period = 1;
        work->SetPrinterState(PRINTER_PRINTING);
        work->SetPrinterState(PRINTER_IDLE);
        QTRY_VERIFY(central->controlActions.contains(qMakePair(int(CTRL_RESTART_PRINTER), -1)));
        QFile::remove(TestSupport::Root() + "/proc/meminfo");
        // The file is gone, so the total is unknown again and later ticks ask for no restart.
        work->ReadTotalMemory();
        // A restart request posted by a later tick is delivered, not left to leak at exit.
        QCoreApplication::sendPostedEvents();
    }
};

QTEST_MAIN(TestWorkState)
#include "tst_workstate.moc"
