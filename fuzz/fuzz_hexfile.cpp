// Firmware HEX file reader on arbitrary bytes: a valid result must carry an information
// block inside the image and page flags that match the written range.
#include "devices/hexfile.h"
#include "fuzzroot.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzRoot root;
    static const QString path = QString::fromStdString(root.path) + "/firmware.hex";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();

    static HexImage image;
    if (image.OpenHexFile(path) != HexImage::ReadSuccess)
        return 0;
    if (image.mAppFWendAddr >= HexImage::IMAGE_SIZE || image.FlashPageSize() == 0 ||
        image.mLowestSpecifiedAddr > image.mHighestSpecifiedAddr ||
        !(*image.mPageSpecified512)[image.mHighestSpecifiedAddr / 512])
        std::abort();
    return 0;
}
