/*
 * Packs bytes into PackBits codes and unpacks them within a size limit. A header below 128 is
 * followed by that many plus one literal bytes, a header above 128 by one byte to repeat 257 minus
 * header times, and 128 itself does nothing. Encode splits the input into runs of equal bytes and
 * hands them to a state machine that may rewrite its latest output. Decode walks the codes twice,
 * first to measure and then to fill.
 */
#include "devices/packbitscompression.h"

#include <algorithm>
#include <cstring>

namespace {

// A run of 129 would need the header 257 - 129 = 128, which is taken by the no-operation code.
constexpr int MAX_RUN = 128;
constexpr uint8_t LONGEST_RUN_HEADER = 0x81; // 257 - 128
constexpr uint8_t PAIR_RUN_HEADER = 0xFF;    // 257 - 2
constexpr uint8_t FULL_LITERAL = 127;        // header of a literal of 128 bytes
constexpr uint8_t NO_OPERATION = 128;

// Appends codes to a borrowed buffer. The state kept between calls tells whether the last code is
// a literal that can still grow, or a run directly behind such a literal.
class Encoder
{
public:
    // `out` must have room for the whole encoding from `at` on.
    Encoder(char* out, int at) : out(out), end(at) {}

    int End() const { return end; }

    // Consumes a run of `count` bytes `byte` (count >= 1).
    void Add(uint8_t byte, int count)
    {
        // Loops while a rest of the run remains or a state change leaves the byte to be handled
        // again. A run of 300 is written as 128, 128 and 44, with headers 0x81, 0x81 and 0xD5.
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
                // A pair between single bytes is cheaper inside the literal. For A B C C D the
                // output 01 A B FF C becomes 03 A B C C, then D extends it to 04 A B C C D: six
                // bytes instead of seven.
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
    uint8_t At(int index) const { return uint8_t(out[index]); }
    void Put(uint8_t byte) { out[end++] = char(byte); }

    void StartLiteral(uint8_t byte)
    {
        // The header is written as 0, meaning one byte, and raised in place as the literal grows.
        lastLiteral = end;
        Put(0);
        Put(byte);
        state = PackbitsCompression::LITERAL;
    }

    void ExtendLiteral(uint8_t byte)
    {
        out[lastLiteral] = char(At(lastLiteral) + 1);
        Put(byte);
        // A full literal is closed, since one more byte would turn its header into the
        // no-operation code.
        if (At(lastLiteral) == FULL_LITERAL)
            state = PackbitsCompression::BASE;
    }

    // Writes one run code of at most 128 bytes; true when `count` still holds a rest.
    bool WriteRun(uint8_t byte, int& count)
    {
        if (count > MAX_RUN) {
            Put(LONGEST_RUN_HEADER);
            Put(byte);
            count -= MAX_RUN;
            return true;
        }
        Put(uint8_t(257 - count));
        Put(byte);
        return false;
    }

    bool CanMergePair() const
    {
        // The literal must have room for two more bytes: 125 + 2 gives 127, the highest literal
        // header. The first test rules out longer runs.
        return At(end - 2) == PAIR_RUN_HEADER && At(lastLiteral) < FULL_LITERAL - 1;
    }

    // The two-byte run just written becomes two more bytes of the literal before it.
    void MergePair()
    {
        out[lastLiteral] = char(At(lastLiteral) + 2);
        // The repeated byte overwrites the run header, so two bytes stay two bytes and `end` does
        // not move.
        out[end - 2] = out[end - 1];
        state = At(lastLiteral) == FULL_LITERAL ? PackbitsCompression::BASE
                                                : PackbitsCompression::LITERAL;
    }

    char* out;
    int end;
    PackbitsCompression::EncodeState state = PackbitsCompression::BASE;
    // Index of the open literal's header; it has meaning only in the states LITERAL and
    // LITERAL_RUN.
    int lastLiteral = 0;
};

} // namespace

QByteArray PackbitsCompression::Encode(const QByteArray& rawDataBuffer,
                                       int compressionDataStartIndex)
{
    const int size = rawDataBuffer.size();
    // The index is an offset into the output, not the input: that many zero bytes are left in
    // front, and the whole input is encoded behind them.
    const int start = std::max(0, compressionDataStartIndex);
    // No input byte takes more than two output bytes.
    QByteArray out(start + 2 * size, '\0');
    // The encoder holds a raw pointer into `out`, so the array must not be resized before the last
    // Add.
    Encoder encoder(out.data(), start);
    const auto* in = reinterpret_cast<const uint8_t*>(rawDataBuffer.constData());
    for (int at = 0; at < size;) {
        int count = 1;
        while (at + count < size && in[at + count] == in[at])
            ++count;
        encoder.Add(in[at], count);
        at += count;
    }
    out.resize(encoder.End());
    return out;
}

namespace {

// Walks the codes of `in`, calling literal(from, count) and run(byte, count) for each.
template <typename Literal, typename Run>
void ForEachCode(const uint8_t* in, int size, Literal literal, Run run)
{
    for (int at = 0; at < size;) {
        const uint8_t header = in[at++];
        if (header < NO_OPERATION) {
            // A literal cut short by the end of the input yields the bytes that are there.
            const int count = std::min(header + 1, size - at);
            if (!literal(in + at, count))
                return;
            at += count;
        } else if (header > NO_OPERATION) {
            // A run header without its byte ends the walk; the size test comes first so that
            // nothing is read past the input.
            if (at >= size || !run(in[at++], 257 - header))
                return;
        }
    }
}

} // namespace

QByteArray PackbitsCompression::Decode(const QByteArray& compressionDataBuffer, int maxDecodedSize,
                                       bool* overflow)
{
    const int size = compressionDataBuffer.size();
    const auto* in = reinterpret_cast<const uint8_t*>(compressionDataBuffer.constData());
    const qint64 limit = std::max(0, maxDecodedSize);
    // First the decoded size (up to the limit), then the bytes into a buffer of that size.
    qint64 total = 0;
    auto measure = [&](int count) {
        total += count;
        // Reaching the limit exactly goes on, so that overflow is reported only if a further code
        // adds bytes.
        return total <= limit;
    };
    ForEachCode(
        in, size, [&](const uint8_t*, int count) { return measure(count); },
        [&](uint8_t, int count) { return measure(count); });
    if (overflow)
        *overflow = total > limit;
    // With a limit of 10 and codes of 8 and 5 bytes, total is 13: overflow is set and 10 bytes are
    // returned, the last code giving only 2.
    QByteArray out(int(std::min(total, limit)), '\0');
    char* const first = out.data();
    char* const end = first + out.size();
    char* next = first;
    ForEachCode(
        in, size,
        [&](const uint8_t* from, int count) {
            // Cuts the code that crosses the limit; returning false once the buffer is full ends
            // the walk.
            const int kept = int(std::min<qint64>(count, end - next));
            std::memcpy(next, from, size_t(kept));
            next += kept;
            return next < end;
        },
        [&](uint8_t byte, int count) {
            const int kept = int(std::min<qint64>(count, end - next));
            std::memset(next, byte, size_t(kept));
            next += kept;
            return next < end;
        });
    return out;
}
