/*
 * Drives a Carriage against a simulated FPGA and compares the image packets it sends with packets
 * put together by hand. A test makes its carriage, sends something, then takes the logged bulk
 * data with ImageTransfers, which also empties the log, and unpacks it with Decode. The expected
 * bytes come from DestinationFrame and MoveRecord; the first is also handed to the carriage as its
 * frame builder. The last test lets the simulated FPGA execute the packets and checks the order of
 * the motion frames that come out.
 */
#include "core/appsettings.h"
#include "devices/canid.h"
#include "devices/carriage.h"
#include "devices/packbitscompression.h"
#include "fpgarig.h"
#include "jobstream.h"
#include "platform/usbport.h"
#include "sim/simfpga.h"

#include <QtEndian>
#include <QtTest>
#include <memory>

namespace {

constexpr int CARRIAGE_DEVICE = 1;
constexpr int TABLE_DEVICE = 2;
constexpr double COUNTS_PER_INCH = 1000.0; // motor counts per inch of either axis

const QVector<CarriageHead> TWO_HEADS = {{"K1", "black", 1, 9, 0.5}, {"W1", "white", 2, 9, 1.5}};

QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// The destination frame image of the motion boards: identifier, counts, 4 zeros.
QByteArray DestinationFrame(bool carriageAxis, float inches, bool checkObstruction)
{
    // Zeroed first, so the last four bytes stay 0 without being written.
    char image[12] = {};
    qToLittleEndian(uint32_t(CanId::Make(CanId::GROUP_MOTION,
                                         carriageAxis ? CARRIAGE_DEVICE : TABLE_DEVICE, 2)),
                    image);
    // Truncated toward zero to whole counts: 0.5 inch gives 500, 3.0 inches give 3000.
    const uint32_t counts = uint32_t(int32_t(inches * COUNTS_PER_INCH));
    // The obstruction check travels in the top bit of the count word: 3000 is 0x00000BB8, and
    // 0x80000BB8 with the check.
    qToLittleEndian(counts | (checkObstruction ? 0x80000000u : 0u), image + 4);
    return QByteArray(image, 12);
}

// Builds one move as it stands in a packet: a 3-byte prefix, whose first two bytes hold the frame
// length 12 with the low byte first, and the 12-byte frame. A record is therefore 15 bytes, the
// figure the offsets in the tests below rely on.
QByteArray MoveRecord(bool carriageAxis, float inches, bool check = false, bool wait = false)
{
    QByteArray frame = DestinationFrame(carriageAxis, inches, check);
    // The wait mark is added to the top byte of the little-endian identifier: 0x04 becomes 0xE4.
    if (wait)
        frame[3] = char(frame[3] + 0xE0);
    return Hex("0c00f1") + frame;
}

// Decodes the compressed blocks of one transfer, checking each block's header.
QByteArray Decode(const QByteArray& wire)
{
    QByteArray plain;
    int at = 0;
    while (at < wire.size()) {
        // Tested before the padding case, because a block header starts with zeros too. Padding is
        // then skipped one byte at a time until exactly four zeros stand before the marker. Near
        // the end mid() returns fewer bytes, so the comparison fails instead of reading past the
        // data.
        if (wire.mid(at, 4) == QByteArray(4, '\0') && wire.mid(at + 4, 4) == Hex("eeeeeeee")) {
            const int length = int(qFromLittleEndian<uint32_t>(wire.constData() + at + 8));
            plain += PackbitsCompression::Decode(wire.mid(at + 12, length), 1 << 24);
            at += 12 + length;
        } else if (wire[at] == '\0') {
            ++at;
        } else {
            // Matches no expected packet, so the caller's comparison fails.
            return "not a block";
        }
    }
    return plain;
}

} // namespace

class TestSwathPackets : public QObject, public FpgaRig
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void nullSwathByteForByte();
    void headFlags_data();
    void headFlags();
    void motionMarksTheTableFrameAndResetsHeads();
    void compressAndAlign_data();
    void compressAndAlign();
    void layerSwathParts_data();
    void layerSwathParts();
    void layerSwathWaitsForRoom();
    void layerSwathRefusesBadInput();
    void spitSwathMovesAndTrigger();
    void layerRunsOnTheFpgaInOrder();

