// The pulse-template reader on arbitrary text: it writes whole description lines of
// twelve values, at most one per template line.
#include "operations/waveformgeneration.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), int(size));
    const QByteArray description =
        WaveformGeneration::DescriptionFromTemplate(text, 30.0, 10.0, 2.0);
    if (!description.isEmpty() && !description.endsWith('\n'))
        std::abort();
    if (description.count('\n') > text.count('\n') + 1 + int(size) / 1023)
        std::abort();
    for (const QByteArray& line : description.split('\n'))
        if (!line.isEmpty() && line.split(',').size() != 12)
            std::abort();
    return 0;
}
