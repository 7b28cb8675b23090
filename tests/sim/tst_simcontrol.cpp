#include "sim/simbus.h"
#include "sim/simcontrol.h"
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
        const QString usage = "error: cartridge <colour> <size ml> <used ml> <yyyy-mm-dd>";
        const QString usedRange = "error: used ml must be from 0 to 4294967.295";
        QTest::newRow("in range") << "220"
                                  << "12.5"
                                  << "ok";
        QTest::newRow("largest count") << "65535"
                                       << "4294967.295"
                                       << "ok";
        QTest::newRow("used far too large") << "220"
                                            << "1e300" << usedRange;
        QTest::newRow("used just too large") << "220"
                                             << "4294967.296" << usedRange;
        QTest::newRow("used negative") << "220"
                                       << "-1" << usedRange;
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
        QCOMPARE(board.ChipImage(1) != before, reply == "ok");
    }
};

QTEST_GUILESS_MAIN(TestSimControl)
#include "tst_simcontrol.moc"