private:
    std::unique_ptr<Carriage> MakeCarriage();
    // The OUT data of every image transfer since the last call.
    QList<QByteArray> ImageTransfers();

    // Handed to each Carriage; as a member it outlives the one a test makes and drops.
    QObject receiver;
};

void TestSwathPackets::initTestCase()
{
    PrepareCarriage(100);
    // With no adjustment the right-to-left trigger in the spit test is plainly 0.53 x 1200 = 636
    // counts.
    AppSettings::Config().CALIBRATION_RIGHT_LEFT_ADJUSTMENT = 0.0;
}

void TestSwathPackets::init()
{
    ConnectFpga();
    sim->SetSwathMs(0);
}

void TestSwathPackets::cleanup()
{
    // Each test therefore also fails on violations the simulation noted, even if its own checks
    // passed.
    const QString violations = DisconnectFpga();
    QVERIFY2(violations.isEmpty(), qPrintable(violations));
}

// Gives a test its carriage with an empty log. A missing FPGA only causes a warning, because
// QVERIFY returns without a value and cannot be used in a function that returns one.
std::unique_ptr<Carriage> TestSwathPackets::MakeCarriage()
{
    bool found = false;
    std::unique_ptr<Carriage> carriage(new Carriage(TWO_HEADS, nullptr, found, &receiver));
    carriage->SetDestinationFrameBuilder(DestinationFrame);
    if (!found)
        qWarning("no simulated FPGA");
    // Drops whatever construction sent, so a test sees its own traffic only.
    sim->ClearLog();
    return carriage;
}

// Rebuilds whole transfers from the logged pieces on endpoint 0x02. A transfer of 40000 bytes is
// logged as 16384, 16384 and 7232; the first two leave a multiple of 16384, so the next piece is
// joined on, and after the third a new transfer starts. The log is emptied at the end, so a test
// that needs other traffic must copy it first.
QList<QByteArray> TestSwathPackets::ImageTransfers()
{
    QList<QByteArray> transfers;
    for (const SimUsbTransfer& transfer : sim->Log()) {
        if (transfer.request.op != UsbPort::BULK || transfer.request.endpoint != 0x02)
            continue;
        // Pieces of one transfer follow each other; a piece shorter than 16 KiB ends it.
        if (transfers.isEmpty() || transfers.last().size() % 16384 != 0)
            transfers.append(transfer.data);
        else
            transfers.last().append(transfer.data);
    }
    sim->ClearLog();
    return transfers;
}

void TestSwathPackets::nullSwathByteForByte()
{
    auto carriage = MakeCarriage();
    carriage->SendNullSwath();
    const QList<QByteArray> sent = ImageTransfers();
    QCOMPARE(sent.size(), 1);
    const QByteArray& wire = sent[0];
    QCOMPARE(wire.size() % 512, 0);
    QCOMPARE(wire.left(8), Hex("00000000eeeeeeee"));
    const int length = int(qFromLittleEndian<uint32_t>(wire.constData() + 8));
    // Behind the 12-byte block header and the compressed data there is only zero padding.
    QVERIFY(wire.mid(12 + length).count('\0') == wire.size() - 12 - length);

    // A start marker, the trigger, the direction mode and one setup record per head make 32 bytes.
    // The trigger is -1200, low byte first, which is -1 inch at 1200 counts per inch, a different
    // scale from the 1000 motor counts.
    QByteArray expected = Hex("00000000ffffffff"
                              "0500f0"
                              "50fbffff"
                              "01"
                              "050001"
                              "10"
                              "0400"
                              "0100"
                              "050002"
                              "10"
                              "0400"
                              "0100");
    // One fire record per head, 48 zero bytes each (0x30 = 48), so no nozzle data is set.
    expected += Hex("300001") + QByteArray(48, '\0') + Hex("300002") + QByteArray(48, '\0');
    // A zero length where the next record would start ends the packet.
    expected += Hex("0000");
    // 32 + 2 x 51 + 2 = 136 bytes so far, hence 376 zeros. The padding is compressed along with
    // the rest.
    expected.append(512 - expected.size(), '\0');
    QCOMPARE(PackbitsCompression::Decode(wire.mid(12, length), 1 << 20).toHex(), expected.toHex());
}

