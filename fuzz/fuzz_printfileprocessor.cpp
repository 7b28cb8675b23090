// Job files as the reader finds them on the storage: check the job before its print, read
// every layer and swath, rewind, read again, and take the preview on its own. The check must
// find what the reading meets, but for a swath's own header, which only the reading looks at.
#include "core/qelexception.h"
#include "fuzzroot.h"
#include "jobs/printfileprocessor.h"

#include <QFile>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

void ReadAll(PrintfileProcessor& reader)
{
    while (std::unique_ptr<LAYER_SETTINGS_t> layer{reader.ReadLayer()}) {
        while (std::unique_ptr<char[]> swath{reader.ReadSwath()}) {
        }
    }
}

void CheckAsRead(PrintfileProcessor& reader)
{
    const QString checked = reader.CheckWhole();
    QString read;
    try {
        ReadAll(reader);
    } catch (const QELException& e) {
        read = QString::fromUtf8(e.what());
    }
    if (read == QLatin1String("Invalid swath data") || checked == read)
        return;
    qWarning("check found '%s', reading met '%s'", qPrintable(checked), qPrintable(read));
    std::abort();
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
        CheckAsRead(reader);
        reader.RewindToPrint();
        ReadAll(reader);
    } catch (const QELException&) {
    }
    return 0;
}
