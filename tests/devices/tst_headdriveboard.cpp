/*
 * Checks HeadDriveBoard on its own: the conversion of heater values and ADC counts, then readings
 * and settings exchanged with one simulated board. Each case that needs the bus makes a fresh
 * client, but the simulator is shared by the whole run, so a case that silences it, shortens its
 * replies or blocks its heater has to undo that. Simulator state is set and read through OnBus.
 * The last case covers a client working with no bus.
 */
#include "boardrig.h"
#include "devices/headdriveboard.h"
#include "platform/clock.h"
#include "sim/simheaddriveboard.h"

#include <QtTest>
#include <cmath>

namespace {

constexpr int ADDRESS = 9;

QByteArray Bytes(const uint8_t* data, int size)
{
    return QByteArray(reinterpret_cast<const char*>(data), size);
}

} // namespace

class TestHeadDriveBoard : public QObject
{
    Q_OBJECT

private:
    SimHeadDriveBoard board{ADDRESS};
    std::unique_ptr<BoardRig> rig;

    HeadDriveBoard Client() { return HeadDriveBoard(ADDRESS, rig->can.get()); }
    void OnBus(const std::function<void()>& change) { rig->bus.Call(change); }

private slots:
    void initTestCase()
    {
        Clock::SetScale(0.05);
        rig = std::make_unique<BoardRig>(std::initializer_list<SimBoard*>{&board});
    }
    void cleanupTestCase()
    {
        QVERIFY2(rig->bus.Violations().isEmpty(), qPrintable(rig->bus.Violations().join('\n')));
        rig.reset();
    }

