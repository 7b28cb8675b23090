/*
 * Feeds hand-built wire bytes to a simulated swath executor and checks its answer on whether a
 * packet is unfinished. The data slot pairs each byte sequence with a reset flag and the expected
 * answer, and Qt runs the test slot once per row with a fresh executor. Rows expected to end
 * between packets must then also accept a whole packet without errors.
 */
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
    // The outer modulo keeps an already aligned block unpadded: 100 bytes gain 412 zeros, while
    // 512 gain none instead of 512.
    wire.append((512 - wire.size() % 512) % 512, '\0');
    return wire;
}

QByteArray WholePacket()
{
    return PaddedBlock(SYNC + END);
}

} // namespace

// Whether the FPGA's image stream stands between packets, and that an image reset drops
// what a job's broken image data left half received, so the next packet parses.
class TestSimImageStream : public QObject
{
    Q_OBJECT

private slots:
    void betweenPackets_data()
    {
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<bool>("imageReset");
        QTest::addColumn<bool>("between");
        // Dropping the last byte leaves the block itself unfinished.
        const QByteArray openBlock = SimImageStream::Block(SYNC + END).chopped(1);
        // This block is complete and padded but lacks END, so only the packet stays open.
        const QByteArray openPacket = PaddedBlock(SYNC + QByteArray::fromHex("0500f00000000001"));
        QTest::newRow("nothing received") << QByteArray() << false << true;
        QTest::newRow("whole packets") << WholePacket() + WholePacket() << false << true;
        QTest::newRow("block mark begun") << QByteArray::fromHex("00000000eeee") << false << false;
        QTest::newRow("block open") << openBlock << false << false;
        QTest::newRow("packet open after its block") << openPacket << false << false;
        QTest::newRow("sync begun") << PaddedBlock(QByteArray::fromHex("ffff")) << false << false;
        QTest::newRow("block open, then an image reset") << openBlock << true << true;
        QTest::newRow("packet open, then an image reset") << openPacket << true << true;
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
        // Further bytes would continue the unfinished data here, not start a new packet.
        if (!between)
            return;
        executor.Receive(WholePacket());
        QVERIFY(executor.BetweenPackets());
        QVERIFY2(executor.TakeErrors().isEmpty(), "the next packet parses");
    }
};

QTEST_GUILESS_MAIN(TestSimImageStream)
#include "tst_simimagestream.moc"
