// Loads a storage block file made of the input: inputs shorter than one block image are
// the whole file, longer ones give the images of block 0 and block 1.
#include "core/storage.h"
#include "platform/syslog.h"
#include "platform/sysroot.h"
#include "tests/support/powercutfiles.h"

#include <QCoreApplication>
#include <cstdint>

namespace {

const int ImageSize = Storage::BLOCK_SIZE;

QByteArray BlockFile(const QByteArray& input)
{
    if (input.size() < ImageSize)
        return input;
    QByteArray file(2 * Emc::EMC_BLOCK_SIZE, '\0');
    file.replace(0, ImageSize, input.left(ImageSize));
    const QByteArray second = input.mid(ImageSize, ImageSize);
    file.replace(Emc::EMC_BLOCK_SIZE, second.size(), second);
    return file;
}

void ReadEverything(Storage& storage)
{
    quint64 user = 0, life = 0;
    QDateTime time;
    storage.getPrintCount(&user, &life, time);
    storage.lastPowerUpTime(time);
    storage.getSerialNumber();
    for (quint32 id = 0; id < 8; ++id) {
        QString text;
        storage.getQStrUnit(id, text);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    SetSysLogSink([](int, const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PowerCutFiles files;
    const QString path = SysRoot::Path(Storage::STORAGE_FLASH_DEVICE) + "/emcstorage";
    files.place(path, BlockFile(QByteArray(reinterpret_cast<const char*>(data), int(size))));
    bool stored = false;
    {
        Storage storage(files);
        ReadEverything(storage);
        stored = storage.storeIntUnit(5, 12345);
        storage.incPrintCount();
    }
    Storage reopened(files);
    ReadEverything(reopened);
    int value = 0;
    if (stored && (!reopened.getIntUnit(5, value) || value != 12345))
        __builtin_trap();
    return 0;
}
