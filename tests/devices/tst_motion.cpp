/*
 * Tests the motion commands for carriage and table against two simulated boards that share one
 * simulated machine. A test calls Motion, which sends frames over the rig's CAN connection; the
 * boards move the machine, and the test compares replies, logged bytes and machine position. The
 * scale of 2000 counts per inch is used on both sides, by the boards and by the settings that
 * Motion converts with. The rig lives for the whole run, so a test must not leave a completion
 * report or a board fault behind for the next one.
 */
#include "boardrig.h"
#include "core/appsettings.h"
#include "devices/motion.h"
#include "platform/clock.h"
#include "sim/machine.h"
#include "sim/simmotionboard.h"

#include <QElapsedTimer>
#include <QtTest>
#include <future>

namespace {

constexpr int CARRIAGE_DEVICE = 1;
constexpr int TABLE_DEVICE = 2;
// 2.0 inches and 4000 counts per revolution on both axes.
constexpr double COUNTS_PER_INCH = 2000;

// Changes the global settings for both axes at once. Tests may leave an unusual scale behind,
// because init() sets 2.0 and 4000 again before the next test or row.
void SetScale(double inchesPerRevolution, int countsPerRevolution)
{
    APP_SETTINGS_CONFIG& config = AppSettings::Config();
    config.INCHES_PER_REVOLUTION = {inchesPerRevolution, inchesPerRevolution};
    config.MOTOR_ENCODERS = {countsPerRevolution, countsPerRevolution};
}

} // namespace

class TestMotion : public QObject
{
    Q_OBJECT

private:
    SimMachine machine;
    SimMotionBoard carriageBoard{"carriage", CARRIAGE_DEVICE, machine, SimMachine::CARRIAGE,
                                 COUNTS_PER_INCH};
    SimMotionBoard tableBoard{"table", TABLE_DEVICE, machine, SimMachine::TABLE, COUNTS_PER_INCH};
    // Created in initTestCase() and released in cleanupTestCase(), while the boards it was given
    // still exist.
    std::unique_ptr<BoardRig> rig;

    // Each call gives a new Motion on the rig's connection, so neither helper may be used before
    // the rig exists, nor its result after the rig is gone.
    Motion Carriage() { return Motion(CARRIAGE_DEVICE, rig->can.get()); }
    Motion Table() { return Motion(TABLE_DEVICE, rig->can.get()); }

private slots:
    void initTestCase()
    {
        Clock::SetScale(0.05);
        Motion::CARRIAGE = CARRIAGE_DEVICE;
        Motion::TABLE = TABLE_DEVICE;
        rig = std::make_unique<BoardRig>(
            std::initializer_list<SimBoard*>{&carriageBoard, &tableBoard});
    }
    void cleanupTestCase()
    {
        // Covers the whole run: a frame that the bus objected to in an earlier test fails here.
        // The report has to be read before the rig is released.
        QVERIFY2(rig->bus.Violations().isEmpty(), qPrintable(rig->bus.Violations().join('\n')));
        rig.reset();
    }
    void init()
    {
        SetScale(2.0, 4000);
        machine.SetPosition(SimMachine::CARRIAGE, 0);
        machine.SetPosition(SimMachine::TABLE, 0);
    }

    void inchesToCounts_data()
    {
        QTest::addColumn<double>("inchesPerRevolution");
        QTest::addColumn<int>("countsPerRevolution");
        QTest::addColumn<float>("inches");
        QTest::addColumn<bool>("converted");
        QTest::addColumn<int>("counts");
        QTest::newRow("whole") << 2.0 << 4000 << 2.5f << true << 5000;
        // 3.3f is really about 3.29999995, which gives 6599.9999 counts, and the fraction is
        // dropped and not rounded.
        QTest::newRow("truncated single precision") << 2.0 << 4000 << 3.3f << true << 6599;
        QTest::newRow("negative") << 2.0 << 4000 << -1.0f << true << -2000;
        QTest::newRow("zero inches per revolution") << 0.0 << 4000 << 1.0f << false << 0;
        QTest::newRow("zero counts per revolution") << 2.0 << 0 << 1.0f << false << 0;
        // 4000 / 1e-6 x 1000 is 4e12 counts, far above the int32 limit of about 2.1e9, so the
        // conversion must report failure and not wrap.
        QTest::newRow("beyond int32") << 1e-6 << 4000 << 1000.0f << false << 0;
    }
    void inchesToCounts()
    {
        QFETCH(double, inchesPerRevolution);
        QFETCH(int, countsPerRevolution);
        QFETCH(float, inches);
        SetScale(inchesPerRevolution, countsPerRevolution);
        int32_t counts = 0;
        QFETCH(bool, converted);
        QCOMPARE(Motion::InchesToCounts(TABLE_DEVICE, inches, &counts), converted);
        QTEST(int(counts), "counts");
    }

