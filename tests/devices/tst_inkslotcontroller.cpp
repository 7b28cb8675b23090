/*
 * Runs the ink slot controller against a simulated board on a simulated CAN bus and checks both
 * ends: what the caller gets back, and the frame or board state behind it. The rig holds the bus
 * and its frame log, and the board and the controller under test share one device number. These
 * objects outlive the single tests, so init() puts silence, chip faults and the log back before
 * each test and data row. Bus presence and strict mode are put back by the tests that change them.
 */
#include "devices/canid.h"
#include "devices/cartridgechip.h"
#include "devices/inkslotcontroller.h"
#include "platform/clock.h"
#include "sim/siminkslotboard.h"
#include "simcanrig.h"

#include <QtTest>
#include <cstring>
#include <future>
#include <sys/socket.h>
#include <unistd.h>

using Chip = SimInkSlotBoard::Chip;
// Lets Chip travel in a QVariant, which is how addColumn and QFETCH pass the rows of chipFaults.
// The macro specialises a Qt template, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Chip)

namespace {

constexpr int DEVICE = 1;

// The result is a deep copy, so it keeps its value when the buffer changes later. The default size
// is one chip block, the eight bytes that one EEPROM read or write carries.
QByteArray Bytes(const uint8_t* data, int size = InkSlotController::CHIP_BLOCK)
{
    return QByteArray(reinterpret_cast<const char*>(data), size);
}

} // namespace

class TestInkSlotController : public QObject
{
    Q_OBJECT

    SimCanRig rig;
    SimInkSlotBoard board{1, DEVICE};
    InkSlotController controller{DEVICE};

    // Filters the log by message number alone, so an index into the result counts frames of that
    // message and not of the whole log. Pass atLeast when the frames may still be on their way.
    std::vector<SimFrame> SentOn(int message, size_t atLeast = 0)
    {
        return rig.Sent(atLeast, [message](const SimFrame& frame) {
            return CanId::Message(frame.Id()) == message;
        });
    }

private slots:
    void initTestCase()
    {
        Clock::SetScale(0.2); // reply time-outs of 200 ms stay clear of a loaded machine
        rig.bus.Attach(&board);
    }
    void cleanupTestCase() { rig.bus.Detach(&board); }

    // Qt Test calls this before each test function and again before each data row. Clearing the
    // log is what lets a test take at(0) as its own first frame.
    void init()
    {
        board.SetSilent(false);
        for (int channel = 0; channel < 3; ++channel) {
            board.SetChip(channel, Chip::Present);
            board.SetWriteStatus(channel, 0);
        }
        rig.bus.ClearLog();
    }

    void pressureConversionsAreInverse()
    {
        // Conversion to a count drops the fraction, so a round trip can lose up to one count,
        // about 0.014 in pressure (2.25 / 4095 / 0.4462 / 5 / 0.018). The tolerance of 0.05 leaves
        // room for three counts.
        for (double pressure : {0.0, 12.5, 50.0}) {
            const int count = InkSlotController::Pressure2Count(pressure);
            QVERIFY(count >= 0 && count <= 4095);
            QVERIFY(qAbs(InkSlotController::Count2Pressure(count) - pressure) < 0.05);
        }
        QCOMPARE(InkSlotController::Pressure2Count(50.0), 3816);
    }

    void channelDataRoundTrip()
    {
        QVERIFY(controller.SetChannelData(2, HIGH, CLOCKWISE, 50.0, 12.5));
        // Waits until the frame is in the log; read earlier, the board could still show its old
        // channel state.
        rig.Sent(1);
        const SimInkSlotBoard::Channel pump = board.ChannelState(2);
        QCOMPARE(pump.speed, int(HIGH));
        QCOMPARE(pump.direction, int(CLOCKWISE));
        QCOMPARE(pump.pressure0, 3816); // (0.04 + 50 x 0.018) x 5 x 0.4462 / 2.25 x 4095
        QCOMPARE(pump.pressure1, 1076);
        // Settings for channel n go out as message 37 + n. The first byte holds speed and
        // direction together, then come the two counts, high byte first: 3816 is 0x0EE8 and 1076
        // is 0x0434.
        QCOMPARE(SentOn(39).at(0).Data(), QByteArray::fromHex("130EE80434"));

        PUMP_SPEED speed = OFF;
        PUMP_DIRECTION direction = COUNTER_CLOCKWISE;
        double pressure0 = 0;
        // A null pointer is accepted for a value the caller does not want.
        QVERIFY(controller.GetChannelData(2, &speed, &direction, &pressure0, nullptr));
        QCOMPARE(speed, HIGH);
        QCOMPARE(direction, CLOCKWISE);
        QVERIFY(qAbs(pressure0 - 50.0) < 0.05);
    }

