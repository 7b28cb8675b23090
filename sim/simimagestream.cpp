/*
 * Turns wire bytes into packets through two state machines, one feeding the other. Feed and
 * FeedWire find a block, collect its body and unpack it; FeedDecoded then splits the plain bytes
 * into records, which TakeRecord files into the current packet. Both states live in the object, so
 * input may be cut at any byte and a packet may span several blocks. Problems are collected as
 * text until TakeErrors, while parsing carries on. Block builds the same block format for tests
 * and tools.
 */
#include "sim/simimagestream.h"

#include <QtEndian>

namespace {

constexpr uint8_t BLOCK_MARK = 0xEE;
constexpr int MARK_BYTES = 4;
constexpr int HEADER_BYTES = 12;
constexpr uint8_t SYNC_MARK = 0xFF;
constexpr int SYNC_MARK_BYTES = 4;
constexpr int RECORD_HEAD = 3; // length (2), destination
constexpr int LITERAL_MAX = 128;

} // namespace

std::vector<SimPacket> SimImageStream::Feed(const QByteArray& wireBytes)
{
    std::vector<SimPacket> done;
    const auto* bytes = reinterpret_cast<const uint8_t*>(wireBytes.constData());
    for (int i = 0; i < wireBytes.size(); ++i) {
        ++received;
        if (wire == Wire::Body) {
            // Takes as much of the body as this piece holds. One byte of it is already counted by
            // the loop's own ++i and ++received, hence take - 1 below.
            const int take = std::min(int(bodyLength) - body.size(), wireBytes.size() - i);
            body.append(wireBytes.constData() + i, take);
            received += take - 1;
            i += take - 1;
            if (body.size() == int(bodyLength)) {
                wire = Wire::Gap;
                QByteArray plain;
                if (Unpack(body, plain))
                    FeedDecoded(plain, done);
                else
                    Error("bad PackBits block");
                body.clear();
            }
            continue;
        }
        FeedWire(bytes[i], done);
    }
    return done;
}

// Keeps the byte count and pending errors, so packet end offsets still refer to the whole stream
// and no problem is lost.
void SimImageStream::Restart()
{
    SimImageStream fresh;
    fresh.received = received;
    fresh.errors = errors;
    *this = std::move(fresh);
}

void SimImageStream::FeedWire(uint8_t byte, std::vector<SimPacket>& done)
{
    if (wire == Wire::Gap) {
        if (byte == 0) {
            // Zeros between blocks run into the mark's own zeros, so four or more are accepted.
            ++zeros;
        } else if (byte == BLOCK_MARK && zeros >= MARK_BYTES) {
            wire = Wire::Header;
            // Rebuilt with exactly four zeros however many came, which fixes the offsets: mark at
            // 4 to 7, length at 8 to 11.
            header = QByteArray(MARK_BYTES, '\0');
            header.append(char(byte));
        } else {
            Error(QStringLiteral("byte 0x%1 between blocks").arg(byte, 0, 16));
        }
        if (byte != 0)
            zeros = 0;
        return;
    }
    header.append(char(byte));
    // Checks the second to fourth mark bytes, when the header holds 6 to 8 bytes.
    if (header.size() <= MARK_BYTES * 2 && byte != BLOCK_MARK) {
        Error("broken block mark");
        wire = Wire::Gap;
        return;
    }
    if (header.size() < HEADER_BYTES)
        return;
    bodyLength = qFromLittleEndian<uint32_t>(header.constData() + MARK_BYTES * 2);
    // The limit also keeps the length within int, to which Feed casts it.
    if (bodyLength > MAX_BLOCK) {
        Error(QStringLiteral("block of %1 bytes").arg(bodyLength));
        wire = Wire::Gap;
        return;
    }
    // An empty block is finished already and must not wait in Body for another byte.
    wire = bodyLength ? Wire::Body : Wire::Gap;
    if (!bodyLength)
        FeedDecoded({}, done);
}

