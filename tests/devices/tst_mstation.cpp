/*
 * Drives MStation over a simulated CAN bus carrying two simulated stations, at addresses 12 and
 * 13, and checks what it sends and what it makes of the replies. init() puts the settings and both
 * simulated units back to one baseline, with unit 1 fitted and unit 0 absent. A test then sets
 * wiring or faults, constructs an MStation, and clears the bus log where the frames of its
 * construction would disturb a count. Results are judged from return values, the recorded frames,
 * the captured system log and a snapshot of the simulated unit. Sensor wiring goes in before
 * construction when the platform is to move, whereas step counts may still change afterwards.
 */
#include "core/appsettings.h"
#include "devices/canid.h"
#include "devices/mstation.h"
#include "platform/clock.h"
#include "sim/simcontrol.h"
#include "sim/simmaintenancestation.h"
#include "simcanrig.h"
#include "syslogcapture.h"

#include <QtTest>
#include <atomic>
#include <thread>

using Wiring = SimMaintenanceStation::Wiring;
using Platform = SimMaintenanceStation::Platform;
using StationCommand = bool (MStation::*)();

// Wiring values and member-function pointers serve as columns of the data tables. QTest keeps
// those cells in QVariant, which needs both types declared, and the macro has to stand at global
// scope.
Q_DECLARE_METATYPE(Wiring)
Q_DECLARE_METATYPE(StationCommand)

namespace {

// Translates the simulated wiring into the matching settings value, so that one argument can
// configure both sides. Whatever is neither normally closed nor normally open becomes SENSOR_NONE.
MS_SENSOR_MODE ModeOf(Wiring wiring)
{
    return wiring == Wiring::NormallyClosed ? SENSOR_NC
           : wiring == Wiring::NormallyOpen ? SENSOR_NO
                                            : SENSOR_NONE;
}

} // namespace

// One fixture object serves the whole run: Qt Test calls the private slots in order of declaration
// and runs init() before each test function and each data row. Anything a test changes in the
// members or in AppSettings therefore lasts until init() resets it.
class TestMStation : public QObject
{
    Q_OBJECT

    SimCanRig rig;
    // Declared after the rig and so destroyed before it, which is why cleanupTestCase() takes both
    // units off the bus first.
    SimMaintenanceStation unit0{12};
    SimMaintenanceStation unit1{13};
    TestSupport::SysLogCapture log;

    bool Logged(const QString& text) { return log.Has(text); }

    // Frames the program sent to the station on `message` since the log was cleared.
    std::vector<SimFrame> SentOn(int message, size_t atLeast = 0)
    {
        // Matches the ink group and the message number only. The device address and the step count
        // are not looked at, so a caller that cares about them has to compare the identifier
        // itself.
        return rig.Sent(atLeast, [message](const SimFrame& frame) {
            return CanId::Group(frame.Id()) == CanId::GROUP_INK &&
                   CanId::Message(frame.Id()) == message;
        });
    }

    // Unit 1 fitted, both sensors wired as `up` and `down` in the machine and the settings.
    void Wire(Wiring up, Wiring down)
    {
        // The simulated hardware and the settings must agree, or the program would take an
        // inverted sensor level for a detection. Tests that move the platform call this before
        // constructing their MStation; readings() calls it later because it looks at raw levels
        // only.
        unit1.SetWiring(up, down);
        AppSettings::Config().MS_SENSORS[1] = {ModeOf(up), ModeOf(down)};
    }

private slots:
    void initTestCase()
    {
        Clock::SetScale(0.2); // reply time-outs of 200 ms stay clear of a loaded machine
        rig.bus.Attach(&unit0);
        rig.bus.Attach(&unit1);
    }

    void cleanupTestCase()
    {
        // The bus must not keep pointers to the units, since they are destroyed before it.
        rig.bus.Detach(&unit1);
        rig.bus.Detach(&unit0);
    }

