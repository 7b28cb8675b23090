/*
 * Sends text commands to simulated ink slot and head drive boards and checks both the reply and
 * what became of the board. Each test builds a bus, a board and a SimControl, lets the board's
 * class add its commands, and then calls Execute directly, without a socket. The rows cluster
 * around the limits of the numbers, since a command with a bad number must be refused and leave
 * the board as it was. The effect is read from the chip image for cartridges, and from the `state`
 * command for voltages.
 */
#include "sim/simbus.h"
#include "sim/simcontrol.h"
#include "sim/simheaddriveboard.h"
#include "sim/siminkslotboard.h"

#include <QtTest>

// Commands to the simulated machine that take numbers from whoever drives it.
class TestSimControl : public QObject
{
    Q_OBJECT

private slots:
    void cartridgeNumbers_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("used");
        QTest::addColumn<QString>("reply");
        // The reply to a size that cannot be used. A bad used amount gets the range below instead,
        // so the two replies tell which number was wrong.
        const QString usage =
            "error: cartridge <colour> <size ml> <used ml> <yyyy-mm-dd> [<serial>]";
        // The limit in thousandths of a millilitre is 4294967295, the largest unsigned 32-bit
        // number.
        const QString usedRange = "error: used ml must be from 0 to 4294967.295";
        QTest::newRow("in range") << "220"
                                  << "12.5"
                                  << "ok";
        // Both numbers at their largest: 65535 is the most that two bytes hold.
        QTest::newRow("largest count") << "65535"
                                       << "4294967.295"
                                       << "ok";
        QTest::newRow("used far too large") << "220"
                                            << "1e300" << usedRange;
        // One thousandth more makes 4294967296, which no longer fits 32 bits.
        QTest::newRow("used just too large") << "220"
                                             << "4294967.296" << usedRange;
        QTest::newRow("used negative") << "220"
                                       << "-1" << usedRange;
        // Every ordering comparison with nan is false, so a test only for "below 0" or "above the
        // limit" would let it pass.
        QTest::newRow("used not a number") << "220"
                                           << "nan" << usedRange;
        QTest::newRow("used infinite") << "220"
                                       << "inf" << usedRange;
        QTest::newRow("size negative") << "-5"
                                       << "1" << usage;
        QTest::newRow("size beyond two bytes") << "65536"
                                               << "1" << usage;
    }
    void cartridgeNumbers()
    {
        QFETCH(QString, size);
        QFETCH(QString, used);
        QFETCH(QString, reply);
        SimBus bus;
        SimInkSlotBoard board(0, 0);
        SimControl control(bus);
        SimInkSlotBoard::AddCommands(control, {&board});
        const QByteArray before = board.ChipImage(1);
        QCOMPARE(
            control.Execute(QString("inkslot 0 1 cartridge Cyan %1 %2 2030-01-31").arg(size, used)),
            reply);
        // The chip has to change exactly when the reply is "ok": a refused command must not have
        // written part of its values.
        QCOMPARE(board.ChipImage(1) != before, reply == "ok");
    }

    // The printer tells a swapped cartridge only by the serial on its chip.
    void eachCartridgeHasItsOwnSerial()
    {
        SimBus bus;
        SimInkSlotBoard board(0, 0);
        SimControl control(bus);
        SimInkSlotBoard::AddCommands(control, {&board});
        // Only the channel varies. Colour, amounts and date stay the same, so what tells these
        // cartridges apart has to come from the board.
        const QString command = "inkslot 0 %1 cartridge Cyan 220 10 2030-01-31";
        QCOMPARE(control.Execute(command.arg(1)), QString("ok"));
        // Kept before the same channel is filled again, because the next command replaces the
        // image.
        const QByteArray first = board.ChipImage(1);
        QCOMPARE(control.Execute(command.arg(1)), QString("ok"));
        QCOMPARE(control.Execute(command.arg(2)), QString("ok"));
        // The serial takes six bytes of the chip image, from the fifth on.
        const auto serial = [](const QByteArray& chip) { return chip.mid(4, 6); };
        QVERIFY(serial(board.ChipImage(1)) != serial(first));
        QVERIFY(serial(board.ChipImage(2)) != serial(board.ChipImage(1)));
    }

    // A serial given puts that cartridge (back) in.
    void cartridgeWithItsSerial()
    {
        SimBus bus;
        SimInkSlotBoard board(0, 0);
        SimControl control(bus);
        SimInkSlotBoard::AddCommands(control, {&board});
        const QString command = "inkslot 0 2 cartridge Yellow 220 20 2030-01-31";
        QCOMPARE(control.Execute(command + " 0x123456789ABC"), QString("ok"));
        // The serial is stored low byte first: 0x123456789ABC begins with bc and ends with 12.
        QCOMPARE(board.ChipImage(2).mid(4, 6).toHex(), QByteArray("bc9a78563412"));
        // This is 2 to the power of 48, the first number that needs more than the six bytes of a
        // serial.
        QCOMPARE(control.Execute(command + " 0x1000000000000"),
                 QString("error: cartridge <colour> <size ml> <used ml> <yyyy-mm-dd> [<serial>]"));
        QVERIFY(control.Execute("inkslot").startsWith("error: usage: inkslot <board> <channel>"));
    }

    // Board 8's odd side on carriage head 2, driven at DAC 400 by the amplifier.
    void headVoltageModel_data()
    {
        // `reply` is the answer to the last command of the row, and `voltages` is what both sides
        // show after all of them.
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("voltages");
        // A side that no command has tied to a carriage head shows a fixed 30.00 V.
        QTest::newRow("fixed until driven") << QStringList() << "ok"
                                            << "odd 30.00 V, even 30.00 V";
        QTest::newRow("default gain") << QStringList{"drive odd 2"} << "ok"
                                      << "odd 15.00 V, even 30.00 V";
        // The level times the gain plus the offset: 400 * 0.05 + 1 = 21.
        QTest::newRow("gain and offset") << QStringList{"drive odd 2", "gain odd 0.05 1"} << "ok"
                                         << "odd 21.00 V, even 30.00 V";
        // Head 3 has no drive level in this test, so the side tied to it falls to 0 while the
        // other keeps its fixed voltage.
        QTest::newRow("undriven head") << QStringList{"drive even 3"} << "ok"
                                       << "odd 30.00 V, even 0.00 V";
        // The model would give 15.00 V, and the ceiling cuts it to 12.
        QTest::newRow("ceiling") << QStringList{"drive odd 2", "ceiling odd 12"} << "ok"
                                 << "odd 12.00 V, even 30.00 V";
        QTest::newRow("ceiling lifted")
            << QStringList{"drive odd 2", "ceiling odd 12", "ceiling odd off"} << "ok"
            << "odd 15.00 V, even 30.00 V";
        QTest::newRow("back to fixed") << QStringList{"drive odd 2", "drive odd off"} << "ok"
                                       << "odd 30.00 V, even 30.00 V";
        QTest::newRow("zero readings") << QStringList{"zero on"} << "ok"
                                       << "odd 0.00 V, even 0.00 V";
        // From here on, the rows with an error also show that the refused command left both
        // voltages alone.
        QTest::newRow("bad head") << QStringList{"drive odd x"} << "error: bad head address"
                                  << "odd 30.00 V, even 30.00 V";
        QTest::newRow("gain without offset") << QStringList{"gain odd 0.05"} << "error: bad gain"
                                             << "odd 30.00 V, even 30.00 V";
        QTest::newRow("infinite ceiling") << QStringList{"ceiling even inf"} << "error: bad ceiling"
                                          << "odd 30.00 V, even 30.00 V";
        // The command is accepted but does not change the voltages that `state` shows.
        QTest::newRow("silent from a level") << QStringList{"silentfrom odd 300"} << "ok"
                                             << "odd 30.00 V, even 30.00 V";
        QTest::newRow("silent from no level")
            << QStringList{"silentfrom odd 1024"} << "error: bad DAC level"
            << "odd 30.00 V, even 30.00 V";
        QTest::newRow("no side") << QStringList{"drive left 2"}
                                 << "error: usage: head <address> drive odd|even ..."
                                 << "odd 30.00 V, even 30.00 V";
    }
    void headVoltageModel()
    {
        QFETCH(QStringList, commands);
        QFETCH(QString, reply);
        SimBus bus;
        SimHeadDriveBoard board(8);
        bus.Attach(&board);
        // Stands in for the amplifier: head 2 is driven at level 400, and -1 says that a head has
        // no level.
        board.SetDriveLevel([](int head) { return head == 2 ? 400 : -1; });
        SimControl control(bus);
        SimHeadDriveBoard::AddCommands(control, {&board});
        // Only the last reply is kept, so a row puts the command it is about at the end. Without
        // commands the "ok" set here stands.
        QString last = "ok";
        for (const QString& command : commands)
            last = control.Execute("head 8 " + command);
        QCOMPARE(last, reply);
        // The first two fields between commas are the two sides' voltages; the rest of the state
        // is not compared.
        QTEST(control.Execute("head 8 state").section(',', 0, 1), "voltages");
        bus.Detach(&board);
    }
};

QTEST_GUILESS_MAIN(TestSimControl)
#include "tst_simcontrol.moc"
