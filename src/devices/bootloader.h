#pragma once

#include "devices/candevice.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class QRecursiveMutex;

// The record a boot loader reports and a firmware image carries.
class InfoBlock
{
public:
    enum McuCodes
    {
        BOARD_MAINTENANCESTATION = 1,
        BOARD_INKSLOTCONTROLLER = 2,
        BOARD_PRINTHEADDRIVE = 3,
        BOARD_CARRIAGESPI2CAN = 4,
        BOARD_POWERCONTROLLER = 5,
        BOARD_CARRIAGMOTION = 6,
        BOARD_TABLEMOTION = 7,
        BOARD_CARRIAGMOTION_M4 = 8,
        BOARD_TABLEMOTION_M4 = 9,
        BOARD_NOTAVAIL = 255,
    };

    // Page size of a page-size code: 1 gives 512, 2 gives 1024, any other 0.
    static int DecodeFlashPageSize(uint8_t code);
    int FlashPageSize() const { return DecodeFlashPageSize(mFlashPageSizeCode); }
    // "UART", "CAN", "LIN" or "Invalid".
    static QString DecodeBLtype(uint8_t type);

    uint8_t mInfoBlockLength = 0;
    uint8_t mMCUcode = 0;
    uint8_t mBLtype = 0;
    uint8_t mFlashPageSizeCode = 0;
    uint8_t mAppFWversionLow = 0;
    uint8_t mAppFWversionHigh = 0;
    uint8_t mCANdeviceAddr = 0;
    uint32_t mAppFWstartAddr = 0;
    uint32_t mAppFWendAddr = 0;
};

// The 18 bytes a boot loader sends on TGT_CMD_GET_INFO.
class TargetInfo : public InfoBlock
{
public:
    enum GetTargetInfoRsp
    {
        GetTargetInfoRsp_infoLength = 0,
        GetTargetInfoRsp_BLfwVer0,
        GetTargetInfoRsp_BLfwVer1,
        GetTargetInfoRsp_MCUcode,
        GetTargetInfoRsp_BLtype,
        GetTargetInfoRsp_flashPageSizeCode,
        GetTargetInfoRsp_BLbufferSizeCode,
        GetTargetInfoRsp_CRCtype,
        GetTargetInfoRsp_encryptionType,
        GetTargetInfoRsp_appFWstartAddr0,
        GetTargetInfoRsp_appFWstartAddr1,
        GetTargetInfoRsp_appFWstartAddr2,
        GetTargetInfoRsp_appFWendAddr0,
        GetTargetInfoRsp_appFWendAddr1,
        GetTargetInfoRsp_appFWendAddr2,
        GetTargetInfoRsp_CANdeviceAddr,
        GetTargetInfoRsp_appFWver0,
        GetTargetInfoRsp_appFWver1,
        GetTargetInfoRsp_EndValue // 18
    };

    // Fills every field from the 18 bytes at bytes + start.
    void InitTargetInfo(const uint8_t* bytes, int start);

    // 0 to 250 bytes as coded, 251: 256, 252: 512, 253: 1024, 254 and 255: 0.
    static int DecodeBLbufferSizeCode(uint8_t code);
    // "None", "CRC-16-CCITT", "CRC-32-IEEE 802.3" or "Invalid".
    static QString DecodeCRCtype(uint8_t type);
    // "None" or "Invalid".
    static QString DecodeEncryptionType(uint8_t type);
    int GetBLMajorRev() const { return mBLfwVersionHigh; }

    uint8_t mBLfwVersionLow = 0;
    uint8_t mBLfwVersionHigh = 0;
    uint8_t mBLbufferSizeCode = 0;
    uint8_t mCRCtype = 0;
    uint8_t mEncryptionType = 0;
};

// Holds the boot loader of one CAN group for one conversation. All boards of a group
// answer on the same identifier, so two conversations must never interleave. The same
// thread may nest conversations of one group.
class BootLoaderConversation
{
public:
    explicit BootLoaderConversation(int group);
    ~BootLoaderConversation();

    BootLoaderConversation(const BootLoaderConversation&) = delete;
    BootLoaderConversation& operator=(const BootLoaderConversation&) = delete;

private:
    QRecursiveMutex* mutex;
};

// Host side of the boards' boot-loader protocol: one command, one reply. Each command
// returns the reply code (TGT_RSP_ERROR when no reply came in time).
class BootLoader : public QObject
{
public:
    enum BLCommand
    {
        TGT_CMD_ENTER_BL_MODE = 0x90,
        TGT_CMD_GET_INFO = 0x91,
        TGT_CMD_SET_FLASH_KEYS = 0x92,
        TGT_CMD_SET_ADDR = 0x93,
        TGT_CMD_ERASE_PAGE = 0x94,
        TGT_CMD_WRITE_FLASH = 0x95, // never on the bus: names a write frame's reply
        TGT_CMD_GET_PAGE_CRC = 0x96,
        TGT_CMD_WRITE_SIGNATURE = 0x97,
        TGT_CMD_SW_RESET = 0x98,
        TGT_CMD_READ_FLASH = 0x99,
    };