void TestSwathPackets::headFlags_data()
{
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<bool>("waveform");
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("mode");
    QTest::newRow("left to right") << false << false << 0x10 << 1;
    QTest::newRow("right to left") << true << false << 0x12 << 2;
    QTest::newRow("waveform") << false << true << 0x30 << 1;
    // The flags add up: 0x10 as the base, 0x02 for right to left and 0x20 for the waveform. The
    // mode follows the direction alone.
    QTest::newRow("both") << true << true << 0x32 << 2;
}

void TestSwathPackets::headFlags()
{
    QFETCH(bool, reverse);
    QFETCH(bool, waveform);
    QFETCH(int, flags);
    QFETCH(int, mode);
    auto carriage = MakeCarriage();
    // Index 1 is head 2, so the two heads differ in having a waveform.
    carriage->GetHeads()[1]->LoadWaveform(Hex("0102"));
    const QByteArray header = carriage->ConstructSwathHeader(7, reverse, waveform, true, 0);
    QCOMPARE(int(uint8_t(header[15])), mode);
    QCOMPARE(int(uint8_t(header[19])), flags);
    // Head 1 has no waveform: no record follows its setup, even with the flag.
    QCOMPARE(header.mid(24, 3), Hex("050002"));
    // The two loaded bytes still make a full record: a 3-byte prefix and 4096 bytes.
    QCOMPARE(header.size(), 32 + (waveform ? 3 + 4096 : 0));
}

void TestSwathPackets::motionMarksTheTableFrameAndResetsHeads()
{
    auto carriage = MakeCarriage();
    carriage->SendMotion(0.5, 3.0, true, false, true, false);
    // Copied before ImageTransfers empties it; the register writes are looked up in this copy.
    const std::vector<SimUsbTransfer> log = sim->Log();
    const QByteArray plain = Decode(ImageTransfers().value(0));
    // Of the two moves only the table's carries the wait mark.
    const QByteArray moves = MoveRecord(true, 0.5) + MoveRecord(false, 3.0, false, true);
    QCOMPARE(plain.mid(32, moves.size() + 2).toHex(), (moves + Hex("0000")).toHex());
    // The second record starts at 15 and its identifier at 18, which shows the marked top byte
    // 0xE4.
    QCOMPARE(moves.mid(18, 4), Hex("004040e4"));
    QCOMPARE(plain.size(), 512);
    QCOMPARE(carriage->TriggerPoint(), -1.0);

    QList<uint8_t> controlWrites;
    bool afterImage = false;
    for (const SimUsbTransfer& transfer : log) {
        // Only register writes that come after the first image data count here.
        afterImage = afterImage || transfer.request.endpoint == 0x02;
        if (afterImage && transfer.request.endpoint == 0x06 &&
            transfer.data.mid(4, 2) == Hex("0100"))
            controlWrites.append(uint8_t(transfer.data[6]));
    }
    // Register 0 gets the head reset bit and then loses it again.
    QCOMPARE(controlWrites, (QList<uint8_t>{0x01, 0x00}));
}

void TestSwathPackets::compressAndAlign_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("aligned");
    QTest::newRow("empty") << 0 << 0;
    QTest::newRow("one") << 1 << 512;
    QTest::newRow("whole") << 512 << 512;
    QTest::newRow("one over") << 513 << 1024;
}

void TestSwathPackets::compressAndAlign()
{
    QFETCH(int, size);
    QFETCH(int, aligned);
    QByteArray data(size, 'x');
    Carriage::AlignTo512(data);
    QCOMPARE(data.size(), aligned);
    // An empty input is still a block: a 12-byte header with length 0, which alignment brings to
    // 512.
    if (size == 0) {
        QCOMPARE(Carriage::Compress({}, false).toHex(), QByteArray("00000000eeeeeeee00000000"));
        QCOMPARE(Carriage::Compress({}, true).size(), 512);
    }
}