    void init()
    {
        // No step count of unit 1 equals one of unit 0, and unit 1's four differ from each other,
        // so the number in a frame shows which setting it came from. For unit 1, 851 is wiper
        // home, 751 wiper engage, 752 platform home and 753 platform engage.
        AppSettings::Config().MS_MOTOR_STEPS[0] = {850, 750, 750, 750};
        AppSettings::Config().MS_MOTOR_STEPS[1] = {851, 751, 752, 753};
        AppSettings::Config().MS_SENSORS[0] = {SENSOR_NONE, SENSOR_NONE};
        AppSettings::Config().MS_SENSORS[1] = {SENSOR_NONE, SENSOR_NONE};
        // The units outlive the single test, so a stuck platform or a dead sensor left by one data
        // row would otherwise spoil the next.
        for (SimMaintenanceStation* unit : {&unit0, &unit1}) {
            unit->SetWiring(Wiring::None, Wiring::None);
            unit->SetStuck(false);
            // The first argument picks the sensor, true for up and false for down; the second says
            // whether it is dead.
            unit->SetSensorDead(true, false);
            unit->SetSensorDead(false, false);
            unit->SetTravelMs(500);
            unit->SetPlatform(Platform::Up);
        }
        unit0.SetFitted(false);
        unit1.SetFitted(true);
        // Emptied last, so that a test finds only what happens from here on, the frames of its own
        // MStation's construction included.
        rig.bus.ClearLog();
        log.Clear();
    }

    // The number of probes follows from the search order: address 13 is asked first, so unit 1 is
    // found with one probe, while unit 0 or an empty bus takes two.
    void probeFindsTheFittedUnit_data()
    {
        QTest::addColumn<bool>("fitted0");
        QTest::addColumn<bool>("fitted1");
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("address");
        QTest::addColumn<QString>("upMode");
        QTest::addColumn<int>("probes");
        // The "no" here is the sensor mode normally open, not a negation.
        QTest::newRow("unit 1") << false << true << 1 << 13 << "no" << 1;
        QTest::newRow("unit 0") << true << false << 0 << 12 << "nc" << 2;
        // Nothing answers: unit 0's address with unit 0's settings, and no sensors.
        QTest::newRow("none") << false << false << 0 << 12 << "none" << 2;
    }
    void probeFindsTheFittedUnit()
    {
        QFETCH(bool, fitted0);
        QFETCH(bool, fitted1);
        unit0.SetFitted(fitted0);
        unit1.SetFitted(fitted1);
        // The two units get different up sensors, so the mode reported afterwards shows whose
        // settings were taken over. This has to happen before the constructor runs.
        AppSettings::Config().MS_SENSORS[0] = {SENSOR_NC, SENSOR_NONE};
        AppSettings::Config().MS_SENSORS[1] = {SENSOR_NO, SENSOR_NONE};

        MStation station(ESDCAN::GetCANDevice());
        QTEST(station.GetUnit(), "unit");
        QTEST(station.GetAddress(), "address");
        QTEST(station.UpSensorMode(), "upMode");
        QCOMPARE(station.DownSensorMode(), QString("none"));
        // Message 7 is the probe. Whatever is fitted, the first one must go to 13.
        const std::vector<SimFrame> probes = SentOn(7);
        QTEST(int(probes.size()), "probes");
        QCOMPARE(CanId::Device(probes[0].Id()), 13);
        QCOMPARE(Logged("Cannot find Maint Station"), !fitted0 && !fitted1);

        // The reported address must also be the one used on the wire. The row without any station
        // passes here too, so a true result from WiperEngage() means that the command went out,
        // not that a station carried it out.
        rig.bus.ClearLog();
        QVERIFY(station.WiperEngage());
        QCOMPARE(CanId::Device(SentOn(0, 1).at(0).Id()), station.GetAddress());
    }

