/*
 * Runs a PowerController against a simulated power board on a simulated bus, and checks both what
 * the client returns and what the board ends up doing. One rig serves the whole run; initTestCase
 * builds it and cleanupTestCase drops it after failing on any recorded bus violation. The tests
 * make a fresh client each time but share the board and the machine, so a test that changes a
 * rail, the lid or a reply mode puts it back before it ends.
 */
#include "boardrig.h"
#include "core/appsettings.h"
#include "devices/powercontroller.h"
#include "platform/clock.h"
#include "sim/machine.h"
#include "sim/simpowerboard.h"

#include <QtTest>
#include <future>

class TestPowerController : public QObject
{
    Q_OBJECT

private:
    // Declared before the board, which takes it in its constructor: members are built in this
    // order.
    SimMachine machine;
    SimPowerBoard board{1, machine};
    std::unique_ptr<BoardRig> rig;

    PowerController Client() { return PowerController(rig->can.get()); }
    // Callers read locals captured by reference right after this returns, so the change must have
    // run by then.
    void OnBus(const std::function<void()>& change) { rig->bus.Call(change); }

private slots:
    void initTestCase()
    {
        Clock::SetScale(0.05);
        // Has to match the number given to the board above and the device in lidReply's
        // identifier.
        AppSettings::Config().CAN_DEVICE_INDEX.POWER_CONTROLLER = 1;
        rig = std::make_unique<BoardRig>(std::initializer_list<SimBoard*>{&board});
    }
    void cleanupTestCase()
    {
        QVERIFY2(rig->bus.Violations().isEmpty(), qPrintable(rig->bus.Violations().join('\n')));
        rig.reset();
    }

    void tolerance_data()
    {
        QTest::addColumn<bool>("read");
        QTest::addColumn<double>("volts");
        QTest::addColumn<bool>("inTolerance");
        QTest::addColumn<QString>("text");
        QTest::newRow("low edge") << true << 4.25 << true << "4.25";
        QTest::newRow("high edge") << true << 5.75 << true << "5.75";
        // Printed as 4.25 but refused: the limit is compared with the unrounded reading.
        QTest::newRow("below") << true << 4.249 << false << "4.25";
        // A failed read is out of tolerance even with 5.0 in the variable, and its text is 0.
        QTest::newRow("unreadable") << false << 5.0 << false << "0";
    }
    void tolerance()
    {
        QFETCH(double, volts);
        QFETCH(bool, read);
        QFETCH(bool, inTolerance);
        QFETCH(QString, text);
        QString appended = "x";
        QCOMPARE(PowerController::VoltageTolerance(read, volts, 4.25, 5.75, appended), inTolerance);
        QCOMPARE(appended, "x" + text);
    }

    void rails()
    {
        OnBus([&] { board.SetRailVolts(SimPowerBoard::RAIL_24V, 18.4); });
        PowerController client = Client();
        double volts = 0;
        QVERIFY(client.Get24V(&volts));
        QVERIFY(std::abs(volts - 18.4) < 0.02);
        // This rail is reported as a positive 12, without its sign.
        QVERIFY(client.GetMinus12V(&volts));
        QVERIFY(std::abs(volts - 12.0) < 0.02);
        QString result = "before:";
        QVERIFY(!client.CheckPowerLevels(result));
        // Only the failing rail is listed, after the text that was already there.
        QCOMPARE(result, QString("before: 24V:18.4"));
        OnBus([&] { board.SetRailVolts(SimPowerBoard::RAIL_24V, 24.0); });
        result = "unchanged";
        QVERIFY(client.CheckPowerLevels(result));
        QCOMPARE(result, QString("unchanged"));
        QCOMPARE(PowerController::Count2Voltage(0), 0.0);
    }

    void commands()
    {
        PowerController client = Client();
        QVERIFY(client.Fan(true));
        QVERIFY(client.Lid(true));
        QVERIFY(client.PowerOff());
        bool open = true;
        QVERIFY(client.LidState(&open)); // answered after the commands: all arrived
        QVERIFY(!open);
        bool fan = false, lid = false, off = false;
        OnBus([&] {
            fan = board.FanOn();
            lid = board.LidEngaged();
            off = board.PoweredOff();
        });
        QVERIFY(fan && lid && off);
        machine.SetLidOpen(true);
        QVERIFY(client.LidState(&open));
        QVERIFY(open);
        machine.SetLidOpen(false);
        QVERIFY(client.Fan(false));
        QVERIFY(client.Lid(false));
        // Asked only for its answer, which comes after both commands were handled; the value is
        // not looked at.
        QVERIFY(client.LidState(&open));
        OnBus([&] {
            fan = board.FanOn();
            lid = board.LidEngaged();
        });
        QVERIFY(!fan && !lid);
    }

    void lidReply_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("opens");
        QTest::newRow("00 01") << QByteArray::fromHex("0001") << true;
        QTest::newRow("01 01") << QByteArray::fromHex("0101") << false;
        QTest::newRow("00 00") << QByteArray::fromHex("0000") << false;
        QTest::newRow("00 02") << QByteArray::fromHex("0002") << false;
    }
    // Replies the board model never sends, injected while the read waits.
    void lidReply()
    {
        OnBus([&] { board.SetSilent(true); });
        PowerController client = Client();
        QFETCH(QByteArray, reply);
        QFETCH(bool, opens);
        // Starts at the opposite value, so a read that succeeds without writing it is caught.
        bool open = !opens;
        auto read = std::async(std::launch::async, [&] { return client.LidState(&open); });
        // LidState blocks, hence the second thread. The reply may go out only once that thread is
        // reading, or nobody would be there to take it.
        QVERIFY(rig->AwaitReaders(1));
        const int id = CanId::Make(CanId::GROUP_POWER, 1, PowerController::MSG_LID_STATE);
        rig->bus.Send(SimFrame::Make(id, reply), "test");
        // The read succeeds for each row; only the bytes 00 01 mean open, the others leave the lid
        // closed.
        QVERIFY(read.get());
        QCOMPARE(open, opens);
        OnBus([&] { board.SetSilent(false); });
    }

    void silentAndShortBoard_data() { SilentOrShortRows(); }
    void silentAndShortBoard()
    {
        QFETCH(bool, silent);
        OnBus([&] {
            board.SetSilent(silent);
            board.SetShortReplies(!silent);
        });
        PowerController client = Client();
        double volts = 7;
        QVERIFY(!client.Get5V(&volts));
        // A failed read leaves the caller's variable as it was, here and for the lid below.
        QCOMPARE(volts, 7.0);
        bool open = true;
        QVERIFY(!client.LidState(&open));
        QVERIFY(open);
        QString result;
        QVERIFY(!client.CheckPowerLevels(result));
        // With no usable reply all five rails count as failed, shown as 0; the negative rail keeps
        // its sign.
        QCOMPARE(result, QString(" 5V:0 24V:0 36V:0 12V:0 -12V:-0"));
        OnBus([&] {
            board.SetSilent(false);
            board.SetShortReplies(false);
        });
    }

    void withoutBus()
    {
        NoBus noBus;
        PowerController client = Client();
        double volts = 7;
        // Without a bus the reads succeed with 0 V and a closed lid, yet the level check further
        // down fails.
        QVERIFY(client.Get12V(&volts));
        QCOMPARE(volts, 0.0);
        bool open = true;
        QVERIFY(client.LidState(&open));
        QVERIFY(!open);
        QString result;
        QVERIFY(!client.CheckPowerLevels(result));
        QVERIFY(client.PowerOff());
    }
};

QTEST_GUILESS_MAIN(TestPowerController)
#include "tst_powercontroller.moc"
