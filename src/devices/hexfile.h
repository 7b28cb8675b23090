#pragma once

#include "devices/bootloader.h"

#include <QFile>
#include <QString>
#include <array>
#include <memory>

// The information block a firmware image carries in its highest addresses, counted in
// bytes down from the image's end address (highest written address + 4).
class HexImageInfo : public InfoBlock
{
public:
    enum AppFWimageInfoBlock
    {
        AppFWimageInfoBlock_sigByte0 = 0,
        AppFWimageInfoBlock_sigByte1,
        AppFWimageInfoBlock_sigByte2,
        AppFWimageInfoBlock_sigByte3,
        AppFWimageInfoBlock_infoBlockLength,
        AppFWimageInfoBlock_MCUcode,
        AppFWimageInfoBlock_BLtype,
        AppFWimageInfoBlock_flashPageSizeCode,
        AppFWimageInfoBlock_appFWver0,
        AppFWimageInfoBlock_appFWver1,
        AppFWimageInfoBlockCAN_CANdeviceAddr,
        AppFWimageInfoBlock_EndValue = AppFWimageInfoBlockCAN_CANdeviceAddr
    };
};

// An Intel HEX firmware file read into a flat image of 256 KiB, with flags for the
// pages of 512 and of 1024 bytes that the file touches.
class HexImage : public HexImageInfo
{
public:
    enum FileOpenResult
    {
        ReadSuccess = 0,
        ReadError = 1,     // the contents are no valid image
        ReadCancelled = 2, // the file cannot be opened
    };

    static constexpr uint32_t IMAGE_SIZE = 0x40000;
    static constexpr int PAGES_512 = IMAGE_SIZE / 512;
    static constexpr int PAGES_1024 = IMAGE_SIZE / 1024;

    HexImage();

    void InitHexImage();
    // Reads `file`; a file whose information block does not lie wholly inside the
    // image, or whose page-size code is neither 1 nor 2, is no valid image.
    FileOpenResult OpenHexFile(const QString& file);
    bool ReadHexFile(QFile& file);

    // The page flags of the image's own page size.
    int PageCount() const;
    bool PageSpecified(int page) const;

    uint32_t mLowestSpecifiedAddr = 0xFFFFFFFF;
    uint32_t mHighestSpecifiedAddr = 0;
    bool mHexImageValid = false;
    std::unique_ptr<std::array<uint8_t, IMAGE_SIZE>> mHexImage;
    std::unique_ptr<std::array<bool, PAGES_512>> mPageSpecified512;
    std::unique_ptr<std::array<bool, PAGES_1024>> mPageSpecified1024;
    QString mHexFileName;

private:
    bool ReadRecord(const QByteArray& line, uint32_t& base, bool& endSeen);
    void Store(uint32_t address, uint8_t byte);
    bool FillInfoBlock();
};