    // Frames that must not appear cannot be waited for, so a valid call goes last. Once its frame
    // is in the log, a frame from one of the refused calls would be there too and the count would
    // exceed 1.
    void channelOutOfRangeSendsNothing()
    {
        PUMP_SPEED speed = MEDIUM;
        PUMP_DIRECTION direction = CLOCKWISE;
        QVERIFY(!controller.SetChannelData(3, LOW, CLOCKWISE, 1, 1));
        QVERIFY(!controller.GetChannelData(-1, &speed, &direction, nullptr, nullptr));
        uint8_t data[8] = {};
        QCOMPARE(controller.ReadChannelEeprom(3, 0, data), EEPROM_OP_COMM_FAIL);
        QCOMPARE(controller.WriteChannelEeprom(-1, 0, data), EEPROM_OP_COMM_FAIL);
        QVERIFY(!controller.SetAuxOutput(3, true));
        QVERIFY(controller.SetAuxOutput(0, true)); // a frame to wait for
        QCOMPARE(int(rig.Sent(1).size()), 1);
        QCOMPARE(speed, MEDIUM);
    }

    // Uses a controller of its own so that the colour names do not stay behind in the shared one.
    // The lookup ignores case and the lowest channel wins: "WHITE1" matches both channel 1 and
    // channel 2 and gives 1.
    void channelByColour()
    {
        InkSlotController byColour(DEVICE);
        byColour.SetChannelColorID(1, "White1");
        byColour.SetChannelColorID(2, "white1");
        byColour.SetChannelColorID(3, "Cyan"); // ignored
        QCOMPARE(byColour.LookupChannelIndexByColorID("WHITE1"), 1);
        QCOMPARE(byColour.LookupChannelIndexByColorID("Cyan"), -1);
        QVERIFY(!byColour.SetChannelData("Cyan", LOW, CLOCKWISE, 0, 0));
        QVERIFY(byColour.SetChannelData("white1", MEDIUM, CLOCKWISE, 0, 0));
        QCOMPARE(CanId::Message(rig.Sent(1).at(0).Id()), 38);
    }

    // Output n is switched by message 48 + n. The on or off state travels in the last part of the
    // identifier, not in the data, which is a single zero byte even for "on".
    void auxOutputs()
    {
        QVERIFY(controller.SetAuxOutput(2, true));
        QVERIFY(controller.SetAuxOutput(1, false));
        const std::vector<SimFrame> sent = rig.Sent(2);
        QCOMPARE(sent[0].Id(), CanId::Make(3, DEVICE, 50, 1));
        QCOMPARE(sent[0].Data(), QByteArray(1, '\0'));
        QCOMPARE(sent[1].Id(), CanId::Make(3, DEVICE, 49, 0));
        QVERIFY(board.AuxOutput(2) && !board.AuxOutput(1));
    }

    // Each frequency is sent as a one-byte period, 1000 / f with the fraction dropped: 16 gives 62
    // (0x3E), 31 gives 32 (0x20) and 62 gives 16 (0x10). The limits 4 and 64 are still taken as
    // they are, giving 250 and 15; beyond them the default periods are expected.
    void runSpeeds_data()
    {
        QTest::addColumn<QList<int>>("frequencies");
        QTest::addColumn<QByteArray>("periods");
        QTest::newRow("defaults") << QList<int>{16, 31, 62} << QByteArray("\x3E\x20\x10");
        QTest::newRow("out of range") << QList<int>{3, 65, 0} << QByteArray("\x3E\x20\x10");
        QTest::newRow("limits") << QList<int>{4, 64, 50} << QByteArray("\xFA\x0F\x14");
    }
    void runSpeeds()
    {
        QFETCH(QList<int>, frequencies);
        QVERIFY(controller.SetRunSpeedsByFrequency(frequencies[0], frequencies[1], frequencies[2]));
        rig.Sent(1);
        QTEST(board.RunSpeeds(), "periods");
    }

