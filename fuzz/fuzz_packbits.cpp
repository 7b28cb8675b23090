// PackBits decoding of arbitrary bytes stays within its limit; encoding what came out
// decodes back to it.
#include "devices/packbitscompression.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int limit = data[0] << 8 | data[1];
    const QByteArray input(reinterpret_cast<const char*>(data + 2), int(size - 2));
    bool overflow = false;
    const QByteArray decoded = PackbitsCompression::Decode(input, limit, &overflow);
    if (decoded.size() > limit || (!overflow && decoded.size() > 128 * input.size()))
        std::abort();
    const QByteArray encoded = PackbitsCompression::Encode(decoded, 3);
    if (PackbitsCompression::Decode(encoded.mid(3), decoded.size()) != decoded)
        std::abort();
    return 0;
}
