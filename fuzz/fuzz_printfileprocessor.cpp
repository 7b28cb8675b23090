// Job files as the reader finds them on the storage: read every layer and swath, rewind,
// read again, and take the preview on its own.
#include "core/qelexception.h"
#include "fuzzroot.h"
#include "jobs/printfileprocessor.h"

#include <QFile>
#include <cstdint>
#include <memory>

namespace {

void ReadAll(PrintfileProcessor& reader)
{
    while (std::unique_ptr<LAYER_SETTINGS_t> layer{reader.ReadLayer()}) {
        while (std::unique_ptr<char[]> swath{reader.ReadSwath()}) {
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static FuzzRoot root;
    QDir().mkpath(SysRoot::Path("/media/internal"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path = SysRoot::Path("/media/internal/fuzz.tovarn");
    WriteInput(path, data, size);

    PrintfileProcessor::GetPreviewImage(path);
    try {
        PrintfileProcessor reader(path, false);
        ReadAll(reader);
        reader.RewindToPrint();
        ReadAll(reader);
    } catch (const QELException&) {
    }
    return 0;
}
