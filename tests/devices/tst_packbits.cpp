/*
 * Checks the run-length coder against hand-worked byte strings, seeded random data, damaged input
 * and an output limit. The expected strings follow one scheme: a header of 00 to 7f is followed by
 * that many plus one literal bytes, a header of 81 to ff repeats the next byte 257 minus header
 * times, and 80 does nothing. Encoding is pinned byte for byte, including how short pairs are
 * merged into literals, while the round trips compare content and size. The limit tests make sure
 * that decoding never yields more than the caller allows.
 */
#include "devices/packbitscompression.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {

// fromHex() skips characters that are not hex digits, so a typing error changes the test data
// without any message.
QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// Neighbouring bytes always differ, so the result holds no run at all. Values wrap from ff to 00.
QByteArray Counting(int from, int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes.append(char(from + i));
    return bytes;
}

// Swath-like data: runs of every length mixed with literal stretches.
QByteArray MixedData(quint32 seed, int size)
{
    // The fixed seed makes each run of the test see the same bytes. Lengths go from 1 to 299 and
    // so fall on both sides of the 128-byte limit of one header.
    QRandomGenerator random(seed);
    QByteArray bytes;
    while (bytes.size() < size) {
        const int length = int(random.bounded(1, 300));
        if (random.bounded(2))
            bytes.append(length, char(random.bounded(256)));
        else
            for (int i = 0; i < length; ++i)
                bytes.append(char(random.bounded(256)));
    }
    // The last stretch usually overshoots and is cut to the exact size.
    bytes.truncate(size);
    return bytes;
}

} // namespace

class TestPackbits : public QObject
{
    Q_OBJECT

private slots:
    void encodesExactly_data();
    void encodesExactly();
    void reservesHeaderRoom();
    void roundTrips_data();
    void roundTrips();
    void decodesOddInput_data();
    void decodesOddInput();
    void decodingStopsAtTheLimit_data();
    void decodingStopsAtTheLimit();
};

void TestPackbits::encodesExactly_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QByteArray>("encoded");
    QTest::newRow("literal") << Hex("616263") << Hex("02616263");
    // Header fe is 254, and 257 - 254 gives three copies.
    QTest::newRow("run") << Hex("616161") << Hex("fe61");
    QTest::newRow("run then single") << Hex("616162") << Hex("ff610062");
    // No literal is open before either pair, so both stay runs.
    QTest::newRow("two pairs") << Hex("61616262") << Hex("ff61ff62");
    // Merging takes 5 bytes; splitting into 0061 ff62 0061 would take 6.
    QTest::newRow("pair merged into literal") << Hex("61626261") << Hex("0361626261");
    // The first pair has literals on both sides and is absorbed. The last has nothing after it, so
    // a run costs no extra header.
    QTest::newRow("pair merged, pair at end kept") << Hex("616262636464") << Hex("0361626263ff64");
    // 130 is 128 + 2, giving header 81 for 128 copies and ff for two.
    QTest::newRow("run over 128") << QByteArray(130, 'x') << Hex("8178ff78");
    QTest::newRow("run of 129 leaves a literal") << QByteArray(129, 'x') << Hex("81780078");
    QTest::newRow("512 zeros") << QByteArray(512, '\0') << Hex("8100810081008100");
    // The 80 at the end is the 129th value, a data byte after header 00, not a no-operation code.
    QTest::newRow("literal never exceeds 128")
        << Counting(0, 129) << QByteArray(1, char(0x7f)) + Counting(0, 128) + Hex("0080");
    // 126 literals and the pair make exactly 128, so 01 needs a header of its own.
    QTest::newRow("merge fills the literal")
        << Counting(0, 126) + Hex("aaaa01")
        << QByteArray(1, char(0x7f)) + Counting(0, 126) + Hex("aaaa0001");
    // 127 + 2 would be 129, one too many, so the pair becomes a run.
    QTest::newRow("merge refused near full")
        << Counting(0, 127) + Hex("aaaa01")
        << QByteArray(1, char(0x7e)) + Counting(0, 127) + Hex("ffaa0001");
    // The two bytes left over from the long run follow a run, not a literal, and are not merged.
    QTest::newRow("long run inside literal")
        << Hex("61") + QByteArray(130, 'b') + Hex("63") << Hex("00618162ff620063");
    QTest::newRow("single byte") << Hex("61") << Hex("0061");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestPackbits::encodesExactly()
{
    QFETCH(QByteArray, raw);
    QFETCH(QByteArray, encoded);
    // Compared as hex so that a failure prints readable bytes.
    QCOMPARE(PackbitsCompression::Encode(raw, 0).toHex(), encoded.toHex());
    QCOMPARE(PackbitsCompression::Decode(encoded, raw.size()), raw);
}

