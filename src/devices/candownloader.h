#pragma once

#include "devices/bootloader.h"
#include "devices/hexfile.h"

#include <QString>
#include <memory>

// Writes a firmware image into a board through its boot loader, page by page with a
// CRC check per page, or compares a board's flash with a file. Progress goes out as
// text lines through the two callback signals; results are BLError numbers.
class CANDownloader : public BootLoader
{
    Q_OBJECT

public:
    explicit CANDownloader(CANDevice* bus = nullptr);

    // Sets up for one operation on (group, device); nothing is sent.
    void Init(int group, int device, bool readback);
    BLError DownloadFirmware(const QString& file, int group, int device, bool readback);
    BLError VerifyFirmware(const QString& file, int group, int device);
    BLError ReadbackVerify();
    void Validate_TGT_SRC_Match(uint32_t* pageAddress);
    BLError TGT_Validate_Response(BLResponse reply, BLCommand command);
    bool IsOldBootloader() const;

    // The attempts of one page write before the update gives up.
    static constexpr int MAX_PAGE_RETRIES = 10;
    // The attempts of one read-back step before the read-back gives up.
    static constexpr int MAX_READBACK_TRIES = 10;

signals:
    void callback(QString text);
    void callback(QString text, QString colour);

private:
    // How one read-back pass over a page ended.
    enum class Pass
    {
        Good,
        Failed,
        GiveUp, // the page address could not be set: the read-back ends
    };

    bool OpenImage(const QString& file);
    // Checks the image against the board at the device number before the board leaves its
    // application; says so when only the boot loader can tell the exact kind.
    bool ImageFitsBoard();
    bool EnterAndCompare(uint32_t* infoPageAddress);
    // Checks the reply into LastError; true when it is ERR_NONE.
    bool Succeeded(BLResponse reply, BLCommand command);
    bool WriteImage(uint32_t infoPageAddress);
    bool WritePageWithRetries(uint32_t pageAddress);
    bool WritePage(uint32_t pageAddress, int* failedIndex);
    Pass ReadbackPage(uint32_t pageAddress);
    bool ReadbackChunk(uint32_t address);
    uint32_t PageAddress(int page) const;
    void Say(const QString& text);
    void Say(const QString& text, const QString& colour);

    std::unique_ptr<HexImage> hexImage;
    TargetInfo targetInfo;
    BLError LastError = ERR_NONE;
    uint16_t SRC_Page_CRC = 0;
    uint16_t TGT_Page_CRC = 0;
    bool readback = false;
};