    void destinationFrameImage()
    {
        // The image is four identifier bytes followed by eight data bytes, padded with zeros. 2.5
        // inches are 5000 counts, 0x1388, stored low byte first as 88 13.
        QCOMPARE(Motion::SetDestinationMsg(1, 2.5f, false).toHex(' '),
                 QByteArray("00 40 20 04 88 13 00 00 00 00 00 00"));
        // The flag travels in the top bit of the 32-bit destination, which turns its last byte
        // into 80 and leaves the count readable below it.
        QCOMPARE(Motion::SetDestinationMsg(1, 2.5f, true).toHex(' '),
                 QByteArray("00 40 20 04 88 13 00 80 00 00 00 00"));
        // Velocity and acceleration are 16.16 fixed point, low byte first: 1.5 x 65536 is
        // 0x00018000 and 2.0 x 65536 is 0x00020000.
        QCOMPARE(Motion::SetVelAndAccMsg(1, 1.5f, 2.0f).toHex(' '),
                 QByteArray("00 20 20 04 00 80 01 00 00 00 02 00"));
        SetScale(0.0, 4000);
        // A destination that cannot be converted gives an empty image, not a frame to position 0.
        QVERIFY(Motion::SetDestinationMsg(1, 2.5f, false).isEmpty());
    }

    // Each command's bytes as the board gets them.
    void commandFrames()
    {
        Motion carriage = Carriage();
        // On the bus a destination is only its four bytes: -0.5 inch is -1000 counts, 0xFFFFFC18,
        // sent as 18 fc ff ff. For the Z axis the data holds 300 (0x012C) and -1 as two 32-bit
        // numbers; the direction is not among them.
        struct Case
        {
            std::function<bool()> send;
            const char* bytes;
        } cases[] = {
            {[&] { return carriage.SetDestination(0, false); }, "00 00 00 00"},
            {[&] { return carriage.SetDestination(-0.5f, false); }, "18 fc ff ff"},
            {[&] { return carriage.SetVelAndAcc(10.0f, 0.25f); }, "00 00 0a 00 00 40 00 00"},
            {[&] { return carriage.MotorOn(true); }, "01"},
            {[&] { return Table().ZAxis(true, 300, -1); }, "2c 01 00 00 ff ff ff ff"},
        };
        for (const Case& c : cases) {
            QVERIFY(c.send());
            QVERIFY(rig->bus.WaitFor(
                [&](const std::vector<SimFrame>& log) {
                    return BoardRig::LastSent(log).toHex(' ') == c.bytes;
                },
                2000));
        }
        // Ends the Z run started by the last case and takes in its stop report, so that the axis
        // is idle for later tests.
        QVERIFY(Table().ZAxisStop());
        QVERIFY(Table().WaitForZMotorStopped(1000, nullptr, nullptr));
        // The last carriage move has completed and its completion was taken in, so that
        // it cannot end a later test's wait.
        QVERIFY(rig->bus.WaitFor(
            [](const std::vector<SimFrame>& log) {
                // Looks for the last destination and the last completion of the carriage. Starting
                // both at -1 makes an empty log count as not completed, since -1 > -1 is false.
                int sent = -1;
                int completed = -1;
                for (int i = 0; i < int(log.size()); ++i) {
                    if (CanId::Device(log[i].Id()) != CARRIAGE_DEVICE)
                        continue;
                    const int message = CanId::Message(log[i].Id());
                    if (message == Motion::MSG_SET_DESTINATION)
                        sent = i;
                    else if (message == Motion::MSG_MOVE_COMPLETE)
                        completed = i;
                }
                return completed > sent;
            },
            2000));
        carriage.IsHomed(); // its reply comes in after the completion
        SetScale(2.0, 0);
        // With 0 counts per revolution there is no valid conversion, so the command must fail.
        QVERIFY(!carriage.SetDestination(1.0f, false));
        // 1e6 x 65536 is about 6.6e10, too large for the four bytes that carry the velocity.
        QVERIFY(!carriage.SetVelAndAcc(1e6f, 1.0f));
    }