void TestSwathPackets::layerSwathParts_data()
{
    QTest::addColumn<double>("printDest");
    QTest::addColumn<double>("nextDest");
    QTest::addColumn<bool>("waitTable");
    QTest::addColumn<QByteArray>("partB");
    QTest::newRow("same place") << 9.0 << 9.0 << false << MoveRecord(false, 2.0);
    QTest::newRow("next move") << 9.0 << 1.0 << false
                               << MoveRecord(false, 2.0) + MoveRecord(true, 1.0);
    // The carriage is already at 9.0, but waiting for the table needs a move to carry the mark, so
    // one to the same place is sent.
    QTest::newRow("wait") << 9.0 << 9.0 << true
                          << MoveRecord(false, 2.0) + MoveRecord(true, 9.0, false, true);
    // A next destination of 0 means no move, even with the wait asked for.
    QTest::newRow("no move back to 0") << 9.0 << 0.0 << true << MoveRecord(false, 2.0);
}

void TestSwathPackets::layerSwathParts()
{
    QFETCH(double, printDest);
    QFETCH(double, nextDest);
    QFETCH(bool, waitTable);
    QFETCH(QByteArray, partB);
    auto carriage = MakeCarriage();
    int uncompressed = 0;
    const QByteArray image = JobStream::SwathPayload(30, 2, 7, &uncompressed);
    // The trigger of 1.5 inches becomes 1.5 x 1200 = 1800 = 0x0708 in the header.
    QVERIFY(carriage->SendLayerSwath(printDest, 2.0, nextDest, 1.5, 30, false,
                                     reinterpret_cast<const uint8_t*>(image.constData()),
                                     image.size(), uncompressed, waitTable));
    const QByteArray wire = ImageTransfers().value(0);
    QCOMPARE(wire.size() % 512, 0);
    // The image arrives already compressed and goes out unchanged, between the blocks for part A
    // and part B.
    QVERIFY(wire.contains(image));
    const QByteArray plain = Decode(wire);
    QCOMPARE(plain.size() % 512, 0);
    // Part A: header with the trigger (1.5 inch), then the print move.
    QCOMPARE(plain.mid(11, 4), Hex("08070000"));
    QCOMPARE(plain.mid(32, 15), MoveRecord(true, float(printDest)));
    // Header 32 and print move 15 make 47; the unpacked image follows, then part B.
    const int partBAt = 47 + uncompressed;
    QCOMPARE(plain.mid(partBAt, partB.size() + 2).toHex(), (partB + Hex("0000")).toHex());
    QCOMPARE(plain.mid(partBAt + partB.size()).count('\0'), plain.size() - partBAt - partB.size());
}

void TestSwathPackets::layerSwathWaitsForRoom()
{
    auto carriage = MakeCarriage();
    int uncompressed = 0;
    const QByteArray image = JobStream::SwathPayload(10, 2, 3, &uncompressed);
    auto send = [&] {
        return carriage->SendLayerSwath(5.0, 1.0, 5.0, 1.0, 10, false,
                                        reinterpret_cast<const uint8_t*>(image.constData()),
                                        image.size(), uncompressed, false);
    };
    // Paused, the FPGA frees no memory, so the first packet stays and the room can be set exactly.
    sim->Executor().SetPaused(true);
    QVERIFY(send());
    const int packetBlocks = sim->DramFullBlocks();
    ImageTransfers();

    // Free memory equal to the packet: the wait runs out and nothing is sent.
    sim->SetReservedBlocks(Carriage::DRAM_BLOCKS - 2 * packetBlocks);
    // With P blocks per packet, the reserve of total - 2P and the first packet's P leave P free.
    // The sender wants more than that.
    QVERIFY(!send());
    QVERIFY(ImageTransfers().isEmpty());

    // A cancelled wait ends at once.
    carriage->CancelRoomWait(true);
    QVERIFY(!send());
    // The cancel holds until it is taken back; left on, it would spoil the next send.
    carriage->CancelRoomWait(false);

    // One block more is room.
    sim->SetReservedBlocks(Carriage::DRAM_BLOCKS - 2 * packetBlocks - 1);
    QVERIFY(send());
    QCOMPARE(ImageTransfers().size(), 1);
}

void TestSwathPackets::layerSwathRefusesBadInput()
{
    auto carriage = MakeCarriage();
    const uint8_t data[4] = {};
    QVERIFY(!carriage->SendLayerSwath(1, 1, 1, 1, 1, false, data, -1, 4, false));
    QVERIFY(!carriage->SendLayerSwath(1, 1, 1, 1, 1, false, nullptr, 4, 4, false));
    // Larger than the whole image memory: refused before the data are read.
    QVERIFY(!carriage->SendLayerSwath(1, 1, 1, 1, 1, false, data, Carriage::DRAM_BYTES, 4, false));
    // One look at the end covers all three refusals: none of them sent anything.
    QVERIFY(ImageTransfers().isEmpty());
}

