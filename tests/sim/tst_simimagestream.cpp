#include "sim/simimagestream.h"
#include "sim/simswathexecutor.h"

#include <QtTest>

namespace {

const QByteArray SYNC = QByteArray::fromHex("00000000ffffffff");
const QByteArray END(2, '\0');

// A block of `plain`, padded to whole 512-byte blocks.
QByteArray PaddedBlock(const QByteArray& plain)
{
    QByteArray wire = SimImageStream::Block(plain);
    wire.append((512 - wire.size() % 512) % 512, '\0');
    return wire;
}

} // namespace

// Whether the FPGA's image stream stands between packets, which the print fuzz target asks
// before it holds a print to the FPGA's checks.
class TestSimImageStream : public QObject
{
    Q_OBJECT

private slots:
    void betweenPackets_data()
    {
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<bool>("imageReset");
        QTest::addColumn<bool>("between");
        const QByteArray packet = PaddedBlock(SYNC + END);
        const QByteArray openBlock = SimImageStream::Block(SYNC + END).chopped(1);
        QTest::newRow("nothing received") << QByteArray() << false << true;
        QTest::newRow("whole packets") << packet + packet << false << true;
        QTest::newRow("block mark begun") << QByteArray::fromHex("00000000eeee") << false << false;
        QTest::newRow("block open") << openBlock << false << false;
        QTest::newRow("block open through an image reset") << openBlock << true << false;
        QTest::newRow("packet open after its block")
            << PaddedBlock(SYNC + QByteArray::fromHex("0500f00000000001")) << false << false;
        QTest::newRow("sync begun") << PaddedBlock(QByteArray::fromHex("ffff")) << false << false;
    }
    void betweenPackets()
    {
        QFETCH(QByteArray, wire);
        QFETCH(bool, imageReset);
        QFETCH(bool, between);
        SimSwathExecutor executor;
        executor.Receive(wire);
        if (imageReset)
            executor.ResetImage();
        QCOMPARE(executor.BetweenPackets(), between);
        QVERIFY2(executor.TakeErrors().isEmpty(), "the stream is well formed");
    }
};

QTEST_GUILESS_MAIN(TestSimImageStream)
#include "tst_simimagestream.moc"