    void moveTakesItsTime()
    {
        Motion carriage = Carriage();
        QVERIFY(carriage.SetVelAndAcc(10.0f, 100.0f));
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(carriage.SetDestination(2.5f, false)); // 250 ms at full scale
        // A value that no row or test here expects from a board, so a reason that was never
        // written can be told from a reported one.
        char reason = 42;
        QVERIFY(carriage.WaitForMotionComplete(5000, &reason));
        // 2.5 inches at a velocity of 10 take 250 ms, or 12.5 ms at the scale of 0.05. This is
        // only a lower bound; the 1 ms taken off allows for elapsed() counting whole milliseconds.
        QVERIFY(elapsed.elapsed() >= qint64(250 * Clock::Scale()) - 1);
        QCOMPARE(int(reason), int(Motion::REASON_COMPLETED));
        int destination = 0;
        int current = 0;
        QVERIFY(carriage.GetPosition(&destination, &current));
        QCOMPARE(destination, 5000);
        QCOMPARE(current, 5000);
        QCOMPARE(machine.Position(SimMachine::CARRIAGE), 2.5);
        float error = 1;
        QVERIFY(carriage.GetPositionErrorInInches(&error));
        QCOMPARE(error, 0.0f);
    }

    void homing()
    {
        machine.SetPosition(SimMachine::TABLE, 0.1);
        // Board switches are set inside bus.Call() throughout these tests; keep to that while the
        // boards are attached to the rig.
        rig->bus.Call([&] { tableBoard.SetHomed(false); });
        Motion table = Table();
        QVERIFY(!table.IsHomed());
        QVERIFY(table.Home());
        QVERIFY(table.WaitForMotionComplete(60000, nullptr));
        QVERIFY(table.IsHomed());
        QCOMPARE(machine.Position(SimMachine::TABLE), 0.0);
    }

    // The reason is passed on as the board gives it: 2 for an obstruction, and for the failing
    // board the same 5 that the test puts in. A move that never ends makes the wait return false
    // and leaves the caller's 42 in place.
    void failedMoves_data()
    {
        QTest::addColumn<QString>("knob");
        QTest::addColumn<bool>("completes");
        QTest::addColumn<int>("reason");
        QTest::newRow("obstruction") << "obstruction" << true << 2;
        QTest::newRow("failing board") << "fail" << true << 5;
        QTest::newRow("move never ends") << "hang" << false << 42;
    }
    void failedMoves()
    {
        QFETCH(QString, knob);
        rig->bus.Call([&] {
            machine.SetObstructed(knob == "obstruction");
            tableBoard.SetFailNextMove(knob == "fail" ? 5 : -1);
            tableBoard.SetMovesHang(knob == "hang");
        });
        Motion table = Table();
        QVERIFY(table.SetVelAndAcc(5.0f, 50.0f));
        QVERIFY(table.SetDestination(1.0f, true));
        char reason = 42;
        QFETCH(bool, completes);
        QCOMPARE(table.WaitForMotionComplete(1000, &reason), completes);
        QTEST(int(reason), "reason");
        float error = 0;
        QVERIFY(table.GetPositionErrorInInches(&error));
        // In all three cases the table stops short of the 1 inch target, so the position error
        // stays above zero.
        QVERIFY(error > 0.0f);
        // init() does not clear these two switches, so they are released here for the rows and
        // tests that follow.
        rig->bus.Call([&] {
            machine.SetObstructed(false);
            tableBoard.SetMovesHang(false);
        });
    }

