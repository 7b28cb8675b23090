// The firmware download: a HEX file, parsed, written into a simulated board's flash through
// its boot loader over a bus that loses frames. Byte 0 holds the number K of fault bytes
// that follow, byte K + 1 picks the group (low two bits), the read-back (bit 2) and the
// device (high four bits); the rest is the HEX file. Each frame the program sends to the
// boot loader takes the next fault byte: 1 loses it, 2 has a write frame refused, anything
// else delivers it. The board reports what the file's information block says. Every page
// addressed must be one of the file or its information page; a download reported good has
// the file's pages in the flash; the retries end.
#include "devices/candownloader.h"
#include "devices/canid.h"
#include "devices/esdcan.h"
#include "fuzzroot.h"
#include "platform/clock.h"
#include "sim/simbootloader.h"
#include "tests/support/simcanrig.h"

#include <QCoreApplication>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace {

constexpr size_t MAX_HEX = 1024;
constexpr uint8_t SET_ADDRESS = BootLoader::TGT_CMD_SET_ADDR;
const int groups[] = {CanId::GROUP_HEAD_DRIVE, CanId::GROUP_MOTION, CanId::GROUP_INK,
                      CanId::GROUP_POWER};

// The boot loaders of a group behind a lossy bus, checking the pages the program addresses.
class LossyBootLoader : public SimBootLoader
{
public:
    LossyBootLoader(int group, const HexImage& image, const QByteArray& faults)
        : SimBootLoader(group), image(image), faults(faults)
    {
    }

    bool OnFrame(const SimFrame& frame) override
    {
        const int id = frame.Id();
        if (frame.source != SimFrame::Source::Client || CanId::Group(id) != Group() ||
            CanId::Device(id) != CanId::BOOT_LOADER_DEVICE)
            return SimBootLoader::OnFrame(frame);
        const QByteArray data = frame.Data();
        if (CanId::Message(id) == BootLoader::MSG_COMMAND && data.size() > 4 &&
            uint8_t(data[0]) == SET_ADDRESS)
            Check(Addressable(uint32_t(uint8_t(data[2])) | uint32_t(uint8_t(data[3])) << 8 |
                              uint32_t(uint8_t(data[4])) << 16));
        switch (next < faults.size() ? faults[next++] : 0) {
        case 1:
            return true;
        case 2:
            if (CanId::Message(id) == BootLoader::MSG_FLASH_DATA)
                FailWrite(1);
            break;
        default:
            break;
        }
        return SimBootLoader::OnFrame(frame);
    }

private:
    bool Addressable(uint32_t address) const
    {
        const uint32_t page = uint32_t(image.FlashPageSize());
        const uint32_t infoPage = image.mAppFWendAddr + 1 - page;
        return address == infoPage ||
               (address % page == 0 && address / page < uint32_t(image.PageCount()) &&
                image.PageSpecified(int(address / page)));
    }

    const HexImage& image;
    const QByteArray faults;
    int next = 0;
};

QString HexPath()
{
    return SysRoot::Path("/firmware.hex");
}

SimBootLoader::Target TargetOf(const HexImage& image)
{
    SimBootLoader::Target target;
    target.mcuCode = image.mMCUcode;
    target.pageSizeCode = image.mFlashPageSizeCode;
    target.appStart = image.mAppFWstartAddr;
    target.appEnd = image.mAppFWendAddr;
    return target;
}

// The file's pages as the flash must hold them after a download reported good, but for the
// signature the program writes last into the top bytes of the application.
bool PagesWritten(const HexImage& image, const QByteArray& flash)
{
    const int page = image.FlashPageSize();
    const int signatureStart = int(image.mAppFWendAddr) + 1 - int(sizeof SimBootLoader::SIGNATURE);
    const auto* file = reinterpret_cast<const char*>(image.mHexImage->data());
    for (int at = 0; at < image.PageCount(); ++at) {
        if (!image.PageSpecified(at))
            continue;
        for (int byte = at * page; byte < (at + 1) * page; ++byte) {
            const bool signature = byte >= signatureStart && byte <= int(image.mAppFWendAddr);
            if (!signature && flash[byte] != file[byte])
                return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    InitBoardFuzzing(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SimCanRig* rig = new SimCanRig; // lives until exit, with the bus threads
    if (size < 2 || size_t(data[0]) + 2 > size || size - data[0] - 2 > MAX_HEX)
        return 0;
    const QByteArray faults(reinterpret_cast<const char*>(data + 1), data[0]);
    const uint8_t scene = data[data[0] + 1];
    WriteInput(HexPath(), data + data[0] + 2, size - data[0] - 2);
    HexImage image;
    if (image.OpenHexFile(HexPath()) != HexImage::ReadSuccess)
        return 0;

    const int group = groups[scene & 3];
    const int device = scene >> 4;
    LossyBootLoader bootLoader(group, image, faults);
    bootLoader.AddBoard(device, TargetOf(image));
    rig->bus.Attach(&bootLoader);
    CANDownloader downloader(ESDCAN::GetCANDevice());
    const BootLoader::BLError result =
        downloader.DownloadFirmware(HexPath(), group, device, scene & 4);
    if (result == BootLoader::ERR_NONE)
        Check(PagesWritten(image, bootLoader.Flash(device)));
    rig->bus.Detach(&bootLoader);
    rig->bus.ClearLog();
    return 0;
}