    void supplyVoltages()
    {
        board.SetSupplyCounts(408, 1000);
        double v5 = 0;
        double v12 = 0;
        QVERIFY(controller.Get5V(&v5) && controller.Get12V(&v12));
        // Both supplies use the same divisor, so 1000 counts give 12.23989. One count is worth
        // about 0.012 V, so a result that is off by a single count fails.
        QVERIFY(qAbs(v5 - 4.99387) < 1e-5); // 408 / 4095 x 2.25 / 0.0448901...
        QVERIFY(qAbs(v12 - 12.23989) < 1e-5);
        board.SetSilent(true);
        QVERIFY(!controller.Get5V(&v5));
    }

    void readWholeChip()
    {
        SimInkSlotBoard::Cartridge cartridge;
        cartridge.color = "Magenta";
        cartridge.serial = 0x0102030405;
        cartridge.inkUsedML = 12.5;
        board.SetChipImage(1, cartridge.Image());
        uint8_t image[CartridgeChip::SIZE];
        for (int address = 0; address < CartridgeChip::SIZE; address += 8)
            QCOMPARE(controller.ReadChannelEeprom(1, address, image + address), EEPROM_OP_OK);
        QCOMPARE(Bytes(image, CartridgeChip::SIZE), board.ChipImage(1));
        // Version 2, 220 mL, serial, colour; expiry 31-12-2099, checksum; its copy, 12500.
        QCOMPARE(Bytes(image, 17), QByteArray::fromHex("0200dc000504030201004d6167656e7461"));
        // Numbers are stored low byte first: the year 2099 is 0x0833 and appears as 33 08. Used
        // ink is kept in thousandths of a millilitre, so 12.5 becomes 12500, or 0x30D4, and
        // appears as d4 30 after the checksum's copy.
        QCOMPARE(Bytes(image + 64, 24),
                 QByteArray::fromHex("00001f000c003308f000000000000000f0d4300000000000"));
        // The block address rides in the identifier, so the fourth read of channel 1 carries 3 x 8
        // = 24.
        QCOMPARE(SentOn(41, 16).at(3).Id(), CanId::Make(3, DEVICE, 41, 24));
    }

    void chipFaults_data()
    {
        QTest::addColumn<Chip>("chip");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<int>("writeStatus");
        QTest::addColumn<int>("read");
        QTest::addColumn<int>("written");
        QTest::newRow("present") << Chip::Present << false << 0 << int(EEPROM_OP_OK)
                                 << int(EEPROM_OP_OK);
        QTest::newRow("absent") << Chip::Absent << false << 0 << int(EEPROM_OP_NO_TARGET)
                                << int(EEPROM_OP_NO_TARGET);
        QTest::newRow("busy") << Chip::Busy << false << 0 << int(EEPROM_OP_BUS_BUSY)
                              << int(EEPROM_OP_BUS_BUSY);
        QTest::newRow("bus error")
            << Chip::BusError << false << 0 << int(EEPROM_OP_BUS_ERROR) << int(EEPROM_OP_BUS_ERROR);
        // The chip itself answers, so the read succeeds and only the write reports the status.
        QTest::newRow("write status 7")
            << Chip::Present << false << 7 << int(EEPROM_OP_OK) << int(EEPROM_OP_WRITE_ERROR);
        QTest::newRow("silent board")
            << Chip::Present << true << 0 << int(EEPROM_OP_COMM_FAIL) << int(EEPROM_OP_COMM_FAIL);
    }
    void chipFaults()
    {
        QFETCH(Chip, chip);
        QFETCH(bool, silent);
        QFETCH(int, writeStatus);
        QFETCH(int, written);
        board.SetChipImage(0, QByteArray(128, '\x11'));
        board.SetChip(0, chip);
        board.SetWriteStatus(0, writeStatus);
        board.SetSilent(silent);

        uint8_t data[8];
        // The fill differs from the chip's 0x11, so the buffer shows whether the read touched it.
        std::memset(data, 0x55, sizeof data);
        const EEPROM_OP_RESULT read = controller.ReadChannelEeprom(0, 80, data);
        QTEST(int(read), "read");
        // Only a good read writes the caller's buffer.
        QCOMPARE(Bytes(data), QByteArray(8, read == EEPROM_OP_OK ? '\x11' : '\x55'));

        const uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        QTEST(int(controller.WriteChannelEeprom(0, 88, block)), "written");
        // Compares two truths: the block is in the chip exactly when the write reported success. A
        // failed write that still changed the chip is caught as well.
        QCOMPARE(board.ChipImage(0).mid(88, 8) == Bytes(block), written == EEPROM_OP_OK);
        // The request goes out in every row, even when the chip is absent or the board is silent.
        const SimFrame write = SentOn(43, 1).at(0);
        QCOMPARE(write.Id(), CanId::Make(3, DEVICE, 43, 88));
        QCOMPARE(write.Data(), Bytes(block));
    }