void TestPackbits::reservesHeaderRoom()
{
    const QByteArray raw = Hex("616161");
    // The second argument reserves that many zero bytes in front of the encoded data.
    QCOMPARE(PackbitsCompression::Encode(raw, 12), QByteArray(12, '\0') + Hex("fe61"));
    QCOMPARE(raw, Hex("616161"));
}

void TestPackbits::roundTrips_data()
{
    QTest::addColumn<QByteArray>("raw");
    for (quint32 seed = 1; seed <= 6; ++seed)
        QTest::newRow(qPrintable(QString("mixed %1").arg(seed))) << MixedData(seed, 20000);
    QTest::newRow("all literal") << Counting(0, 256).repeated(40);
    QTest::newRow("pairs") << Hex("0101020203030404").repeated(200);
}

void TestPackbits::roundTrips()
{
    QFETCH(QByteArray, raw);
    const QByteArray encoded = PackbitsCompression::Encode(raw, 0);
    // Starts as true, so the check below fails unless Decode() really writes the flag.
    bool overflow = true;
    QCOMPARE(PackbitsCompression::Decode(encoded, raw.size(), &overflow), raw);
    QVERIFY(!overflow);
    // Never worse than one header byte per 128 bytes.
    QVERIFY(encoded.size() <= raw.size() + (raw.size() + 127) / 128);
}

void TestPackbits::decodesOddInput_data()
{
    QTest::addColumn<QByteArray>("encoded");
    QTest::addColumn<QByteArray>("decoded");
    // Damaged input yields whatever could be decoded: 80 is skipped, a run header without its byte
    // adds nothing, and header 05, which promises six bytes, delivers the three that exist.
    QTest::newRow("no-operation code") << Hex("800061") << Hex("61");
    QTest::newRow("run header without its byte") << Hex("0061fe") << Hex("61");
    QTest::newRow("literal cut short") << Hex("05616263") << Hex("616263");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestPackbits::decodesOddInput()
{
    QFETCH(QByteArray, encoded);
    QFETCH(QByteArray, decoded);
    // The limit is far above any row's output, so it plays no part here.
    QCOMPARE(PackbitsCompression::Decode(encoded, 1000), decoded);
}

void TestPackbits::decodingStopsAtTheLimit_data()
{
    QTest::addColumn<QByteArray>("encoded");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QByteArray>("decoded");
    QTest::addColumn<bool>("overflow");
    // Unlimited, this would give 1,280,000 bytes. It has to stop within the third run, after 128 +
    // 128 + 44.
    QTest::newRow("runs beyond the limit")
        << Hex("8100").repeated(10000) << 300 << QByteArray(300, '\0') << true;
    QTest::newRow("literal beyond the limit") << Hex("03616263640061") << 2 << Hex("6162") << true;
    // Filling the limit exactly is not an overflow; something must be left over, as in the next
    // row, where one byte meets a limit of 0.
    QTest::newRow("exactly the limit") << Hex("fe61") << 3 << Hex("616161") << false;
    QTest::newRow("zero limit") << Hex("0061") << 0 << QByteArray() << true;
}

void TestPackbits::decodingStopsAtTheLimit()
{
    QFETCH(QByteArray, encoded);
    QFETCH(int, limit);
    QFETCH(QByteArray, decoded);
    QFETCH(bool, overflow);
    // Starts as the opposite of the expected value, so an unwritten flag is noticed.
    bool cut = !overflow;
    QCOMPARE(PackbitsCompression::Decode(encoded, limit, &cut), decoded);
    QCOMPARE(cut, overflow);
}

QTEST_GUILESS_MAIN(TestPackbits)
#include "tst_packbits.moc"
