#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// One packet of the image stream as the FPGA runs it.
struct SimPacket
{
    struct Move
    {
        QByteArray frame; // the 12-byte frame image as it came, wait mark included
        bool afterFiring; // came after the packet's fire records
    };

    int mode = 0;    // firing mode of the swath control record
    int trigger = 0; // trigger position, encoder counts
    int fireRecords = 0;
    std::vector<Move> moves;
    std::vector<std::pair<uint8_t, QByteArray>> setups;    // head address, setup bytes
    std::vector<std::pair<uint8_t, QByteArray>> waveforms; // head address, samples
    int64_t endOffset = 0; // wire offset just past the block that held the end
};

// Reads the FPGA's image stream as it arrives in pieces: compressed blocks
// (00000000 EEEEEEEE, PackBits length, PackBits data) with zero bytes between them,
// whose decoded bytes form packets: sync 00000000 FFFFFFFF, records (length, destination,
// data), end (a zero length), zero bytes up to the next sync.
class SimImageStream
{
public:
    static constexpr uint8_t SWATH_CONTROL = 0xF0;
    static constexpr uint8_t MOTION = 0xF1;
    static constexpr int FIRE_BYTES = 48;
    static constexpr int FRAME_BYTES = 12;
    static constexpr uint32_t MAX_BLOCK = 0x10000000;

    // Feeds wire bytes; returns the packets they completed.
    std::vector<SimPacket> Feed(const QByteArray& wire);
    // Drops a block or packet partly received: the next bytes start a new block.
    void Restart();
    int64_t Received() const { return received; }
    // Whether the stream stands between packets: no block, sync mark or packet begun.
    bool BetweenPackets() const
    {
        return wire == Wire::Gap && decoded == Decoded::Idle && syncBytes == 0;
    }
    // Problems found in the stream since the last call.
    QStringList TakeErrors();

    // A block carrying `decoded` in literal runs, for tests and tools.
    static QByteArray Block(const QByteArray& decoded);
    static bool Unpack(const QByteArray& packbits, QByteArray& decoded);

private:
    enum class Wire
    {
        Gap,
        Header,
        Body
    };
    enum class Decoded
    {
        Idle,
        Length,
        Data
    };

    void FeedWire(uint8_t byte, std::vector<SimPacket>& done);
    void FeedDecoded(const QByteArray& bytes, std::vector<SimPacket>& done);
    void TakeRecord();
    void Error(const QString& text);

    int64_t received = 0;
    Wire wire = Wire::Gap;
    int zeros = 0;
    QByteArray header;
    QByteArray body;
    uint32_t bodyLength = 0;

    Decoded decoded = Decoded::Idle;
    int syncBytes = 0;
    QByteArray record;
    int recordLength = 0;
    SimPacket packet;
    QStringList errors;
};