    void writeReplyForAnotherChannelFails()
    {
        // With the board silent, the reply sent below is the only one. The write blocks until it
        // has a result, so it runs on a second thread.
        board.SetSilent(true);
        const uint8_t block[8] = {};
        std::future<EEPROM_OP_RESULT> result = std::async(
            std::launch::async, [&] { return controller.WriteChannelEeprom(2, 0, block); });
        // The request must be out first; a reply sent before it would not fall into the
        // controller's wait.
        SentOn(45, 1);
        // The first data byte is 1 while the write went to channel 2, so this reply must not count
        // as its success.
        rig.bus.Send(SimFrame::Make(CanId::Make(3, DEVICE, 47), QByteArray("\x01\x00\x00", 3)),
                     "other board");
        QCOMPARE(result.get(), EEPROM_OP_COMM_FAIL);
    }

    void messagesBelowTheBoardsOwnAreRefused_data()
    {
        QTest::addColumn<int>("message");
        QTest::newRow("3") << 3; // 0-2 belong to the boot loader
        QTest::newRow("31") << 31;
    }
    void messagesBelowTheBoardsOwnAreRefused()
    {
        QFETCH(int, message);
        rig.bus.SetStrict(true);
        // Sends as a raw bus client, past the controller, with as many data bytes as a channel
        // settings frame has.
        const int client = rig.bus.Connect();
        const can_frame frame =
            SimFrame::Make(CanId::Make(3, DEVICE, message), "\x7F\x7F\x7F\x7F\x7F");
        QCOMPARE(send(client, &frame, sizeof frame, 0), ssize_t(sizeof frame));
        QTRY_VERIFY(!rig.bus.Violations().isEmpty());
        close(client);
        rig.bus.SetStrict(false);
        const QString violation = rig.bus.Violations().last();
        // The space after the number keeps "msg 3 " from matching a report about message 31.
        QVERIFY2(violation.startsWith("no board expects") &&
                     violation.contains(QString("msg %1 ").arg(message)),
                 qPrintable(violation));
    }

    // Without a bus the calls differ: GetChannelData succeeds as if all data were zero, a chip
    // write reports success, and a chip read fails. Count 0 converts to -0.04 / 0.018, about
    // -2.22, and not to zero pressure.
    void withoutBus()
    {
        ESDCAN::SetCanPresentState(false);
        PUMP_SPEED speed = HIGH;
        PUMP_DIRECTION direction = CLOCKWISE;
        double pressure0 = 1;
        uint8_t data[8] = {};
        const bool got = controller.GetChannelData(0, &speed, &direction, &pressure0, nullptr);
        const EEPROM_OP_RESULT read = controller.ReadChannelEeprom(0, 0, data);
        const EEPROM_OP_RESULT written = controller.WriteChannelEeprom(0, 0, data);
        // Put back before the first check, because a failing QVERIFY returns at once and would
        // leave the bus absent for whatever runs next.
        ESDCAN::SetCanPresentState(true);
        QVERIFY(got);
        QCOMPARE(speed, OFF);
        QCOMPARE(direction, COUNTER_CLOCKWISE);
        QVERIFY(qAbs(pressure0 + 0.04 / 0.018) < 1e-9);
        QCOMPARE(read, EEPROM_OP_COMM_FAIL);
        QCOMPARE(written, EEPROM_OP_OK);
        QVERIFY(rig.Sent().empty());
    }
};

QTEST_GUILESS_MAIN(TestInkSlotController)
#include "tst_inkslotcontroller.moc"
