/*
 * Checks that what JobStream produces can be decoded again and has the expected layout. One test
 * sends byte patterns through PackBits and UnpackBits and bounds the packed size, one walks the
 * blocks of a swath payload and unpacks them, and one builds a small job and walks its blocks by
 * their length fields.
 */
#include "jobstream.h"

#include <QtTest>

// The host tool's stream builder: other tests, the simulator and people rely on its output.
class TestJobStream : public QObject
{
    Q_OBJECT

private slots:
    void packBitsRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("single") << QByteArray("a");
        QTest::newRow("literal") << QByteArray("abc");
        QTest::newRow("run") << QByteArray(3, 'a');
        QTest::newRow("pairs") << QByteArray("aabbccdd");
        // 300 equal bytes exceed the 128 that one PackBits run can hold, so the run has to be
        // split.
        QTest::newRow("long run") << QByteArray(300, '\0');
        QByteArray ramp;
        for (int i = 0; i < 300; ++i)
            ramp.append(char(i));
        QTest::newRow("long literal") << ramp;
        QTest::newRow("mixed") << ramp + QByteArray(130, 'x') + "yz" + ramp.left(127) + "qq";
    }
    void packBitsRoundTrip()
    {
        QFETCH(QByteArray, raw);
        const QByteArray packed = JobStream::PackBits(raw);
        QCOMPARE(JobStream::UnpackBits(packed), raw);
        // Worst case is one control byte per started 128 literals: 300 bytes may grow by (300 +
        // 127) / 128 = 3, an empty input by 0.
        QVERIFY(packed.size() <= raw.size() + (raw.size() + 127) / 128);
    }

    // Compressed blocks "00000000 EEEEEEEE <length>" whose bytes decode to fire records.
    void swathPayloadHoldsFireRecords()
    {
        int uncompressed = 0;
        const QByteArray payload = JobStream::SwathPayload(400, 2, 5, &uncompressed);
        QByteArray decoded;
        int blocks = 0;
        for (int pos = 0; pos < payload.size(); ++blocks) {
            QCOMPARE(payload.mid(pos, 8), QByteArray::fromHex("00000000eeeeeeee"));
            const int length = qFromLittleEndian<qint32>(payload.constData() + pos + 8);
            decoded += JobStream::UnpackBits(payload.mid(pos + 12, length));
            pos += 12 + length;
        }
        QVERIFY(blocks > 1);
        QCOMPARE(decoded.size(), uncompressed);
        QCOMPARE(uncompressed, 400 * 2 * 51);
        for (int record = 0; record < 800; ++record) {
            QCOMPARE(decoded.mid(record * 51, 3), QByteArray("\x30\x00", 2) + char(1 + record % 2));
        }
    }

    void jobFileHoldsOnlyDataBlocks()
    {
        JobStream::Options options;
        options.layers = 2;
        options.swathsPerLayer = 2;
        options.checksum = true;
        options.resync = true;
        options.queries = QStringList{"get status"};
        const JobStream::Job job = JobStream::Build(options);
        QList<int> commands;
        for (int pos = 0; pos < job.jobFile.size();) {
            commands << quint8(job.jobFile[pos]);
            // One type byte, four little-endian length bytes, then the payload.
            pos += 5 + qFromLittleEndian<qint32>(job.jobFile.constData() + pos + 1);
        }
        // After 1, 2 and 3 each layer is a 4 followed by its two swaths as 5; queries and resync
        // add nothing here.
        QCOMPARE(commands, (QList<int>{1, 2, 3, 4, 5, 5, 4, 5, 5}));
        QCOMPARE(job.stream.at(job.stream.size() - 1), char(254));
        QVERIFY(job.stream.contains(JobStream::Md5Hex(job.jobFile)));
    }
};

QTEST_GUILESS_MAIN(TestJobStream)
#include "tst_jobstream.moc"
