/*
 * Drives three service threads against simulated boards and judges them by what they leave behind:
 * the frames on the bus, the state of the simulated machine and the captured log. One rig lives
 * through the whole run, so init() brings machine, boards, bus log and log capture back to a known
 * start before each test or data row. A test then sets its obstacle, starts the thread and calls
 * Finish() before it reads any result. Helpers turn raw frames into lists of whole numbers that
 * can be compared exactly.
 */
#include "devices/canid.h"
#include "operations/autotableheightthread.h"
#include "operations/exercisemotionthread.h"
#include "operations/wipenozzlethread.h"
#include "platform/clock.h"
#include "printrig.h"
#include "recordingcentral.h"
#include "sim/simmotionboard.h"
#include "syslogcapture.h"

#include <QtEndian>
#include <QtTest>
#include <numeric>

namespace {

using Station = SimMaintenanceStation;

// Reads four bytes from `at` on, so `at` may be 4 at most in an eight-byte payload; the callers
// use 0 and 4.
qint32 Little32(const SimFrame& frame, int at)
{
    return qFromLittleEndian<qint32>(frame.frame.data + at);
}

} // namespace

// The wipe, the motion exercise and the table height search on the simulated printer.
class TestServiceRoutines : public QObject
{
    Q_OBJECT

private:
    // Shared by the tests and never rebuilt; whatever a test changes here must be put back in
    // init().
    PrintRig rig;
    RecordingCentral central;
    // Lives from the end of init() to the start of cleanup(), so it holds only the lines of the
    // running test.
    std::unique_ptr<TestSupport::SysLogCapture> log;

    SimMachine& Machine() { return rig.printer.machine; }

    std::vector<SimFrame> Sent(int device, int message)
    {
        return Sent(rig.printer.bus.Log(), device, message);
    }

    // The program's frames of one message to an axis in `log`.
    static std::vector<SimFrame> Sent(const std::vector<SimFrame>& log, int device, int message)
    {
        std::vector<SimFrame> sent;
        for (const SimFrame& frame : log) {
            // The boards' own frames are in the same log, hence the check of the source. The
            // device number is compared together with the group, since a number alone does not
            // tell which kind of board is meant.
            if (frame.source == SimFrame::Source::Client &&
                CanId::Group(frame.Id()) == CanId::GROUP_MOTION &&
                CanId::Device(frame.Id()) == device && CanId::Message(frame.Id()) == message)
                sent.push_back(frame);
        }
        return sent;
    }

    // Destinations the program sent to an axis, in hundredths of an inch.
    QList<int> Destinations(int device) { return Destinations(rig.printer.bus.Log(), device); }

    // Works on a log passed in, so that a WaitFor() condition can use it on the log it is given.
    static QList<int> Destinations(const std::vector<SimFrame>& log, int device)
    {
        QList<int> moves;
        for (const SimFrame& frame : Sent(log, device, Motion::MSG_SET_DESTINATION)) {
            double inches = 0;
            // The top bit of the word is masked off before the conversion, so it cannot distort
            // the position. Rounding to hundredths then hides the loss from whole counts: a move
            // to 7 inches is listed as 700.
            Motion::CountsToInches(device, Little32(frame, 0) & 0x7FFFFFFF, &inches);
            moves.append(qRound(inches * 100));
        }
        return moves;
    }

    // Back-down runs: Z down frames with a step count.
    QList<int> BackDownSteps() { return BackDownSteps(rig.printer.bus.Log()); }

    static QList<int> BackDownSteps(const std::vector<SimFrame>& log)
    {
        QList<int> steps;
        for (const SimFrame& frame : Sent(log, SimPrinter::TABLE_DEVICE, Motion::MSG_Z_AXIS)) {
            // The second word holds the step count; frames with none there are left out, so the
            // sum of this list is the distance ordered down.
            if (CanId::Parameter(frame.Id()) == 0 && Little32(frame, 4) > 0)
                steps.append(Little32(frame, 4));
        }
        return steps;
    }

