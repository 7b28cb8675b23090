/*
 * Builds the byte packets that drive the print heads and the motion axes, and sends them as
 * compressed blocks to the controller's image memory. A packet is a sync pattern followed by
 * records (16-bit length, destination byte, data) and ends with a zero length.
 * ConstructSwathHeader starts it with the trigger and the heads' setup; the senders then add moves
 * or fire data, close it with AppendEnd and pad it before compression. Most go through XferData,
 * while SendLayerSwath joins its own blocks around an already compressed image and waits for free
 * memory first. The trigger position passes from the senders to the header through the member
 * triggerPoint.
 */
#include "core/appsettings.h"
#include "devices/carriage.h"
#include "devices/carriagereport.h"
#include "devices/packbitscompression.h"
#include "devices/usbfpga.h"
#include "platform/clock.h"
#include "platform/syslog.h"

#include <QtEndian>
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace {

// SYNC opens the raw packet; BLOCK_MARK opens a compressed block, outside the encoded bytes.
const QByteArray SYNC = QByteArray::fromHex("00000000ffffffff");
const QByteArray BLOCK_MARK = QByteArray::fromHex("00000000eeeeeeee");

constexpr uint8_t HEAD_FLAGS = 0x10;
constexpr uint8_t HEAD_FLAG_REVERSE = 0x02;
constexpr uint8_t HEAD_FLAG_WAVEFORM = 0x20;
constexpr uint8_t MODE_ENCODER = 1;
constexpr uint8_t MODE_TIMED = 5;
constexpr uint8_t MODE_REVERSE = 1; // added to the mode of a right-to-left swath
constexpr int WAIT_MARK_BYTE = 3;
constexpr char WAIT_MARK = char(0xE0);
constexpr int ROOM_POLL_MS = 1000;

void AppendLittle16(QByteArray& out, uint16_t value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void AppendLittle32(QByteArray& out, uint32_t value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// The length covers the data alone, not the destination byte: five data bytes give 05 00, the
// destination, then the five. It has 16 bits, so data must stay within 65535 bytes, and must not
// be empty because a zero length ends the packet.
void AppendRecord(QByteArray& out, uint8_t destination, const QByteArray& data)
{
    AppendLittle16(out, uint16_t(data.size()));
    out.append(char(destination));
    out.append(data);
}

// With 512-byte blocks a total of 1000 leaves 488 over and needs 24 more. The outer remainder
// turns the full block that an exact multiple such as 1024 would get into 0.
int PaddingTo512(qint64 total)
{
    return int((Carriage::DRAM_BLOCK_BYTES - total % Carriage::DRAM_BLOCK_BYTES) %
               Carriage::DRAM_BLOCK_BYTES);
}

} // namespace

// The setup record is five bytes: flags, fire interval and fire start count, both little-endian.
// The flags are 0x10 for a plain forward swath, 0x12 for a reverse one and 0x30 for a forward one
// with waveform. The waveform follows as a second record to the same address.
QByteArray Printhead::ConstructHeader(bool reverseFlag, bool includeWaveform) const
{
    QByteArray setup;
    uint8_t flags = HEAD_FLAGS;
    if (reverseFlag)
        flags |= HEAD_FLAG_REVERSE;
    if (includeWaveform)
        flags |= HEAD_FLAG_WAVEFORM;
    setup.append(char(flags));
    AppendLittle16(setup, uint16_t(fireInterval));
    AppendLittle16(setup, uint16_t(fireStartCount));
    QByteArray records;
    AppendRecord(records, uint8_t(address), setup);
    if (includeWaveform && !waveform.isEmpty())
        AppendRecord(records, uint8_t(address), waveform);
    return records;
}

void Carriage::SetDestinationFrameBuilder(DestinationFrameBuilder builder)
{
    destinationFrame = std::move(builder);
}

// The adjustment is split between the directions: at 0.02 inch, forward swaths trigger 0.01 lower
// and reverse ones 0.01 higher, 0.02 apart. On failure counts is left unchanged.
bool Carriage::TriggerCounts(bool reverseFlag, int32_t& counts) const
{
    const double half = rightLeftAdjustment * 0.5;
    const double inches = reverseFlag ? triggerPoint + half : triggerPoint - half;
    const double value = inches * AppSettings::Config().ENCODER_COUNT_PER_INCH;
    // The conversion drops the fraction, so values less than one count beyond the int32 limits
    // still fit. The test is written as a negation so that NaN, which fails both comparisons, is
    // refused too; converting it would be undefined.
    if (!(value > double(INT32_MIN) - 1 && value < double(INT32_MAX) + 1))
        return false;
    counts = int32_t(value);
    return true;
}

// A trigger of 0 means that the count is derived from triggerPoint, so a sender must set that
// member first; other values are taken as encoder counts. The mode byte is 1 or 2 for encoder
// firing and 5 or 6 for timed firing, the higher one being reverse.
QByteArray Carriage::ConstructSwathHeader(int, bool reverseFlag, bool includeWaveform,
                                          bool encoderFiring, int trigger)
{
    int32_t counts = trigger;
    if (trigger == 0 && !TriggerCounts(reverseFlag, counts))
        counts = 0; // senders of a trigger point check it first
    QByteArray control;
    AppendLittle32(control, uint32_t(counts));
    const uint8_t mode =
        (encoderFiring ? MODE_ENCODER : MODE_TIMED) + (reverseFlag ? MODE_REVERSE : 0);
    control.append(char(mode));
    QByteArray header = SYNC;
    AppendRecord(header, SwathControlDestination, control);
    for (const Printhead* head : heads)
        header.append(head->ConstructHeader(reverseFlag, includeWaveform));
    return header;
}

// Appends one motion record, or nothing at all when it returns false. The wait mark is added into
// byte 3 of the frame, which is why a frame needs at least four bytes.
bool Carriage::AppendMove(QByteArray& packet, bool carriageAxis, double inches,
                          bool checkObstruction, bool waitMark) const
{
    // A float would make an infinity of a destination beyond its range.
    const bool fits = std::isfinite(inches) && std::abs(inches) <= FLT_MAX;
    QByteArray frame = destinationFrame && fits
                           ? destinationFrame(carriageAxis, float(inches), checkObstruction)
                           : QByteArray();
    // An empty record would read as the packet's end.
    if (frame.size() <= WAIT_MARK_BYTE) {
        SysLog(LOG_ERR, "no frame for a move to %g inches\n", inches);
        return false;
    }
    if (waitMark)
        frame[WAIT_MARK_BYTE] = char(frame[WAIT_MARK_BYTE] + WAIT_MARK);
    AppendRecord(packet, MotionRegister, frame);
    return true;
}

// One round holds a record for each head, in the order of heads, and the rounds are repeated
// whole: two heads and three fires give six records. Zero or negative fires give no data.
QByteArray Carriage::FireRounds(char data, int fires) const
{
    const QByteArray fire(FIRE_BYTES, data);
    QByteArray round;
    for (const Printhead* head : heads)
        AppendRecord(round, uint8_t(head->Address()), fire);
    QByteArray rounds;
    if (fires > 0)
        rounds.reserve(round.size() * fires);
    for (int i = 0; i < fires; ++i)
        rounds.append(round);
    return rounds;
}

void Carriage::AppendEnd(QByteArray& packet)
{
    AppendLittle16(packet, 0);
}

void Carriage::AlignTo512(QByteArray& data)
{
    data.append(PaddingTo512(data.size()), '\0');
}

// The encoder leaves room for the header, which is filled in afterwards with the mark and the
// little-endian length of the encoded bytes. The length is taken before alignment, so it counts
// neither the header nor the padding.
QByteArray Carriage::Compress(const QByteArray& data, bool alignTo512)
{
    QByteArray block = PackbitsCompression::Encode(data, CompressedPacketHeaderSize);
    const uint32_t length = uint32_t(block.size() - CompressedPacketHeaderSize);
    block.replace(0, BLOCK_MARK.size(), BLOCK_MARK);
    qToLittleEndian(length, block.data() + BLOCK_MARK.size());
    if (alignTo512)
        AlignTo512(block);
    return block;
}

// The callers have padded the raw packet already; this pads the compressed block as well, since
// encoding changes the size.
bool Carriage::XferData(const QByteArray& data)
{
    if (noHw)
        return false;
    QByteArray block = Compress(data, true);
    const bool res = controller->SendImageData(uint32_t(block.size()), block.data());
    REPORT(res);
    return res;
}

bool Carriage::XferRawData(const void* data, int length)
{
    if (noHw)
        return false;
    const bool res = controller->SendImageData(uint32_t(length), const_cast<void*>(data));
    REPORT(res);
    return res;
}

void Carriage::SendWaveform()
{
    triggerPoint = -1;
    QByteArray packet = ConstructSwathHeader(0, false, true, true, 0);
    AppendEnd(packet);
    AlignTo512(packet);
    // The reset comes before the transfer, so that it does not follow the new packet.
    ImageReset();
    XferData(packet);
}

// The frame is carried as a motion record and must not be empty, or its zero length would end the
// packet early.
void Carriage::SendCANMessage(const QByteArray& frame)
{
    triggerPoint = -1;
    QByteArray packet = ConstructSwathHeader(0, false, false, true, 0);
    AppendRecord(packet, MotionRegister, frame);
    AppendEnd(packet);
    AlignTo512(packet);
    XferData(packet);
    HeadReset();
}

// The carriage move precedes the table move in the packet. If either frame cannot be built,
// nothing is sent, but a requested head reset still takes place. The result tells whether both
// frames were built, not how the transfer went.
bool Carriage::SendMotion(double carriageDest, double tableDest, bool waitForTable,
                          bool includeWaveform, bool headReset, bool checkTableObstruction)
{
    triggerPoint = -1;
    QByteArray packet = ConstructSwathHeader(0, false, includeWaveform, true, 0);
    const bool moves = AppendMove(packet, true, carriageDest, false, false) &&
                       AppendMove(packet, false, tableDest, checkTableObstruction, waitForTable);
    if (moves) {
        AppendEnd(packet);
        AlignTo512(packet);
        XferData(packet);
    }
    if (headReset)
        HeadReset();
    return moves;
}

// Checks once more than it sleeps, so no pause follows the last check. Cancelling takes effect at
// the next poll, up to about a second later.
bool Carriage::WaitForRoom(int packetSize)
{
    for (int poll = 0; poll <= ROOM_WAIT_POLLS; ++poll) {
        if (roomWaitCancelled) {
            SysLog(LOG_INFO, "wait for image memory cancelled\n");
            return false;
        }
        const int free = DRAM_BYTES - GetDramFullBlocks() * DRAM_BLOCK_BYTES;
        // Tested after the query, so that a block count read over a lost link is not used.
        if (LinkLost())
            return false;
        SysLog(LOG_DEBUG, "dram empty size %d, swath size %d\n", free, packetSize);
        // An exact fit is not enough, which matches SendLayerSwath refusing a packet as large as
        // the whole memory.
        if (packetSize < free)
            return true;
        if (poll < ROOM_WAIT_POLLS)
            Clock::SleepMs(ROOM_POLL_MS);
    }
    SysLog(LOG_ERR, "image memory stayed full for %d s\n", ROOM_WAIT_POLLS * ROOM_POLL_MS / 1000);
    return false;
}

// The packet runs: header and printing move, the caller's compressed image, then the table move,
// an optional further carriage move and the end. The image goes in unchanged, so it must already
// be in compressed block form.
bool Carriage::SendLayerSwath(double carriagePrintDest, double tableDest, double carriageDest,
                              double swathTrigger, int fires, bool reverseFlag,
                              const unsigned char* compressedImageData,
                              int compressedImageDataLength, int uncompressedImageDataLength,
                              bool needToWaitTable)
{
    if (compressedImageDataLength < 0 || uncompressedImageDataLength < 0 ||
        (compressedImageDataLength > 0 && !compressedImageData)) {
        SysLog(LOG_ERR, "swath data do not match their lengths (%d, %d)\n",
               compressedImageDataLength, uncompressedImageDataLength);
        return false;
    }
    triggerPoint = swathTrigger;
    int32_t trigger = 0;
    // Checked here because ConstructSwathHeader would put 0 in place of a count that does not fit.
    if (!TriggerCounts(reverseFlag, trigger)) {
        SysLog(LOG_ERR, "no trigger count for %g inches\n", swathTrigger);
        return false;
    }
    QByteArray partA = ConstructSwathHeader(fires, reverseFlag, false, true, 0);
    QByteArray partB;
    // A destination at or below 0 is no further move.
    const bool moveAfter =
        (needToWaitTable || carriagePrintDest != carriageDest) && carriageDest > 0;
    if (!AppendMove(partA, true, carriagePrintDest, false, false) ||
        !AppendMove(partB, false, tableDest, false, false) ||
        (moveAfter && !AppendMove(partB, true, carriageDest, false, needToWaitTable)))
        return false;
    AppendEnd(partB);
    // Two sizes must come out as whole blocks. The first padding rounds up the decoded total: 100
    // + 2000 + 60 = 2160 bytes get 400 more to reach 2560. It lies after the end record. The
    // second padding does the same for the compressed total.
    partB.append(PaddingTo512(qint64(partA.size()) + uncompressedImageDataLength + partB.size()),
                 '\0');

    const QByteArray blockA = Compress(partA, false);
    QByteArray blockB = Compress(partB, false);
    blockB.append(PaddingTo512(qint64(blockA.size()) + compressedImageDataLength + blockB.size()),
                  '\0');

    // Summed in 64 bits and checked before the narrowing to int below.
    const qint64 packetSize = qint64(blockA.size()) + compressedImageDataLength + blockB.size();
    if (packetSize >= DRAM_BYTES) {
        SysLog(LOG_ERR, "swath of %lld bytes is larger than the image memory\n", packetSize);
        return false;
    }
    QByteArray packet;
    packet.reserve(int(packetSize));
    packet.append(blockA);
    packet.append(reinterpret_cast<const char*>(compressedImageData), compressedImageDataLength);
    packet.append(blockB);
    if (!WaitForRoom(packet.size()))
        return false;
    return XferRawData(packet.constData(), packet.size());
}

void Carriage::SendSwath(char data, int fires, bool reverse)
{
    triggerPoint = -1;
    QByteArray packet = ConstructSwathHeader(fires, reverse, false, true, 0);
    packet.append(FireRounds(data, fires));
    AppendEnd(packet);
    AlignTo512(packet);
    XferData(packet);
}

void Carriage::SendSwath(char data, int fires, int fireInterval)
{
    SetFireInterval(fireInterval);
    // The bool argument selects the other overload; an int here would call this one again.
    SendSwath(data, fires, false);
}

// Fires by time rather than by encoder, with the optional moves placed before and after the fire
// data. The trigger is given in inches and passed on as a count; a destination at or below 0
// leaves its move out.
bool Carriage::SendSpitSwath(char data, int fires, bool reverse, double trigger,
                             double beforeCarriageDest, double afterCarriageDest)
{
    QByteArray packet = ConstructSwathHeader(
        fires, reverse, false, false, int(trigger * AppSettings::Config().ENCODER_COUNT_PER_INCH));
    if (beforeCarriageDest > 0)
        AppendMove(packet, true, beforeCarriageDest, false, false);
    packet.append(FireRounds(data, fires));
    if (afterCarriageDest > 0)
        AppendMove(packet, true, afterCarriageDest, false, false);
    AppendEnd(packet);
    AlignTo512(packet);
    return XferData(packet);
}

void Carriage::SendNullSwath()
{
    triggerPoint = -1;
    QByteArray packet = ConstructSwathHeader(1, false, false, true, 0);
    packet.append(FireRounds(0, 1));
    AppendEnd(packet);
    AlignTo512(packet);
    XferData(packet);
}