    // Each row pairs a member function with the message number and step count expected in its
    // frame. The two wiper rows carry unit 1's counts from init(); pumps and valves carry 0.
    void commandsGoToTheUnitInUse_data()
    {
        QTest::addColumn<StationCommand>("command");
        QTest::addColumn<int>("message");
        QTest::addColumn<int>("steps");
        QTest::newRow("wiper engage") << &MStation::WiperEngage << 0 << 751;
        QTest::newRow("wiper home") << &MStation::WiperHome << 1 << 851;
        QTest::newRow("cmyk pump on") << &MStation::CMYKPumpOn << 2 << 0;
        QTest::newRow("cmyk pump off") << &MStation::CMYKPumpOff << 3 << 0;
        QTest::newRow("white pump on") << &MStation::WhitePumpOn << 13 << 0;
        QTest::newRow("white pump off") << &MStation::WhitePumpOff << 14 << 0;
        QTest::newRow("cmyk valve on") << &MStation::CMYKValveOn << 15 << 0;
        QTest::newRow("cmyk valve off") << &MStation::CMYKValveOff << 16 << 0;
        QTest::newRow("white valve on") << &MStation::WhiteValveOn << 17 << 0;
        QTest::newRow("white valve off") << &MStation::WhiteValveOff << 18 << 0;
    }
    void commandsGoToTheUnitInUse()
    {
        QFETCH(StationCommand, command);
        QFETCH(int, message);
        QFETCH(int, steps);
        MStation station(ESDCAN::GetCANDevice());
        // Drops the frames of the construction, so that exactly one frame can be demanded below.
        rig.bus.ClearLog();
        QVERIFY((station.*command)());
        const std::vector<SimFrame> sent = rig.Sent(1);
        QCOMPARE(int(sent.size()), 1);
        // The step count travels inside the identifier, which is why the frame has no data bytes.
        // Wiper home, for example, must be Make(3, 13, 1, 851).
        QCOMPARE(sent[0].Id(), CanId::Make(3, 13, message, steps));
        QCOMPARE(sent[0].Length(), 0);
        QVERIFY(!sent[0].Remote());
    }

    void simulatedUnitFollowsTheCommands()
    {
        MStation station(ESDCAN::GetCANDevice());
        rig.bus.ClearLog();
        QVERIFY(station.CMYKPumpOn() && station.WhiteValveOn() && station.WiperEngage());
        rig.Sent(3);
        SimMaintenanceStation::State state = unit1.Snapshot();
        QVERIFY(state.cmykPump && state.whiteValve && state.wiperEngaged && !state.whitePump);
        QVERIFY(station.CMYKPumpOff() && station.WhiteValveOff() && station.WiperHome());
        // Six, not three: the log was not cleared in between, so the first three commands still
        // count.
        rig.Sent(6);
        state = unit1.Snapshot();
        QVERIFY(!state.cmykPump && !state.whiteValve && !state.wiperEngaged);
    }

    void readings()
    {
        MStation station(ESDCAN::GetCANDevice());
        // Two different bytes, so that swapping them would show up as 0x3412.
        unit1.SetWasteTank(0x1234);
        QCOMPARE(station.GetWasteTankState(), 0x1234);
        QCOMPARE(station.Get12vState(), 1);
        // devsim's knob: the waste-tank reading alone goes unanswered.
        SimControl control(rig.bus);
        SimMaintenanceStation::AddCommands(control, {&unit0, &unit1});
        QCOMPARE(control.Execute("station 1 waste silent"), QStringLiteral("ok"));
        QCOMPARE(station.GetWasteTankState(), -1);
        QCOMPARE(station.Get12vState(), 1);
        // A genuine reading of 0 must stay distinct from -1, which stands for no answer.
        QCOMPARE(control.Execute("station 1 waste 0"), QStringLiteral("ok"));
        QCOMPARE(station.GetWasteTankState(), 0);
        Wire(Wiring::NormallyClosed, Wiring::NormallyOpen);
        // These are raw levels, not detections. Both inputs read 1 although only the up sensor
        // detects, because a normally closed and a normally open sensor signal with opposite
        // levels.
        QCOMPARE(station.GetLimit0State(), 1); // platform up: the up sensor detects
        QCOMPARE(station.GetLimit1State(), 1); // normally open, not detecting
        unit1.SetFitted(false);
        QCOMPARE(station.GetWasteTankState(), -1);
        QCOMPARE(station.GetLimit0State(), -1);
    }

    // 8192 would carry into the message number and lower the platform instead.
    void stepCountsAboveThirteenBitsAreRefused()
    {
        MStation station(ESDCAN::GetCANDevice());
        // The identifier has 13 bits for the step count, so 8191 is the largest that fits and 8192
        // would turn message 4 into message 5. Changing the settings after construction works
        // because the count is fetched when the command is given.
        AppSettings::Config().MS_MOTOR_STEPS[1].platformEngageSteps = 8192;
        AppSettings::Config().MS_MOTOR_STEPS[1].wiperEngageSteps = 8191;
        rig.bus.ClearLog();
        QVERIFY(!station.PlatformEngage(false));
        QVERIFY(Logged("Error occurred when sending msg to engage platform."));
        // The refusal must come before anything reaches the bus.
        QVERIFY(rig.Sent().empty());
        QVERIFY(station.WiperEngage());
        QCOMPARE(rig.Sent(1).at(0).Id(), CanId::Make(3, 13, 0, 8191));
    }