    // The thread may have sent more moves by the time the log is looked at, hence "at least". A
    // failed check leaves only this helper: the test is marked as failed but still goes on to stop
    // its thread.
    void WaitForDestinations(int device, int count)
    {
        QVERIFY(rig.printer.bus.WaitFor(
            [&](const std::vector<SimFrame>& log) {
                return Destinations(log, device).size() >= count;
            },
            10000));
    }

    // Waits for the thread, then until the board has taken every frame it sent: a
    // request on the same bus is answered after them.
    void Finish(QThread& thread)
    {
        // QThread::wait() also succeeds on a thread that was never started, so start() has to come
        // first.
        QVERIFY(thread.wait(30000));
        rig.carriageMotion->IsHomed();
    }

    Station::State StationState() { return rig.printer.station1.Snapshot(); }

    static int Sum(const QList<int>& values)
    {
        return std::accumulate(values.begin(), values.end(), 0);
    }

    // Keeps the settings record of one test.
    struct AppSettingsOverride
    {
        // Copied at construction, so the object must be declared before the test changes a
        // setting. The destructor puts the record back on every return, also that of a failed
        // check.
        const APP_SETTINGS_CONFIG saved = AppSettings::Config();
        ~AppSettingsOverride() { AppSettings::Config() = saved; }
    };

    // A laser level the beam never reaches, and back-down steps of `steps`.
    static void UseNeverClearLaser(int steps)
    {
        APP_SETTINGS_CONFIG& c = AppSettings::Config();
        // One above the level of a clear beam, so no reading reaches it. Both zones get the same
        // step, which makes the back-down independent of how far the table rose.
        c.LASER_THRESHOLD = SimMachine::LASER_CLEAR_LEVEL + 1;
        c.TABLE_AUTO_HEIGHT.highZoneBackdownSteps = c.TABLE_AUTO_HEIGHT.lowZoneBackdownSteps =
            steps;
    }

    // The search's normal end: laser off, the table sent back to its load position, the
    // end logged and no communication error.
    void VerifyEndedAsAfterSuccess()
    {
        // Meant for searches that got as far as moving the table: last() needs at least one
        // destination in the list.
        QVERIFY(!Machine().LaserOn());
        QCOMPARE(Destinations(SimPrinter::TABLE_DEVICE).last(),
                 qRound(PrintRig::LOAD_POSITION * 100));
        QVERIFY(log->Lines().filter("Auto table height (").last().endsWith(" end"));
        QVERIFY(!log->Has("Auto table height failed due to communcation error"));
    }

private slots:
    void initTestCase()
    {
        // The program's waits shrink to a twentieth, so 10 s take 0.5 s. The time limits of QtTest
        // and QThread::wait() stay in real time.
        Clock::SetScale(0.05);
        MStation::Instance()->SetCarriage([this] { return rig.carriage->IsCarriageAtHome(); });
        APP_SETTINGS_CONFIG& c = AppSettings::Config();
        c.CARRIAGE_WIPE_HEAD_SPEED = 15;
        c.TABLE_PRINT_SPEED = 40;
        c.TABLE_PRINT_ACCELERATION = 400;
        c.ZAXIS_MOTOR_RUN_FREQUENCY = {10000, 10000}; // 100 steps a board tick
        c.LASER_THRESHOLD = 100;
        // As the expectations below show: a zone threshold of 1000 steps, back-downs of 300 above
        // and 100 up to it, then the start heights in inches for types 0 to 3.
        c.TABLE_AUTO_HEIGHT = {1000, 300, 100, 8.0, 9.0, 10.0, 7.0};
    }

    void init()
    {
        // The early-end test can leave the table silent and the wipe test can leave the carriage
        // hanging or the encoder frozen; either would spoil the next test.
        rig.printer.bus.Call([this] {
            rig.printer.table.SetSilent(false);
            rig.printer.carriage.SetMovesHang(false);
        });
        rig.printer.fpga.SetEncoderFrozen(false);
        Machine().SetObstructed(false);
        Machine().SetRidgeHeight(SimMachine::NO_RIDGE);
        Machine().SetTableHeight(0);
        Machine().SetPosition(SimMachine::CARRIAGE, PrintRig::HOME);
        Machine().SetPosition(SimMachine::TABLE, PrintRig::LOAD_POSITION);
        rig.printer.station1.SetPlatform(Station::Platform::Up);
        rig.carriageMotion->IsHomed(); // frames of the last test have reached the bus
        // Cleared only after the request above has been answered, otherwise late frames of the
        // last test would show up in first() and in the exact lists.
        rig.printer.bus.ClearLog();
        log.reset(new TestSupport::SysLogCapture);
    }