void SimImageStream::FeedDecoded(const QByteArray& bytes, std::vector<SimPacket>& done)
{
    for (int i = 0; i < bytes.size(); ++i) {
        const auto byte = uint8_t(bytes[i]);
        switch (decoded) {
        case Decoded::Idle:
            // Zeros before the mark are skipped as padding. Once an 0xFF has been counted, any
            // other byte, zero included, is reported and restarts the count.
            if (byte == SYNC_MARK && ++syncBytes == SYNC_MARK_BYTES) {
                decoded = Decoded::Length;
                packet = SimPacket();
                syncBytes = 0;
            } else if (byte != SYNC_MARK && (byte != 0 || syncBytes)) {
                Error(QStringLiteral("byte 0x%1 outside a packet").arg(byte, 0, 16));
                syncBytes = 0;
            }
            break;
        case Decoded::Length:
            record.append(char(byte));
            // Tested at two bytes because the end has no destination byte. Feed has already
            // counted the whole body, so received points just past the block.
            if (record.size() == 2 && qFromLittleEndian<uint16_t>(record.constData()) == 0) {
                // The end: the packet is complete once its block is.
                packet.endOffset = received;
                done.push_back(packet);
                record.clear();
                decoded = Decoded::Idle;
            } else if (record.size() == RECORD_HEAD) {
                // At least 1 here, since zero ended the packet above, so Data has a byte to wait
                // for.
                recordLength = qFromLittleEndian<uint16_t>(record.constData());
                decoded = Decoded::Data;
            }
            break;
        case Decoded::Data: {
            // The length excludes the 3-byte head: a 48-byte record is complete at 51 bytes.
            const int take = std::min(RECORD_HEAD + recordLength - record.size(), bytes.size() - i);
            record.append(bytes.constData() + i, take);
            i += take - 1;
            if (record.size() == RECORD_HEAD + recordLength) {
                TakeRecord();
                record.clear();
                decoded = Decoded::Length;
            }
            break;
        }
        }
    }
}

void SimImageStream::TakeRecord()
{
    const auto destination = uint8_t(record[2]);
    const QByteArray data = record.mid(RECORD_HEAD);
    // Order matters, as records are told apart by destination and size. Swath control must precede
    // the setup test, which also matches 5 bytes. A 48-byte record counts as firing whatever its
    // destination, so waveforms are what remains for other destinations. Trigger bytes 10 27 00 00
    // give 10000.
    if (destination == SWATH_CONTROL && data.size() == 5) {
        packet.trigger = qFromLittleEndian<int32_t>(data.constData());
        packet.mode = uint8_t(data[4]);
    } else if (destination == MOTION && data.size() == FRAME_BYTES) {
        packet.moves.push_back({data, packet.fireRecords > 0});
    } else if (data.size() == FIRE_BYTES) {
        ++packet.fireRecords;
    } else if (data.size() == 5) {
        packet.setups.emplace_back(destination, data);
    } else if (destination != SWATH_CONTROL && destination != MOTION) {
        packet.waveforms.emplace_back(destination, data);
    } else {
        Error(
            QStringLiteral("record of %1 bytes for 0x%2").arg(data.size()).arg(destination, 0, 16));
    }
}

void SimImageStream::Error(const QString& text)
{
    errors.append(text);
}

QStringList SimImageStream::TakeErrors()
{
    QStringList taken = errors;
    errors.clear();
    return taken;
}

// Each literal run is led by its size minus one: 300 bytes become runs of 128, 128 and 44, led by
// 127, 127 and 43, for a packed length of 303.
QByteArray SimImageStream::Block(const QByteArray& decoded)
{
    QByteArray block(MARK_BYTES, '\0');
    block.append(MARK_BYTES, char(BLOCK_MARK));
    QByteArray packed;
    for (int at = 0; at < decoded.size(); at += LITERAL_MAX) {
        const QByteArray run = decoded.mid(at, LITERAL_MAX);
        packed.append(char(run.size() - 1));
        packed.append(run);
    }
    char length[4];
    qToLittleEndian(uint32_t(packed.size()), length);
    return block + QByteArray(length, 4) + packed;
}

// A control byte of 0 to 127 copies that many bytes plus one; -1 to -127 repeats the next byte, so
// FE 41 gives 41 41 41; -128 is skipped. A run cut short returns false, with the output so far
// left in decoded.
bool SimImageStream::Unpack(const QByteArray& packbits, QByteArray& decoded)
{
    decoded.clear();
    for (int at = 0; at < packbits.size();) {
        const auto control = int8_t(packbits[at++]);
        if (control >= 0) {
            const int count = control + 1;
            if (at + count > packbits.size())
                return false;
            decoded.append(packbits.constData() + at, count);
            at += count;
        } else if (control != -128) {
            if (at >= packbits.size())
                return false;
            decoded.append(1 - control, packbits[at++]);
        }
    }
    return true;
}
