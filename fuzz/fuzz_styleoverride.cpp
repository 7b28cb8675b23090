/*
 * Reads the input as style overrides, redefines each one's row with its text, calls setFontSizes
 * with -2, then frees the overrides before returning.
 */
#include "core/styles.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    for (const StyleOverride& definition : readStyleOverrides(file))
        redefineStyle(definition.row, definition.text);
    setFontSizes(-2);
    freeStyleOverrides();
    return 0;
}
