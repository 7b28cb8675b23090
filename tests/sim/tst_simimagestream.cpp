#include "sim/simimagestream.h"
#include "sim/simswathexecutor.h"

#include <QtTest>

namespace {

const QByteArray SYNC = QByteArray::fromHex("00000000ffffffff");
const QByteArray END(2, '\0');

// What happens to the carriage after the wire bytes arrived.
constexpr int NONE = 0;
constexpr int IMAGE_RESET = 1;
constexpr int POWER_UP = 2;

// A block of `plain`, padded to whole 512-byte blocks.
QByteArray PaddedBlock(const QByteArray& plain)
{
    QByteArray wire = SimImageStream::Block(plain);
    wire.append((512 - wire.size() % 512) % 512, '\0');
    return wire;
}

} // namespace

// Whether the FPGA's image stream stands between packets, which the print fuzz target asks
// before each print: an open block left by an earlier job is cleared by an image reset or a
// power-up.
class TestSimImageStream : public QObject
{
    Q_OBJECT

private slots:
    void betweenPackets_data()
    {
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<int>("reset");
        QTest::addColumn<bool>("between");
        const QByteArray packet = PaddedBlock(SYNC + END);
        const QByteArray openBlock = SimImageStream::Block(SYNC + END).chopped(1);
        QTest::newRow("nothing received") << QByteArray() << NONE << true;
        QTest::newRow("whole packets") << packet + packet << NONE << true;
        QTest::newRow("block mark begun") << QByteArray::fromHex("00000000eeee") << NONE << false;
        QTest::newRow("block open") << openBlock << NONE << false;
        QTest::newRow("block open, then image reset") << openBlock << IMAGE_RESET << true;
        QTest::newRow("block open, then power-up") << openBlock << POWER_UP << true;
        QTest::newRow("packet open after its block")
            << PaddedBlock(SYNC + QByteArray::fromHex("0500f00000000001")) << NONE << false;
        QTest::newRow("sync begun") << PaddedBlock(QByteArray::fromHex("ffff")) << NONE << false;
    }
    void betweenPackets()
    {
        QFETCH(QByteArray, wire);
        QFETCH(int, reset);
        QFETCH(bool, between);
        SimSwathExecutor executor;
        executor.Receive(wire);
        if (reset == IMAGE_RESET)
            executor.ResetImage();
        if (reset == POWER_UP)
            executor.PowerUp();
        QCOMPARE(executor.BetweenPackets(), between);
        QVERIFY2(executor.TakeErrors().isEmpty(), "the stream is well formed");
    }
};

QTEST_GUILESS_MAIN(TestSimImageStream)
#include "tst_simimagestream.moc"
