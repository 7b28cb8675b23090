#pragma once

#include <QByteArray>

// PackBits run-length coding. The encoder's choices follow one fixed state machine, so
// its output is fully determined by its input.
class PackbitsCompression
{
public:
    enum EncodeState
    {
        BASE = 0,
        LITERAL = 1,
        RUN = 2,
        LITERAL_RUN = 3,
    };

    // `compressionDataStartIndex` zero bytes (room for the caller's header), then the
    // encoding of all of `rawDataBuffer`.
    static QByteArray Encode(const QByteArray& rawDataBuffer, int compressionDataStartIndex);

    // Decodes at most `maxDecodedSize` bytes. `overflow`, when given, tells whether the
    // input would have decoded to more; the output is then cut at the limit.
    static QByteArray Decode(const QByteArray& compressionDataBuffer, int maxDecodedSize,
                             bool* overflow = nullptr);
};