    // Any byte can arrive as a reply code: the type holds every one.
    enum BLResponse : uint8_t
    {
        TGT_RSP_OK = 0x60,
        TGT_RSP_ERROR = 0x61,
        TGT_RSP_BL_MODE = 0x62,
        TGT_RSP_APP_MODE = 0x63,
    };

    enum BLError
    {
        ERR_NONE = 0,
        ERR_TGT_INFO_MISMATCH = 1,
        ERR_TGT_BL_MODE = 2,
        ERR_TGT_UNEXPECTED_RSP = 3,
        ERR_TGT_CRC_MISMATCH = 4,
        ERR_TGT_READBACK_MISMATCH = 5,
        ERR_SRC_INFO_MISMATCH = 16,
        ERR_SRC_CRC_MISMATCH = 17,
        ERR_SRC_UNEXPECTED_RSP = 18,
        ERR_TGT_SRC_INFO_MISMATCH = 32,
        ERR_NUM_PAGES_MISMATCH = 33,
        ERR_FAIL_TO_OPEN_HEX_FILE = 255,
    };

    // Messages of the boot loader (device 15 of the group) and of a running application.
    static constexpr int MSG_COMMAND = 0;
    static constexpr int MSG_FLASH_DATA = 1;
    static constexpr int MSG_REPLY = 2;
    static constexpr int MSG_APP_HAND_OVER = 255;
    // How long a board takes from message 255 until its boot loader listens.
    static constexpr int HAND_OVER_MS = 800;

    // The pair that unlocks flash writing and the signature that marks a complete
    // application; both are fixed by the boards' boot loaders.
    static constexpr uint8_t FLASH_KEY_0 = 0xA5;
    static constexpr uint8_t FLASH_KEY_1 = 0xF1;
    static constexpr uint8_t SIGNATURE[4] = {0x3D, 0xC2, 0x5A, 0xA5};

    // `bus` is the CAN device to talk through; null takes the process-wide one at Init.
    explicit BootLoader(CANDevice* bus = nullptr);

    void Init(int group, int device);

    bool CAN0_Send_Message(int id, int replyLength, int timeoutMs);
    bool CAN0_Send_Message(int id);

    BLResponse TGT_Enter_BL_Mode();
    BLResponse TGT_Get_Info(TargetInfo& info);
    BLResponse TGT_Set_Flash_Keys(uint8_t key0, uint8_t key1);
    BLResponse TGT_Set_Addr(uint8_t bank, uint32_t address);
    BLResponse TGT_Erase_Page();
    BLResponse TGT_Write_Flash(const uint8_t* buffer, int index, int count);
    BLResponse TGT_Get_Page_CRC(uint16_t* crc);
    BLResponse TGT_Write_Signature(uint8_t s0, uint8_t s1, uint8_t s2, uint8_t s3);
    BLResponse TGT_Read_Flash();
    bool TGT_SW_Reset();

protected:
    // Application message 255 to (group, device), then the hand-over wait.
    void HandOverToBootLoader();
    // Builds a command frame, sends it and returns the reply code.
    BLResponse Command(uint8_t code, const uint8_t* arguments, int count, int replyLength,
                       int timeoutMs);
    BLResponse NoReply();

    uint8_t CAN_Tx_Buf[8] = {};
    uint8_t CAN_Rx_Buf[8] = {};
    int CANDeviceIndex = -1;
    int CANGroup = -1;
    CANDevice* can = nullptr;
    int responseID = -1;
    int commandID = -1;
    int write8ID = -1;

private:
    CANDevice* const busOverride;
};

// Reads a board's boot-loader information and restarts boards. The first reader puts
// the board into its boot loader; destroying the object restarts it then.
class FirmwareInfo : public BootLoader
{
public:
    FirmwareInfo(int group, int device, CANDevice* bus = nullptr);
    ~FirmwareInfo() override;

    bool EnterBLMode();
    bool GetInfoBlock();

    int GetBoardCode();
    QString GetFirmwareVersion();
    QString GetBootloaderVersion();
    QString GetBootloaderType();
    QString GetFlashAddrs();
    QString GetFlashPageSize();
    bool IsOldBootloader();

    bool ResetFirmware();

private:
    bool HaveInfo();

    bool BLMode = false;
    bool targetInfoValid = false;
    TargetInfo targetInfo;
    // Held from entering the boot loader until the board is restarted.
    std::unique_ptr<BootLoaderConversation> conversation;
};

// A board whose boot loader holds it: its application does not run, as after an update
// cut off once the flash was erased.
struct HeldBoard
{
    int group;
    int device;
    int boardCode; // InfoBlock::McuCodes
};

// Asks the boot loader of each group, all at once, whether it holds a board. Boot loaders
// that hold none stay silent, so this takes one command time-out.
std::vector<HeldBoard> FindBoardsInBootLoader(const std::vector<int>& groups,
                                              CANDevice* bus = nullptr);