    // Covers both sensor polarities as well as machines with one sensor or none, where a move has
    // to succeed without a full confirmation.
    void platformMoves_data()
    {
        QTest::addColumn<Wiring>("up");
        QTest::addColumn<Wiring>("down");
        QTest::newRow("no sensors") << Wiring::None << Wiring::None;
        QTest::newRow("both normally closed") << Wiring::NormallyClosed << Wiring::NormallyClosed;
        QTest::newRow("both normally open") << Wiring::NormallyOpen << Wiring::NormallyOpen;
        QTest::newRow("down sensor only") << Wiring::None << Wiring::NormallyClosed;
        QTest::newRow("up sensor only") << Wiring::NormallyOpen << Wiring::None;
    }
    void platformMoves()
    {
        QFETCH(Wiring, up);
        QFETCH(Wiring, down);
        Wire(up, down);
        MStation station(ESDCAN::GetCANDevice());
        // init() left the platform up. The answer must be true even in the row without sensors,
        // where nothing measures the position.
        QVERIFY(station.PlatformEngaged());
        QVERIFY(station.PlatformHome());
        QCOMPARE(unit1.Snapshot().platform, Platform::Down);
        QVERIFY(!station.PlatformEngaged());
        QVERIFY(station.PlatformEngage(true));
        QCOMPARE(unit1.Snapshot().platform, Platform::Up);
        QVERIFY(station.PlatformEngaged());
        QVERIFY(!Logged("Timeout occured waiting for platform to complete move."));
        // Takes the last frame because verifying the sensors may have raised and lowered the
        // platform before the move itself.
        QCOMPARE(SentOn(4).back().Id(), CanId::Make(3, 13, 4, 753));
        QCOMPARE(SentOn(5).back().Id(), CanId::Make(3, 13, 5, 752));
    }

    void engageChecksTheCarriage()
    {
        MStation station(ESDCAN::GetCANDevice());
        QVERIFY(station.PlatformEngage(true)); // no carriage yet: no check
        bool atHome = false;
        // The lambda holds a reference, so changing atHome further down alters what the station
        // sees at its next check.
        station.SetCarriage([&atHome] { return atHome; });
        rig.bus.ClearLog();
        QVERIFY(!station.PlatformEngage(true));
        QVERIFY(Logged("Platform NOT being engaged because carriage not home!"));
        QVERIFY(rig.Sent().empty());
        // With false the carriage is not consulted, and the platform rises although the carriage
        // is away.
        QVERIFY(station.PlatformEngage(false));
        atHome = true;
        QVERIFY(station.PlatformEngage(true));
    }

