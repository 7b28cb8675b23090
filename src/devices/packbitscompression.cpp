#include "devices/packbitscompression.h"

#include <algorithm>

namespace {

constexpr int MAX_RUN = 128;
constexpr uint8_t LONGEST_RUN_HEADER = 0x81; // 257 - 128
constexpr uint8_t PAIR_RUN_HEADER = 0xFF;    // 257 - 2
constexpr uint8_t FULL_LITERAL = 127;        // header of a literal of 128 bytes
constexpr uint8_t NO_OPERATION = 128;

class Encoder
{
public:
    Encoder(QByteArray& out) : out(out) {}

    // Consumes a run of `count` bytes `byte` (count >= 1).
    void Add(uint8_t byte, int count)
    {
        for (;;) {
            switch (state) {
            case PackbitsCompression::BASE:
            case PackbitsCompression::RUN:
                if (count == 1) {
                    StartLiteral(byte);
                    return;
                }
                state = PackbitsCompression::RUN;
                if (!WriteRun(byte, count))
                    return;
                break;
            case PackbitsCompression::LITERAL:
                if (count == 1) {
                    ExtendLiteral(byte);
                    return;
                }
                state = PackbitsCompression::LITERAL_RUN;
                if (!WriteRun(byte, count))
                    return;
                break;
            case PackbitsCompression::LITERAL_RUN:
                if (count == 1 && CanMergePair()) {
                    MergePair();
                } else {
                    state = PackbitsCompression::RUN;
                }
                break;
            }
        }
    }

private:
    uint8_t At(int index) const { return uint8_t(out.at(index)); }

    void StartLiteral(uint8_t byte)
    {
        lastLiteral = out.size();
        out.append(char(0));
        out.append(char(byte));
        state = PackbitsCompression::LITERAL;
    }

    void ExtendLiteral(uint8_t byte)
    {
        out[lastLiteral] = char(At(lastLiteral) + 1);
        out.append(char(byte));
        if (At(lastLiteral) == FULL_LITERAL)
            state = PackbitsCompression::BASE;
    }

    // Writes one run code of at most 128 bytes; true when `count` still holds a rest.
    bool WriteRun(uint8_t byte, int& count)
    {
        if (count > MAX_RUN) {
            out.append(char(LONGEST_RUN_HEADER));
            out.append(char(byte));
            count -= MAX_RUN;
            return true;
        }
        out.append(char(257 - count));
        out.append(char(byte));
        return false;
    }

    bool CanMergePair() const
    {
        return At(out.size() - 2) == PAIR_RUN_HEADER && At(lastLiteral) < FULL_LITERAL - 1;
    }

    // The two-byte run just written becomes two more bytes of the literal before it.
    void MergePair()
    {
        out[lastLiteral] = char(At(lastLiteral) + 2);
        out[out.size() - 2] = out.at(out.size() - 1);
        state = At(lastLiteral) == FULL_LITERAL ? PackbitsCompression::BASE
                                                : PackbitsCompression::LITERAL;
    }

    QByteArray& out;
    PackbitsCompression::EncodeState state = PackbitsCompression::BASE;
    int lastLiteral = 0;
};

} // namespace

QByteArray PackbitsCompression::Encode(const QByteArray& rawDataBuffer,
                                       int compressionDataStartIndex)
{
    const int size = rawDataBuffer.size();
    QByteArray out(std::max(0, compressionDataStartIndex), '\0');
    out.reserve(out.size() + size + size / MAX_RUN + 2);
    Encoder encoder(out);
    const auto* in = reinterpret_cast<const uint8_t*>(rawDataBuffer.constData());
    for (int at = 0; at < size;) {
        int count = 1;
        while (at + count < size && in[at + count] == in[at])
            ++count;
        encoder.Add(in[at], count);
        at += count;
    }
    return out;
}

QByteArray PackbitsCompression::Decode(const QByteArray& compressionDataBuffer, int maxDecodedSize,
                                       bool* overflow)
{
    const int size = compressionDataBuffer.size();
    const int limit = std::max(0, maxDecodedSize);
    const auto* in = reinterpret_cast<const uint8_t*>(compressionDataBuffer.constData());
    QByteArray out;
    bool cut = false;
    for (int at = 0; at < size && !cut;) {
        const uint8_t header = in[at++];
        int wanted = 0;
        if (header < NO_OPERATION) {
            wanted = std::min(header + 1, size - at);
            const int kept = std::min(wanted, limit - out.size());
            out.append(reinterpret_cast<const char*>(in + at), kept);
            at += wanted;
            cut = kept < wanted;
        } else if (header > NO_OPERATION) {
            if (at >= size)
                break;
            wanted = 257 - header;
            const int kept = std::min(wanted, limit - out.size());
            out.append(kept, char(in[at++]));
            cut = kept < wanted;
        }
    }
    if (overflow)
        *overflow = cut;
    return out;
}