    void cleanup()
    {
        log.reset();
        // Runs after each data row too, so a bus rule broken by a routine fails the test even if
        // its own checks passed.
        QVERIFY2(rig.printer.bus.Violations().isEmpty(),
                 qPrintable(rig.printer.bus.Violations().join("; ")));
    }

    // In the ridge row the first 300 steps down from 5000 leave 4700, still above the ridge at
    // 4650; the further step is one of 100 and ends at 4600.
    void tableHeight_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("garment");
        QTest::addColumn<int>("ridge");
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("start"); // hundredths of an inch
        const int none = SimMachine::NO_RIDGE;
        // A rise above the zone threshold backs down 300 steps, one at or below it 100.
        QTest::newRow("upper, high zone") << 0 << 5000 << none << false << 0 << 4700 << 800;
        QTest::newRow("middle, rise at the threshold")
            << 1 << 1000 << none << false << 0 << 900 << 900;
        // The table rises 100 steps a tick, so a garment at 1050 is met at 1100. That is above the
        // threshold, and 300 steps down leave 800.
        QTest::newRow("lower, rise above the threshold")
            << 2 << 1050 << none << false << 0 << 800 << 1000;
        QTest::newRow("unknown type at 10.5 in") << 7 << 5000 << none << false << 0 << 4700 << 1050;
        // The travel in runs into the ridge once: one more back-down step.
        QTest::newRow("full, obstruction moving in")
            << 3 << 5000 << 4650 << false << 0 << 4600 << 700;
        // The search fails with the Z axis at 0, yet the move to the start height is still sent
        // and the end is the same as after a success.
        QTest::newRow("blocked beam")
            << 0 << 5000 << none << true << int(ERROR_LASER_MISALIGNED) << 0 << 800;
    }

    void tableHeight()
    {
        QFETCH(int, type);
        QFETCH(int, garment);
        QFETCH(int, ridge);
        QFETCH(bool, blocked);
        QFETCH(int, result);
        QFETCH(int, height);
        QFETCH(int, start);
        Machine().SetGarmentHeight(garment);
        Machine().SetRidgeHeight(ridge);
        Machine().SetObstructed(blocked);
        AutoTableHeightThread search(rig.tableMotion.get(), type);
        search.start();
        Finish(search);
        QCOMPARE(int(search.Failed()), result);
        QCOMPARE(Machine().TableHeight(), height);
        // The first destination is the start height of the type; the last one, checked below, is
        // the load position.
        QCOMPARE(Destinations(SimPrinter::TABLE_DEVICE).first(), start);
        VerifyEndedAsAfterSuccess();
    }

    // A laser that never reads a clear beam: the table backs down no further than it rose
    // (the board reports the rise a tick at most past the garment), then the search ends
    // as misaligned with the laser off and the table at its load position.
    void tableHeightBackDownIsBounded()
    {
        const int garment = 3000;
        const int step = 10;
        // 10000 steps a second and a tick of 10 ms give 100, so the bound is 3000 + 100 + 10 =
        // 3110 steps.
        const int risePerTick =
            AppSettings::Config().ZAXIS_MOTOR_RUN_FREQUENCY.up * SimMotionBoard::TICK_MS / 1000;
        const int bound = garment + risePerTick + step;
        AppSettingsOverride settings;
        UseNeverClearLaser(step);
        Machine().SetGarmentHeight(garment);
        AutoTableHeightThread search(rig.tableMotion.get(), AutoTableHeightThread::UPPER);
        search.start();
        const auto overrun = [bound](const std::vector<SimFrame>& log) {
            return Sum(BackDownSteps(log)) > bound;
        };
        // Ends on either outcome, so a search that keeps backing down is noticed by its frames and
        // not by a time-out.
        QTRY_VERIFY_WITH_TIMEOUT(search.isFinished() || overrun(rig.printer.bus.Log()), 30000);
        // Read once and kept, because the same answer must decide on the Quit() and on the verdict
        // after Finish(). The verdict waits until the thread has ended.
        const bool ranOver = overrun(rig.printer.bus.Log());
        if (ranOver)
            search.Quit();
        Finish(search);
        QVERIFY2(!ranOver, "the table backed down further than it rose");
        QCOMPARE(int(search.Failed()), int(ERROR_LASER_MISALIGNED));
        QCOMPARE(Sent(SimPrinter::TABLE_DEVICE, Motion::MSG_Z_AXIS_STOP).size(), size_t(1));
        VerifyEndedAsAfterSuccess();
    }

    // A Quit during the back-down ends the search as success does: laser off, table back
    // to its load position, no communication error.
    void tableHeightQuitDuringBackDown()
    {
        AppSettingsOverride settings;
        UseNeverClearLaser(10);
        Machine().SetGarmentHeight(3000);
        AutoTableHeightThread search(rig.tableMotion.get(), AutoTableHeightThread::UPPER);
        search.start();
        // The first back-down frame shows that the rise is over. At 10 steps a run about 300 runs
        // lie ahead, so the Quit() arrives well inside the back-down.
        QVERIFY(rig.printer.bus.WaitFor(
            [](const std::vector<SimFrame>& log) { return !BackDownSteps(log).isEmpty(); }, 10000));
        search.Quit();
        Finish(search);
        QCOMPARE(int(search.Failed()), int(ERROR_STOP_BY_USER));
        // Still above 0: the back-down was broken off and not run to its end.
        QVERIFY(Machine().TableHeight() > 0);
        VerifyEndedAsAfterSuccess();
    }

    // An early end stops the Z motor and leaves laser and table alone.
    void tableHeightEarlyEnd_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<int>("result");
        QTest::newRow("board silent") << true << int(ERROR_COMMUNICATION);
        QTest::newRow("quit before start") << false << int(ERROR_STOP_BY_USER);
    }

    void tableHeightEarlyEnd()
    {
        QFETCH(bool, silent);
        QFETCH(int, result);
        rig.printer.bus.Call([&] { rig.printer.table.SetSilent(silent); });
        AutoTableHeightThread search(rig.tableMotion.get(), AutoTableHeightThread::UPPER);
        // A Quit() before start() has to survive the start.
        if (!silent)
            search.Quit();
        search.start();
        Finish(search);
        QCOMPARE(int(search.Failed()), result);
        QVERIFY(log->Has("Auto table height failed due to communcation error"));
        QCOMPARE(Sent(SimPrinter::TABLE_DEVICE, Motion::MSG_Z_AXIS_STOP).size(), size_t(1));
        // A silent board is still sent the laser command once, while an early Quit() ends the
        // search before it: the flag converts to 1 or 0.
        QCOMPARE(Sent(SimPrinter::TABLE_DEVICE, Motion::MSG_LASER_ON).size(), size_t(silent));
        // No move was sent, so the table is not sent to its load position either.
        QVERIFY(Destinations(SimPrinter::TABLE_DEVICE).isEmpty());
    }

    void tableExerciseWalksForwardAndStartsOver()
    {
        ExerciseMotionThread exercise(5.0, 0, rig.tableMotion.get(), &central);
        exercise.start();
        // Six moves cover one full walk from 20 down to 5 inches in steps of 5 and the first two
        // of the next, which proves the wrap. Stop() may come after further moves, hence mid()
        // below.
        WaitForDestinations(SimPrinter::TABLE_DEVICE, 6);
        exercise.Stop();
        Finish(exercise);
        const QList<int> moves = Destinations(SimPrinter::TABLE_DEVICE);
        QCOMPARE(moves.mid(0, 6), QList<int>({2000, 1500, 1000, 500, 2000, 1500}));
        QCOMPARE(moves.last(), qRound(PrintRig::LOAD_POSITION * 100));
    }

    void pausedExerciseStopsAtOnce()
    {
        ExerciseMotionThread exercise(5.0, 0, rig.tableMotion.get(), &central);
        exercise.Pause();
        exercise.start();
        // Must end the pause as well, or Finish() would run into its limit. The only move is then
        // the one to the load position.
        exercise.Stop();
        Finish(exercise);
        QCOMPARE(Destinations(SimPrinter::TABLE_DEVICE),
                 QList<int>({qRound(PrintRig::LOAD_POSITION * 100)}));
    }

    void carriageExerciseSwingsThenParksAndCaps()
    {
        ExerciseMotionThread exercise(8.0, 0, rig.carriageMotion.get(), &central);
        exercise.start();
        WaitForDestinations(SimPrinter::CARRIAGE_DEVICE, 3);
        // Has to be read while the exercise runs: the platform is down during the swings and goes
        // up again once the carriage is parked.
        QCOMPARE(StationState().platform, Station::Platform::Down);
        exercise.Stop();
        Finish(exercise);
        const QList<int> moves = Destinations(SimPrinter::CARRIAGE_DEVICE);
        QCOMPARE(moves.mid(0, 3), QList<int>({700, 1500, 700}));
        QCOMPARE(moves.last(), qRound(PrintRig::HOME * 100));
        QCOMPARE(StationState().platform, Station::Platform::Up);
    }

    void exerciseRefusesAStepThatNeverWraps()
    {
        ExerciseMotionThread exercise(0, 0, rig.tableMotion.get(), &central);
        exercise.start();
        // No Stop() is needed: with a step of 0 the thread ends by itself and does not even send
        // the parking move.
        Finish(exercise);
        QVERIFY(Destinations(SimPrinter::TABLE_DEVICE).isEmpty());
    }

    void wipe_data()
    {
        QTest::addColumn<bool>("canceled");
        QTest::addColumn<bool>("frozenEncoder");
        QTest::addColumn<bool>("movesHang");
        QTest::addColumn<QList<int>>("moves");
        QTest::addColumn<bool>("capped");
        const int home = qRound(PrintRig::HOME * 100);
        // The carriage is first sent home, then to 0.5 inch for the pass, then home again.
        QTest::newRow("wipe") << false << false << false << QList<int>({home, 50, home}) << true;
        // The pass gives up in time; the carriage still gets home.
        QTest::newRow("frozen encoder")
            << false << true << false << QList<int>({home, 50, home}) << true;
        // Even a canceled wipe sends the carriage home and caps the heads.
        QTest::newRow("canceled") << true << false << false << QList<int>({home}) << true;
        // The return never completes: pumps off, heads left uncapped.
        QTest::newRow("return times out")
            << false << false << true << QList<int>({home, 50, home}) << false;
    }

    void wipe()
    {
        QFETCH(bool, canceled);
        QFETCH(bool, frozenEncoder);
        QFETCH(bool, movesHang);
        QFETCH(QList<int>, moves);
        QFETCH(bool, capped);
        rig.printer.fpga.SetEncoderFrozen(frozenEncoder);
        rig.printer.bus.Call([&] { rig.printer.carriage.SetMovesHang(movesHang); });
        WipeNozzleThread wipe(rig.carriage.get(), rig.carriageMotion.get(), &central);
        // Canceled before the start, so the test also shows that the start does not forget it.
        if (canceled)
            wipe.cancel();
        wipe.start();
        Finish(wipe);
        QCOMPARE(Destinations(SimPrinter::CARRIAGE_DEVICE), moves);
        const Station::State station = StationState();
        // Holds for each row, also where the return times out: pumps off and wiper released do not
        // depend on the carriage getting home.
        QVERIFY(!station.cmykPump && !station.whitePump && !station.wiperEngaged);
        QCOMPARE(station.platform == Station::Platform::Up, capped);
        // A frozen encoder and a hanging move look alike here: in both the carriage is never seen
        // past the wiper.
        QCOMPARE(log->Has("Wipe: carriage did not pass the wiper in time"),
                 frozenEncoder || movesHang);
    }
};

// The class with Q_OBJECT is defined in a source file, so its moc output has to be included after
// it; otherwise its meta-object would be undefined at link time.
QTEST_MAIN(TestServiceRoutines)
#include "tst_serviceroutines.moc"