    // Verification lowers the platform and checks both sensors, then raises it and checks them
    // again. A platform stuck up fails the first phase with two messages, one stuck down fails the
    // second with two.
    void verifySensors_data()
    {
        QTest::addColumn<int>("fault"); // 0 stuck up, 1 stuck down, 2 dead up sensor
        QTest::addColumn<bool>("stopOnFailure");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("lines");
        const QString downMissed =
            "DOWN sensor did not detect down when platform down during sensor verify.";
        const QString upStayed = "UP sensor detected up when platform down during sensor verify.";
        const QString upMissed =
            "UP sensor did not detect up when platform up during sensor verify.";
        const QString downStayed =
            "DOWN sensor detected down when platform up during sensor verify.";
        QTest::newRow("stuck up") << 0 << false << int(PLATFORM_STUCK_UP)
                                  << QStringList{downMissed, upStayed};
        QTest::newRow("stuck up, stop")
            << 0 << true << int(PLATFORM_STUCK_UP) << QStringList{downMissed, upStayed};
        QTest::newRow("stuck down")
            << 1 << false << int(PLATFORM_STUCK_DOWN) << QStringList{upMissed, downStayed};
        // A dead up sensor never detects, so the lowered phase passes and only the raised phase
        // complains. The down sensor clears as it should, which leaves one message, yet the result
        // is the same as for a platform stuck down.
        QTest::newRow("dead up sensor")
            << 2 << false << int(PLATFORM_STUCK_DOWN) << QStringList{upMissed};
    }
    void verifySensors()
    {
        QFETCH(int, fault);
        QFETCH(bool, stopOnFailure);
        QFETCH(QStringList, lines);
        Wire(Wiring::NormallyClosed, Wiring::NormallyOpen);
        MStation station(ESDCAN::GetCANDevice());
        // Puts the platform at the end where it is to stick; the dead-sensor case starts raised
        // and can move.
        unit1.SetPlatform(fault == 1 ? Platform::Down : Platform::Up);
        unit1.SetStuck(fault != 2);
        unit1.SetSensorDead(true, fault == 2);

        QTEST(int(station.VerifySensors(stopOnFailure)), "result");
        // Checks that the expected lines are present; additional lines would not fail the row.
        for (const QString& line : lines)
            QVERIFY2(Logged(line), qPrintable(line));
        // Stopping at the first failure skips the raise; otherwise both phases run.
        QCOMPARE(int(SentOn(4).size()), stopOnFailure ? 0 : 1);
        // The completion line belongs to a run through both phases, so it appears even when
        // sensors failed, but not after an early stop.
        QCOMPARE(Logged("Maint Station Verify Complete: Up sensor is nc. Down sensor is no."),
                 !stopOnFailure);
    }

    void verifiedSensorsAreNotVerifiedAgain()
    {
        Wire(Wiring::NormallyClosed, Wiring::NormallyClosed);
        MStation station(ESDCAN::GetCANDevice());
        QCOMPARE(station.VerifySensors(true), PLATFORM_WORKING);
        // Discards the frames of the verification. The single lowering counted below is then the
        // move alone; another verification would add a lowering and a raise.
        rig.bus.ClearLog();
        QVERIFY(station.PlatformHome());
        QCOMPARE(int(SentOn(4).size()), 0);
        QCOMPARE(int(SentOn(5).size()), 1);
    }

    void stuckPlatformFailsTheMove()
    {
        Wire(Wiring::NormallyClosed, Wiring::NormallyClosed);
        MStation station(ESDCAN::GetCANDevice());
        // The sensors have to pass before the platform is jammed. Otherwise PlatformHome() would
        // already fail in its verification and never get as far as the move's time-out.
        QCOMPARE(station.VerifySensors(true), PLATFORM_WORKING);
        unit1.SetStuck(true);
        QVERIFY(!station.PlatformHome());
        QVERIFY(Logged("Timeout occured waiting for platform to complete move."));
        // The platform never left the top, so the up sensor still detects it.
        QVERIFY(station.PlatformEngaged());
    }

    // Lowering verifies the sensors first, twice at most, and does not move when both fail.
    void failedVerificationStopsTheLowering()
    {
        Wire(Wiring::NormallyClosed, Wiring::NormallyClosed);
        unit1.SetStuck(true);
        MStation station(ESDCAN::GetCANDevice());
        rig.bus.ClearLog();
        QVERIFY(!station.PlatformHome());
        // A third lowering would be the real move. No raise is sent either, as each verification
        // ends at its failed lowered phase.
        QCOMPARE(int(SentOn(5).size()), 2); // one lowering per verification
        QCOMPARE(int(SentOn(4).size()), 0);
    }

    void checkingOffReadsBothSensorsInactive()
    {
        Wire(Wiring::NormallyClosed, Wiring::None);
        MStation station(ESDCAN::GetCANDevice());
        // The platform is up and the sensor works, but with checking off it reads as inactive, so
        // the raise below cannot be confirmed.
        station.CheckLimitState(false);
        QVERIFY(!station.PlatformEngage(false)); // the up sensor never reports
        station.CheckLimitState(true);           // reloads and verifies: raised again
        QCOMPARE(unit1.Snapshot().platform, Platform::Up);
        QVERIFY(Logged("Maint Station Verify Complete: Up sensor is nc. Down sensor is none."));
        QVERIFY(station.PlatformEngage(false));
    }

