#include "liveprinter.h"

#include <QtTest>

namespace {

// Bus addresses of the simulated machine, as its boards answer them.
constexpr int GROUP_MOTION = 2;
constexpr int GROUP_INK = 3;
constexpr int CARRIAGE = 1;
constexpr int TABLE = 2;
constexpr int STATION = 13;
constexpr int MSG_HOME = 14;

constexpr int POWER_UP_MS = 90000;

// The running number of the first frame a client of the bus (the printer) sent to
// `group`/`device` (with `message`, unless -1); -1 when there is none.
qint64 FirstSent(const std::vector<LivePrinter::Frame>& frames, int group, int device,
                 int message = -1)
{
    for (const LivePrinter::Frame& frame : frames) {
        if (frame.from.startsWith("client ") && frame.group == group && frame.device == device &&
            (message < 0 || frame.message == message))
            return frame.index;
    }
    return -1;
}

} // namespace

// The print road as an operator walks it, on the whole printer: the program, the simulated
// machine and the test management box, each its own process, driven from outside only.
class TestOperatorPrint : public QObject
{
    Q_OBJECT

    LivePrinter printer;

private slots:
    void initTestCase() { QCOMPARE(printer.Start(), QString()); }

    void cleanupTestCase() { QCOMPARE(printer.Stop(), QString()); }

    // Power-up: the station lowers the caps, both axes home, the heads are capped again
    // and the printer reports idle.
    void powersUpToIdle()
    {
        QVERIFY2(printer.WaitForState("PRINTER_IDLE", POWER_UP_MS), qPrintable(printer.Log()));
        const std::vector<LivePrinter::Frame> frames = printer.Frames();
        const qint64 lowered = FirstSent(frames, GROUP_INK, STATION);
        QVERIFY(lowered >= 0);
        QVERIFY(FirstSent(frames, GROUP_MOTION, CARRIAGE, MSG_HOME) > lowered);
        QVERIFY(FirstSent(frames, GROUP_MOTION, TABLE, MSG_HOME) > lowered);
        QVERIFY(printer.Devsim("carriage state").contains("homed yes"));
        QVERIFY(printer.Devsim("table state").contains("homed yes"));
        QVERIFY(printer.Devsim("station 1 state").startsWith("platform up"));
        QVERIFY(printer.Log().contains("Printer State: PRINTER_IDLE"));
    }
};

QTEST_MAIN(TestOperatorPrint)
#include "tst_operatorprint.moc"
