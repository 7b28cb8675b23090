// Loads a storage block file made of the input: inputs shorter than one block image are
// the whole file, longer ones give the images of block 0 and block 1.
#include "core/storage.h"
#include "platform/syslog.h"
#include "platform/sysroot.h"
#include "recycledfiles.h"

#include <QCoreApplication>
#include <cstdint>
#include <cstring>

namespace {

const size_t ImageSize = Storage::BLOCK_SIZE;
const int FileSize = Storage::STORAGE_MAX_BLOCKS * Emc::EMC_BLOCK_SIZE;

void PlaceBlockFile(RecycledFiles& files, const uint8_t* input, size_t size)
{
    const QString path = SysRoot::Path(Storage::STORAGE_FLASH_DEVICE) + "/" + Emc::blockFileName;
    if (size < ImageSize) {
        std::memcpy(files.place(path, int(size)), input, size);
        return;
    }
    char* file = files.place(path, FileSize);
    std::memcpy(file, input, ImageSize);
    // The second image starts at the next block's offset, and bytes the input doesn't reach stay
    // zero from place(). An input of exactly ImageSize copies nothing here, and one longer than
    // two images is cut off.
    std::memcpy(file + Emc::EMC_BLOCK_SIZE, input + ImageSize, qMin(size - ImageSize, ImageSize));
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
    static RecycledFiles files(FileSize);
    PlaceBlockFile(files, data, size);
    bool stored = false;
    {
        // The inner scope destroys this Storage before the next one opens the same files, so the
        // second load depends on what reached them and not on the first object's memory.
        Storage storage(files);
        ReadEverything(storage);
        stored = storage.storeIntUnit(5, 12345);
        storage.incPrintCount();
    }
    Storage reopened(files);
    ReadEverything(reopened);
    int value = 0;
    // A store that reported success must read back as 12345 after reopening; one that reported
    // failure is not checked.
    if (stored && (!reopened.getIntUnit(5, value) || value != 12345))
        __builtin_trap();
    // The files object outlives this call, so it is emptied here for the next input to start
    // without leftovers.
    files.removeAll();
    return 0;
}