    // After the failed move the fault is removed before the answer is given, so a retry succeeds,
    // while ignore and quit leave the platform where it was.
    void operatorAnswerAfterAFailedMove_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("retry") << "retry"
                               << "moved";
        QTest::newRow("ignore") << "ignore"
                                << "ignored";
        QTest::newRow("quit") << "quit"
                              << "quit";
    }
    void operatorAnswerAfterAFailedMove()
    {
        QFETCH(QString, answer);
        Wire(Wiring::NormallyClosed, Wiring::NormallyClosed);
        MStation station(ESDCAN::GetCANDevice());
        QCOMPARE(station.VerifySensors(true), PLATFORM_WORKING);
        station.RetryPlatformQuit(); // a stale answer, cleared by the move
        unit1.SetStuck(true);

        // The moving thread as the maintenance routines run it.
        std::atomic<int> failures{0};
        // Needs no lock: the worker writes it and the test reads it after join(). The failure
        // counter is read while the worker runs and is therefore atomic.
        QString outcome;
        std::thread worker([&] {
            while (!station.PlatformHome()) {
                ++failures;
                // Waits for one of the three answers. Retry matches neither check below and falls
                // through to another PlatformHome().
                while (!station.DoRetryPlatformNow() && !station.DoRetryPlatformIgnore() &&
                       !station.DoRetryPlatformQuit())
                    Clock::SleepMs(100);
                if (station.DoRetryPlatformQuit()) {
                    outcome = "quit";
                    return;
                }
                if (station.DoRetryPlatformIgnore()) {
                    outcome = "ignored";
                    return;
                }
            }
            outcome = "moved";
        });
        QTRY_COMPARE_WITH_TIMEOUT(failures.load(), 1, 5000);
        // The quit given before the move must be gone, or the worker would have left without
        // waiting for the operator.
        QVERIFY(!station.DoRetryPlatformQuit());
        // Freed before the answer, so that the retried move succeeds and the failure count stays
        // at 1.
        unit1.SetStuck(false);
        if (answer == "retry")
            station.RetryPlatformNow();
        else if (answer == "ignore")
            station.RetryPlatformIgnore();
        else
            station.RetryPlatformQuit();
        worker.join();
        QTEST(outcome, "outcome");
        QCOMPARE(failures.load(), 1);
        // Only the retry lowers the platform; after the other two answers it is still up.
        QCOMPARE(station.PlatformEngaged(), answer != "retry");
    }

    // At most one answer may stand at a time and the latest wins. The waiting loop above relies on
    // this, since it tests the flags one after another.
    void eachAnswerClearsTheOthers()
    {
        MStation station(ESDCAN::GetCANDevice());
        station.RetryPlatformNow();
        station.RetryPlatformIgnore();
        QVERIFY(station.DoRetryPlatformIgnore());
        QVERIFY(!station.DoRetryPlatformNow() && !station.DoRetryPlatformQuit());
        station.RetryPlatformQuit();
        QVERIFY(station.DoRetryPlatformQuit() && !station.DoRetryPlatformIgnore());
    }

    void withoutBusEverythingSucceedsAndReadsZero()
    {
        Wire(Wiring::NormallyOpen, Wiring::NormallyClosed);
        // With the unit taken away as well, no value below can come from the simulator.
        unit1.SetFitted(false);
        ESDCAN::SetCanPresentState(false);
        MStation station(ESDCAN::GetCANDevice());
        // Results are collected first and compared after the bus is present again: a failing
        // QCOMPARE returns from the function at once and would leave later tests without a bus.
        const int unit = station.GetUnit();
        const int waste = station.GetWasteTankState();
        const bool engaged = station.PlatformEngage(true);
        const bool pumped = station.WhitePumpOn();
        ESDCAN::SetCanPresentState(true);
        QCOMPARE(unit, 1);
        QCOMPARE(waste, 0);
        // A normally-open up sensor reading 0 is active: the raise is seen at once.
        QVERIFY(engaged && pumped);
        QVERIFY(rig.Sent().empty());
    }
};

// Runs the tests without a GUI. The .moc include after it is needed because a Q_OBJECT class is
// defined in a .cpp.
QTEST_GUILESS_MAIN(TestMStation)
#include "tst_mstation.moc"