    // The height search's pattern: up until the garment breaks the beam, then down.
    void zAxisAndLaser()
    {
        machine.SetTableHeight(0);
        machine.SetGarmentHeight(150);
        Motion table = Table();
        QVERIFY(table.LaserOn(true));
        int level = -1;
        QVERIFY(table.ReadLaserSense(&level));
        QCOMPARE(level, SimMachine::LASER_CLEAR_LEVEL);
        QVERIFY(table.ZAxis(true, 2000, 0));
        char reason = 42;
        int steps = -1;
        QVERIFY(table.WaitForZMotorStopped(5000, &reason, &steps));
        QCOMPARE(int(reason), 0);
        // The beam is broken at height 150, but the table moves 20 steps per tick, so it stops at
        // the first multiple that reaches it: 8 x 20 = 160.
        QCOMPARE(steps, 160); // whole ticks of 20 steps
        QVERIFY(table.ReadLaserSense(&level));
        QCOMPARE(level, SimMachine::LASER_BLOCKED_LEVEL);
        QVERIFY(table.ZAxis(false, 2000, 100));
        QVERIFY(table.WaitForZMotorStopped(5000, &reason, &steps));
        // A step count of 100 ends the run by itself. From 160 this leaves the table at 60, below
        // the garment height of 150, so the beam is clear again.
        QCOMPARE(steps, 100);
        QCOMPARE(machine.TableHeight(), 60);
        QVERIFY(table.ReadLaserSense(&level));
        QCOMPARE(level, SimMachine::LASER_CLEAR_LEVEL);
        QVERIFY(table.LaserOn(false));
        QVERIFY(table.ReadLaserSense(&level));
        // With the laser off no light arrives, so the sensor reads the same as when the garment
        // blocks the beam. Switch the laser on before relying on the level.
        QCOMPARE(level, SimMachine::LASER_BLOCKED_LEVEL);
        machine.SetPosition(SimMachine::TABLE, 0.5);
        int aux = -1;
        QVERIFY(table.ReadAuxEncoder(&aux));
        QCOMPARE(aux, 1000);
    }

    void silentAndShortBoard_data() { SilentOrShortRows(); }
    // Runs once with a board that does not answer and once with one whose replies are too short;
    // both must count as failure.
    void silentAndShortBoard()
    {
        QFETCH(bool, silent);
        rig->bus.Call([&] {
            carriageBoard.SetSilent(silent);
            carriageBoard.SetShortReplies(!silent);
            // The board is homed, so the false from IsHomed() below can only come from the bad
            // reply.
            carriageBoard.SetHomed(true);
        });
        Motion carriage = Carriage();
        QVERIFY(!carriage.IsHomed());
        int destination = 7;
        int current = 7;
        QVERIFY(!carriage.GetPosition(&destination, &current));
        QCOMPARE(destination, 7);
        QCOMPARE(current, 7);
        float error = 1;
        QVERIFY(!carriage.GetPositionErrorInInches(&error));
        // Unlike the other reads, which leave the caller's values at 7, the position error is set
        // to 0 on failure. A caller has to test the result, because 0 also means on target.
        QCOMPARE(error, 0.0f);
        int level = 7;
        QVERIFY(!carriage.ReadAuxEncoder(&level));
        QCOMPARE(level, 7);
        rig->bus.Call([&] {
            carriageBoard.SetSilent(false);
            carriageBoard.SetShortReplies(false);
        });
    }

    // With no bus, commands, waits and reads succeed at once with zeros, unlike with a silent
    // board, where they fail. IsHomed() is the exception and stays false.
    void withoutBus()
    {
        NoBus noBus;
        Motion table = Table();
        QVERIFY(table.SetDestination(1.0f, true));
        QVERIFY(!table.IsHomed());
        char reason = 42;
        QVERIFY(table.WaitForMotionComplete(60000, &reason));
        // A reason of its own tells a caller that no move was waited for, although the wait
        // returned true.
        QCOMPARE(reason, Motion::REASON_NOT_AWAITED);
        int steps = 7;
        QVERIFY(table.WaitForZMotorStopped(60000, &reason, &steps));
        QCOMPARE(int(reason), 0);
        QCOMPARE(steps, 0);
        int destination = 7;
        int current = 7;
        QVERIFY(table.GetPosition(&destination, &current));
        QCOMPARE(destination + current, 0);
        int level = 7;
        QVERIFY(table.ReadLaserSense(&level));
        QCOMPARE(level, 0);
    }
};

QTEST_GUILESS_MAIN(TestMotion)
#include "tst_motion.moc"