void TestSwathPackets::spitSwathMovesAndTrigger()
{
    auto carriage = MakeCarriage();
    carriage->SetTriggerPoint(2.0);
    // Two rounds, right to left, with a leading move to 0.5; the -1 stands for no closing move.
    QVERIFY(carriage->SendSpitSwath(char(0xFF), 2, true, 0.53, 0.5, -1));
    QByteArray plain = Decode(ImageTransfers().value(0));
    QCOMPARE(plain.mid(11, 5), Hex("7c02000006")); // 636 counts, right to left, timed
    // One round is a record of 3 + 48 bytes for each head, 102 in all. The first spit asks for two
    // rounds, the second for one.
    const QByteArray fires =
        Hex("300001") + QByteArray(48, '\xff') + Hex("300002") + QByteArray(48, '\xff');
    QCOMPARE(plain.mid(32, 15 + 2 * fires.size() + 2).toHex(),
             (MoveRecord(true, 0.5) + fires + fires + Hex("0000")).toHex());

    // A trigger that truncates to 0 counts comes from the trigger point; no leading move.
    QVERIFY(carriage->SendSpitSwath(char(0xFF), 1, false, 0.0001, 0, 3.0));
    plain = Decode(ImageTransfers().value(0));
    QCOMPARE(plain.mid(11, 5), Hex("6009000005")); // 2400 counts, left to right, timed
    QCOMPARE(plain.mid(32 + fires.size(), 17).toHex(),
             (MoveRecord(true, 3.0) + Hex("0000")).toHex());
    // Sending with other triggers leaves the stored trigger point alone.
    QCOMPARE(carriage->TriggerPoint(), 2.0);
}

void TestSwathPackets::layerRunsOnTheFpgaInOrder()
{
    auto carriage = MakeCarriage();
    std::mutex framesMutex;
    QList<QPair<int, int>> moves; // device, counts
    sim->Executor().SetFrameSink([&](const can_frame& frame) {
        // The sink is called while this thread goes on sending, so the list is guarded.
        std::lock_guard<std::mutex> lock(framesMutex);
        // The mask keeps the 29-bit identifier. The wait mark 0xE0 in the top byte lies in the
        // three bits above it and would upset the device number.
        moves.append({CanId::Device(int(frame.can_id & CAN_EFF_MASK)),
                      int(qFromLittleEndian<int32_t>(frame.data))});
    });
    sim->SetSwathMs(50);
    carriage->SendMotion(0.5, 1.0, true, false, true, false);
    for (int swath = 0; swath < 3; ++swath) {
        int uncompressed = 0;
        const QByteArray image = JobStream::SwathPayload(40, 2, quint32(swath), &uncompressed);
        // Odd swaths print the other way, so the print and next positions change places.
        const bool reverse = swath % 2;
        QVERIFY(carriage->SendLayerSwath(
            reverse ? 0.5 : 12.0, 1.0 + swath + 1, reverse ? 12.0 : 0.5, 1.0, 40, reverse,
            reinterpret_cast<const uint8_t*>(image.constData()), image.size(), uncompressed, true));
    }
    QTRY_COMPARE_WITH_TIMEOUT(sim->SwathsCompleted(), 3, 20000);
    // The last swath's moves follow its printing; once the memory is empty they have been taken
    // too.
    QTRY_COMPARE_WITH_TIMEOUT(sim->DramFullBlocks(), 0, 20000);
    std::lock_guard<std::mutex> lock(framesMutex);
    const QList<QPair<int, int>> expected = {
        {1, 500},   {2, 1000},             // to the spit position with the table
        {1, 12000}, {2, 2000}, {1, 500},   // swath 1: print, advance, back
        {1, 500},   {2, 3000}, {1, 12000}, // swath 2, right to left
        {1, 12000}, {2, 4000}, {1, 500}};
    QCOMPARE(moves, expected);
}

QTEST_GUILESS_MAIN(TestSwathPackets)
#include "tst_swathpackets.moc"
