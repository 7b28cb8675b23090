/*
 * Turns the text of an Intel HEX file into a flat memory image and reads the firmware's
 * information block out of it. OpenHexFile clears the old image, has the records read line by
 * line, and then fills the block fields. Each stored byte also widens the written address range
 * and flags its pages; the range decides where the block is looked for. PageCount and
 * PageSpecified choose their flag table by the page-size code found there, so they mean something
 * only after a successful read.
 */
#include "devices/hexfile.h"

namespace {

enum RecordType
{
    DATA = 0x00,
    END_OF_FILE = 0x01,
    EXTENDED_LINEAR_ADDRESS = 0x04,
    START_LINEAR_ADDRESS = 0x05,
};

// Offsets of the fixed fields, in characters.
constexpr int COUNT_AT = 1;
constexpr int ADDRESS_AT = 3;
constexpr int TYPE_AT = 7;
constexpr int DATA_AT = 9;

// Two (or four) hexadecimal digits at `at`; a field that is not hexadecimal reads as 0.
uint32_t Field(const QByteArray& line, int at, int digits)
{
    bool ok = false;
    const uint32_t value = line.mid(at, digits).toUInt(&ok, 16);
    return ok ? value : 0;
}

uint8_t Byte(const QByteArray& line, int at)
{
    return uint8_t(Field(line, at, 2));
}

} // namespace

HexImage::HexImage()
    : mHexImage(std::make_unique<std::array<uint8_t, IMAGE_SIZE>>()),
      mPageSpecified512(std::make_unique<std::array<bool, PAGES_512>>()),
      mPageSpecified1024(std::make_unique<std::array<bool, PAGES_1024>>())
{
    InitHexImage();
}

void HexImage::InitHexImage()
{
    // Addresses the file does not write keep 0xFF, the value of erased flash.
    mHexImage->fill(0xFF);
    mPageSpecified512->fill(false);
    mPageSpecified1024->fill(false);
    mLowestSpecifiedAddr = 0xFFFFFFFF;
    mHighestSpecifiedAddr = 0;
    mHexImageValid = false;
}

HexImage::FileOpenResult HexImage::OpenHexFile(const QString& file)
{
    mHexFileName = file;
    QFile hex(file);
    if (!hex.open(QIODevice::ReadOnly))
        return ReadCancelled;
    // The reset comes after the open, so a file that cannot be opened leaves the earlier image in
    // place.
    InitHexImage();
    if (!ReadHexFile(hex) || !FillInfoBlock())
        return ReadError;
    mHexImageValid = true;
    return ReadSuccess;
}

bool HexImage::ReadHexFile(QFile& file)
{
    uint32_t base = 0;
    bool endSeen = false;
    bool ok = true;
    while (ok && !endSeen && !file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty())
            break;
        ok = ReadRecord(line, base, endSeen);
    }
    file.close();
    // A file that stops, or has a blank line, before its end record is refused as incomplete.
    return ok && endSeen;
}

bool HexImage::ReadRecord(const QByteArray& line, uint32_t& base, bool& endSeen)
{
    if (line.at(0) != ':')
        return false;
    const uint8_t count = Byte(line, COUNT_AT);
    const uint32_t address = Field(line, ADDRESS_AT, 4);
    const uint8_t type = Byte(line, TYPE_AT);
    // The sum is kept modulo 256 and comes to 0 for an intact record. For ":020000040001F9" it is
    // 02+00+00+04+00+01+F9 = 0x100, so 0; that record then sets the base to 0x00010000.
    uint8_t sum = uint8_t(count + (address >> 8) + address + type);
    for (int i = 0; i <= count; ++i) // the data bytes and the checksum
        sum = uint8_t(sum + Byte(line, DATA_AT + 2 * i));

    switch (type) {
    case DATA:
        for (int i = 0; i < count; ++i) {
            // With base 0xFFFF0000 and address 0xFFFF the second byte lands at 0x100000000; in 32
            // bits that would become 0 and pass the range check.
            const uint64_t at = uint64_t(base) + address + uint64_t(i); // no 32-bit wrap
            if (at >= IMAGE_SIZE)
                return false;
            Store(uint32_t(at), Byte(line, DATA_AT + 2 * i));
        }
        // The bytes are already stored when the sum is judged, so after a failure the image is
        // partly filled and mHexImageValid stays false.
        return sum == 0;
    case END_OF_FILE:
        endSeen = true;
        return true;
    case EXTENDED_LINEAR_ADDRESS:
        if (count != 2 || sum != 0)
            return false;
        base = uint32_t(Byte(line, DATA_AT)) << 24 | uint32_t(Byte(line, DATA_AT + 2)) << 16;
        return true;
    case START_LINEAR_ADDRESS:
        return true;
    default:
        return false;
    }
}

void HexImage::Store(uint32_t address, uint8_t byte)
{
    (*mHexImage)[address] = byte;
    mLowestSpecifiedAddr = std::min(mLowestSpecifiedAddr, address);
    mHighestSpecifiedAddr = std::max(mHighestSpecifiedAddr, address);
    (*mPageSpecified512)[address / 512] = true;
    (*mPageSpecified1024)[address / 1024] = true;
}

// The information block lies below the end address (highest written address + 4). An
// image too small to hold it, whose end lies outside the image, or whose page-size code
// names no page size is refused.
bool HexImage::FillInfoBlock()
{
    const uint32_t highest = mHighestSpecifiedAddr;
    // With no data record the lowest address is still 0xFFFFFFFF, above the highest. The other two
    // limits keep every offset inside the array: the highest written address must be at least 6
    // (10 - 4) and at most 0x3FFFB.
    if (mLowestSpecifiedAddr > highest ||
        highest < AppFWimageInfoBlock_EndValue - AppFWimageInfoBlock_infoBlockLength ||
        highest + AppFWimageInfoBlock_infoBlockLength >= IMAGE_SIZE)
        return false;
    mAppFWstartAddr = mLowestSpecifiedAddr;
    mAppFWendAddr = highest + AppFWimageInfoBlock_infoBlockLength;
    // Offsets count downwards: with 0x1FFB as the highest written address the end is 0x1FFF, the
    // length byte is at 0x1FFB and the CAN address at 0x1FF5.
    const auto at = [this](int offset) { return (*mHexImage)[mAppFWendAddr - uint32_t(offset)]; };
    mInfoBlockLength = at(AppFWimageInfoBlock_infoBlockLength);
    mMCUcode = at(AppFWimageInfoBlock_MCUcode);
    mBLtype = at(AppFWimageInfoBlock_BLtype);
    mFlashPageSizeCode = at(AppFWimageInfoBlock_flashPageSizeCode);
    mAppFWversionLow = at(AppFWimageInfoBlock_appFWver0);
    mAppFWversionHigh = at(AppFWimageInfoBlock_appFWver1);
    mCANdeviceAddr = at(AppFWimageInfoBlockCAN_CANdeviceAddr);
    return FlashPageSize() > 0;
}

int HexImage::PageCount() const
{
    return mFlashPageSizeCode == 1 ? PAGES_512 : PAGES_1024;
}

// The page is not checked against the table; callers keep it from 0 to PageCount() - 1.
bool HexImage::PageSpecified(int page) const
{
    return mFlashPageSizeCode == 1 ? (*mPageSpecified512)[size_t(page)]
                                   : (*mPageSpecified1024)[size_t(page)];
}