    void heaterValueBytes_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QByteArray>("bytes");
        // Heater values are signed fixed point with 16 fraction bits: 40.5 * 65536 is 0x00288000,
        // sent lowest byte first as 00 80 28 00.
        QTest::newRow("40.5") << 40.5 << QByteArray("00 80 28 00");
        QTest::newRow("0") << 0.0 << QByteArray("00 00 00 00");
        // Negative values use two's complement: -1.5 * 65536 is 0xFFFE8000, which gives 00 80 fe
        // ff.
        QTest::newRow("-1.5") << -1.5 << QByteArray("00 80 fe ff");
    }
    // Sent little-endian, read back big-endian: the same value either way, sign included.
    void heaterValueBytes()
    {
        QFETCH(double, value);
        uint8_t sent[4] = {};
        QVERIFY(HeadDriveBoard::ConvertHeaterValue(sent, value));
        QTEST(Bytes(sent, 4).toHex(' '), "bytes");
        const uint8_t readBack[4] = {sent[3], sent[2], sent[1], sent[0]};
        QCOMPARE(HeadDriveBoard::ComputeHeaterValue(readBack), value);
    }

    void conversions()
    {
        // The order of a reply, highest byte first: 0x0028 is the whole part 40 and 0x8000 the
        // half.
        const uint8_t temperature[4] = {0x00, 0x28, 0x80, 0x00};
        QCOMPARE(HeadDriveBoard::ComputeHeaterValue(temperature), 40.5);
        QCOMPARE(HeadDriveBoard::ComputeOutputVoltageWithADCCount(0), 0.0);
        // Count 4095 comes to about 55.7 V; scaling by ten before rounding compares to a tenth of
        // a volt.
        QCOMPARE(std::round(HeadDriveBoard::ComputeOutputVoltageWithADCCount(4095) * 10), 557.0);
        uint8_t untouched[4] = {1, 2, 3, 4};
        // A signed 16-bit whole part ends at 32767, so 40000 does not fit. The call refuses it and
        // must leave the buffer as it was.
        QVERIFY(!HeadDriveBoard::ConvertHeaterValue(untouched, 40000.0));
        QCOMPARE(Bytes(untouched, 4).toHex(' '), QByteArray("01 02 03 04"));
    }

    void readings()
    {
        OnBus([&] {
            board.SetVoltages(31.0, 11.5);
            board.SetTemperature(41.25);
            board.SetSerialNumber("ABCDEFGH1234");
            board.SetPartNumber("PN-77");
        });
        HeadDriveBoard client = Client();
        double odd = 0;
        double even = 0;
        QVERIFY(client.GetOddVoltage(odd));
        QVERIFY(client.GetEvenVoltage(even));
        // The reading comes from an ADC count. With about 55.7 V over 4095 counts one step is near
        // 0.014 V, so the set voltage returns only to within such a step.
        QVERIFY(std::abs(odd - 31.0) < 0.02);
        QVERIFY(std::abs(even - 11.5) < 0.02);
        double degrees = 0;
        QVERIFY(client.GetHeaterTemp(degrees));
        // 41.25 is a whole number of 1/65536 steps, so unlike the voltages it needs no tolerance.
        QCOMPARE(degrees, 41.25);
        QCOMPARE(client.GetSN(), QString("ABCDEFGH1234"));
        QCOMPARE(client.GetPN(), QString("PN-77"));
    }

    void vpp_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<double>("vpp1");
        QTest::addColumn<double>("vpp2");
        QTest::newRow("number") << QByteArray("12.5") << false << true << 12.5 << 12.5;
        QTest::newRow("five characters") << QByteArray("21.75") << false << true << 21.75 << 21.75;
        // A reply that is no number still counts as answered, but the value falls back to 20 for
        // Vpp1 and 0 for Vpp2.
        QTest::newRow("letters") << QByteArray("abc") << false << true << 20.0 << 0.0;
        // The same fallback values as for letters, so only the return value tells a silent board
        // from an unreadable reply.
        QTest::newRow("no reply") << QByteArray("12.5") << true << false << 20.0 << 0.0;
    }
    void vpp()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, silent);
        QFETCH(double, vpp1);
        QFETCH(double, vpp2);
        OnBus([&] {
            // Relies on the four Vpp message numbers being consecutive, from odd Vpp1 to even
            // Vpp2.
            for (int message = HeadDriveBoard::MSG_GET_ODD_VPP1;
                 message <= HeadDriveBoard::MSG_GET_EVEN_VPP2; ++message)
                board.SetVpp(message, text);
            board.SetSilent(silent);
        });
        HeadDriveBoard client = Client();
        // No row expects -5, so a value the client failed to write shows up.
        double values[4] = {-5, -5, -5, -5};
        // A braced list is evaluated from left to right, so the four requests are finished before
        // the board is made to answer again.
        const bool answered[4] = {client.GetOddVpp1(values[0]), client.GetEvenVpp1(values[1]),
                                  client.GetOddVpp2(values[2]), client.GetEvenVpp2(values[3])};
        OnBus([&] { board.SetSilent(false); });
        for (int i = 0; i < 4; ++i) {
            QTEST(answered[i], "answered");
            // Entries 0 and 1 are the Vpp1 readings, 2 and 3 the Vpp2 readings; odd and even share
            // their expected value.
            QCOMPARE(values[i], i < 2 ? vpp1 : vpp2);
        }
    }

    void heaterSettings()
    {
        HeadDriveBoard client = Client();
        QVERIFY(client.SetTempTarget(40.5));
        QVERIFY(client.SetTempKp(2.0));
        QVERIFY(client.SetTempKi(0.5));
        QVERIFY(client.SetTempKd(0.125));
        QVERIFY(client.SetTempILimit(-2.25));
        QVERIFY(client.SetHeaterState(true)); // the reply follows the frame: all are in
        double settings[5] = {};
        bool heaterOn = false;
        OnBus([&] {
            // The five setting messages follow each other in the order target, Kp, Ki, Kd, ILimit,
            // which is also the order of the checks below.
            for (int i = 0; i < 5; ++i)
                settings[i] = board.HeaterSetting(HeadDriveBoard::MSG_SET_TEMP_TARGET + i);
            heaterOn = board.HeaterOn();
        });
        QCOMPARE(settings[0], 40.5);
        QCOMPARE(settings[1], 2.0);
        QCOMPARE(settings[2], 0.5);
        QCOMPARE(settings[3], 0.125);
        QCOMPARE(settings[4], -2.25);
        QVERIFY(heaterOn);
        // The heater has to be off before it is stuck. The later request for on then finds it
        // still off, and SetHeaterState must return false.
        QVERIFY(client.SetHeaterState(false));
        OnBus([&] { board.SetHeaterStuck(true); });
        QVERIFY(!client.SetHeaterState(true));
        OnBus([&] { board.SetHeaterStuck(false); });
    }

    void silentAndShortBoard_data() { SilentOrShortRows(); }
    void silentAndShortBoard()
    {
        QFETCH(bool, silent);
        OnBus([&] {
            board.SetSilent(silent);
            // Each row has exactly one fault: the board either says nothing or answers too
            // briefly. The client must treat both as a failed read.
            board.SetShortReplies(!silent);
        });
        HeadDriveBoard client = Client();
        double volts = 5;
        QVERIFY(!client.GetOddVoltage(volts));
        // A failed read overwrites the caller's 5: voltages become -1, which no real reading
        // gives, and the temperature becomes 0.
        QCOMPARE(volts, -1.0);
        double degrees = 5;
        QVERIFY(!client.GetHeaterTemp(degrees));
        QCOMPARE(degrees, 0.0);
        QVERIFY(client.GetSN().isEmpty());
        QVERIFY(client.GetPN().isEmpty());
        QVERIFY(!client.SetHeaterState(false));
        OnBus([&] {
            board.SetSilent(false);
            board.SetShortReplies(false);
        });
    }

    void withoutBus()
    {
        // Has to exist before the client is used and is held until the case ends.
        NoBus noBus;
        HeadDriveBoard client = Client();
        double volts = 5;
        // With no bus the reads succeed with fixed values: 0 V, 20 for Vpp1 and 0 degrees, and an
        // empty serial number.
        QVERIFY(client.GetEvenVoltage(volts));
        QCOMPARE(volts, 0.0);
        double vpp = 5;
        QVERIFY(client.GetOddVpp1(vpp));
        QCOMPARE(vpp, 20.0);
        QVERIFY(client.GetSN().isEmpty());
        double degrees = 5;
        QVERIFY(client.GetHeaterTemp(degrees));
        QCOMPARE(degrees, 0.0);
        // The heater counts as off here: asking for off succeeds, while asking for on is refused,
        // so no caller believes that it is heating.
        QVERIFY(client.SetHeaterState(false));
        QVERIFY(!client.SetHeaterState(true));
    }
};

QTEST_GUILESS_MAIN(TestHeadDriveBoard)
#include "tst_headdriveboard.moc"
