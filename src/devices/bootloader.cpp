/*
 * Talks to the boards' boot loaders over CAN. Init works out the identifiers and picks the bus, so
 * it must run before a command is sent; commands then go out from CAN_Tx_Buf and their replies
 * land in CAN_Rx_Buf, normally with the reply code in byte 0. FirmwareInfo builds on this: its
 * first getter takes the group's lock, hands the board over, enters the boot loader and keeps the
 * information for later getters, and its destructor restarts the board. FindBoardsInBootLoader
 * asks several groups in parallel without a hand-over, so running applications are not disturbed.
 */
#include "devices/bootloader.h"

#include "devices/canid.h"
#include "devices/esdcan.h"
#include "platform/clock.h"

#include <QRecursiveMutex>
#include <cstring>
#include <future>
#include <optional>

namespace {

constexpr int COMMAND_TIMEOUT_MS = 1000;
constexpr int ERASE_TIMEOUT_MS = 3000;
constexpr int FLASH_TIMEOUT_MS = 2000;
constexpr int RESET_SETTLE_MS = 300;
constexpr int INFO_PACKETS = 3;
constexpr int INFO_BYTES_PER_PACKET = 6;

// Low byte first: 00 40 01 gives 0x014000.
uint32_t Little24(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16;
}

QString Version(uint8_t high, uint8_t low)
{
    return QString::asprintf("%d.%d", high, low);
}

// One mutex per group; identifiers outside the group range share the last one.
QRecursiveMutex& GroupMutex(int group)
{
    // A function-local static is built once even when several threads arrive together, as the
    // parallel group queries do.
    static QRecursiveMutex mutexes[CanId::MAX_GROUP + 2];
    return mutexes[CanId::InRange(group, CanId::MAX_GROUP) ? group : CanId::MAX_GROUP + 1];
}

// Without a hand-over: only a boot loader that already holds a board answers.
std::optional<HeldBoard> AskBootLoader(int group, CANDevice* bus)
{
    // Declared first and so released last: the group stays locked until both replies are in.
    BootLoaderConversation hold(group);
    BootLoader loader(bus);
    loader.Init(group, CanId::BOOT_LOADER_DEVICE);
    TargetInfo info;
    // The information is requested only after the boot loader has answered, so a silent group
    // costs one time-out, not two.
    if (loader.TGT_Enter_BL_Mode() != BootLoader::TGT_RSP_BL_MODE ||
        loader.TGT_Get_Info(info) != BootLoader::TGT_RSP_OK)
        return std::nullopt;
    // The board's own device address comes from its record, because boot loaders all talk as
    // BOOT_LOADER_DEVICE.
    return HeldBoard{group, info.mCANdeviceAddr, info.mMCUcode};
}

} // namespace

int InfoBlock::DecodeFlashPageSize(uint8_t code)
{
    return code == 1 ? 512 : code == 2 ? 1024 : 0;
}

QString InfoBlock::DecodeBLtype(uint8_t type)
{
    switch (type) {
    case 1:
        return "UART";
    case 2:
        return "CAN";
    case 3:
        return "LIN";
    default:
        return "Invalid";
    }
}

void TargetInfo::InitTargetInfo(const uint8_t* bytes, int start)
{
    const uint8_t* info = bytes + start;
    mInfoBlockLength = info[GetTargetInfoRsp_infoLength];
    mBLfwVersionLow = info[GetTargetInfoRsp_BLfwVer0];
    mBLfwVersionHigh = info[GetTargetInfoRsp_BLfwVer1];
    mMCUcode = info[GetTargetInfoRsp_MCUcode];
    mBLtype = info[GetTargetInfoRsp_BLtype];
    mFlashPageSizeCode = info[GetTargetInfoRsp_flashPageSizeCode];
    mBLbufferSizeCode = info[GetTargetInfoRsp_BLbufferSizeCode];
    mCRCtype = info[GetTargetInfoRsp_CRCtype];
    mEncryptionType = info[GetTargetInfoRsp_encryptionType];
    // Each address takes three bytes, low byte first: the start is in bytes 9 to 11, the end in 12
    // to 14.
    mAppFWstartAddr = Little24(info + GetTargetInfoRsp_appFWstartAddr0);
    mAppFWendAddr = Little24(info + GetTargetInfoRsp_appFWendAddr0);
    mCANdeviceAddr = info[GetTargetInfoRsp_CANdeviceAddr];
    mAppFWversionLow = info[GetTargetInfoRsp_appFWver0];
    mAppFWversionHigh = info[GetTargetInfoRsp_appFWver1];
}

int TargetInfo::DecodeBLbufferSizeCode(uint8_t code)
{
    if (code <= 250)
        return code;
    switch (code) {
    case 251:
        return 256;
    case 252:
        return 512;
    case 253:
        return 1024;
    default:
        return 0;
    }
}

QString TargetInfo::DecodeCRCtype(uint8_t type)
{
    switch (type) {
    case 0:
        return "None";
    case 1:
        return "CRC-16-CCITT";
    case 2:
        return "CRC-32-IEEE 802.3";
    default:
        return "Invalid";
    }
}

QString TargetInfo::DecodeEncryptionType(uint8_t type)
{
    return type == 0 ? "None" : "Invalid";
}

// Blocks while another thread talks to the group. A QRecursiveMutex must be unlocked by the thread
// that locked it, so destroy the object on the thread that made it.
BootLoaderConversation::BootLoaderConversation(int group) : mutex(&GroupMutex(group))
{
    mutex->lock();
}

BootLoaderConversation::~BootLoaderConversation()
{
    mutex->unlock();
}

BootLoader::BootLoader(CANDevice* bus) : busOverride(bus) {}

// The three identifiers use BOOT_LOADER_DEVICE whatever `device` is; `device` matters only for the
// hand-over message to the running application.
void BootLoader::Init(int group, int device)
{
    CANGroup = group;
    CANDeviceIndex = device;
    commandID = CanId::Make(group, CanId::BOOT_LOADER_DEVICE, MSG_COMMAND);
    write8ID = CanId::Make(group, CanId::BOOT_LOADER_DEVICE, MSG_FLASH_DATA);
    responseID = CanId::Make(group, CanId::BOOT_LOADER_DEVICE, MSG_REPLY);
    can = busOverride ? busOverride : ESDCAN::GetCANDevice();
}

bool BootLoader::CAN0_Send_Message(int id, int replyLength, int timeoutMs)
{
    // Cleared so that bytes of an earlier reply cannot pass for part of this one.
    std::memset(CAN_Rx_Buf, 0, sizeof CAN_Rx_Buf);
    return can->SendDataReadData(id, CAN_Tx_Buf, sizeof CAN_Tx_Buf, responseID, CAN_Rx_Buf,
                                 uint8_t(replyLength), timeoutMs);
}

// Sends without waiting for a reply; CAN_Rx_Buf keeps its old contents.
bool BootLoader::CAN0_Send_Message(int id)
{
    return can->SendData(id, CAN_Tx_Buf, sizeof CAN_Tx_Buf);
}

// Addressed to the application, not the boot loader. No reply is read here, so only the command
// that follows shows whether the boot loader took over.
void BootLoader::HandOverToBootLoader()
{
    can->SendData(CanId::Make(CANGroup, CANDeviceIndex, MSG_APP_HAND_OVER), nullptr, 0);
    Clock::SleepMs(HAND_OVER_MS);
}

BootLoader::BLResponse BootLoader::NoReply()
{
    // The buffer gets the error code too, so byte 0 agrees with the returned value.
    CAN_Rx_Buf[0] = TGT_RSP_ERROR;
    return TGT_RSP_ERROR;
}

// `count` may be at most 7, since the code takes the first of the 8 bytes. Unused bytes go out as
// zero: TGT_Set_Addr(0, 0x012345) sends 93 00 45 23 01 00 00 00.
BootLoader::BLResponse BootLoader::Command(uint8_t code, const uint8_t* arguments, int count,
                                           int replyLength, int timeoutMs)
{
    std::memset(CAN_Tx_Buf, 0, sizeof CAN_Tx_Buf);
    CAN_Tx_Buf[0] = code;
    if (count > 0)
        std::memcpy(CAN_Tx_Buf + 1, arguments, size_t(count));
    if (!CAN0_Send_Message(commandID, replyLength, timeoutMs))
        return NoReply();
    return BLResponse(CAN_Rx_Buf[0]);
}

// Success is TGT_RSP_BL_MODE here, not TGT_RSP_OK.
BootLoader::BLResponse BootLoader::TGT_Enter_BL_Mode()
{
    return Command(TGT_CMD_ENTER_BL_MODE, nullptr, 0, 1, COMMAND_TIMEOUT_MS);
}

// Sends the same command three times. Each reply carries the code, a packet number and 6 data
// bytes, which makes 18 in all. `info` is changed only when all three packets have arrived.
BootLoader::BLResponse BootLoader::TGT_Get_Info(TargetInfo& info)
{
    uint8_t collected[INFO_PACKETS * INFO_BYTES_PER_PACKET] = {};
    for (int packet = 0; packet < INFO_PACKETS; ++packet) {
        const BLResponse reply = Command(TGT_CMD_GET_INFO, nullptr, 0, 8, COMMAND_TIMEOUT_MS);
        // The packet number must match the loop, or a lost or repeated packet would put bytes into
        // the wrong fields.
        if (reply == TGT_RSP_ERROR || CAN_Rx_Buf[1] != packet)
            return NoReply();
        if (reply != TGT_RSP_OK)
            return reply;
        // Packet 1, for instance, fills bytes 6 to 11: buffer size code to the end of the start
        // address.
        std::memcpy(collected + packet * INFO_BYTES_PER_PACKET, CAN_Rx_Buf + 2,
                    INFO_BYTES_PER_PACKET);
    }
    info.InitTargetInfo(collected, 0);
    return TGT_RSP_OK;
}

BootLoader::BLResponse BootLoader::TGT_Set_Flash_Keys(uint8_t key0, uint8_t key1)
{
    const uint8_t keys[] = {key0, key1};
    return Command(TGT_CMD_SET_FLASH_KEYS, keys, sizeof keys, 1, COMMAND_TIMEOUT_MS);
}

// The address travels as 24 bits, low byte first; higher bits are dropped.
BootLoader::BLResponse BootLoader::TGT_Set_Addr(uint8_t bank, uint32_t address)
{
    const uint8_t arguments[] = {bank, uint8_t(address), uint8_t(address >> 8),
                                 uint8_t(address >> 16)};
    return Command(TGT_CMD_SET_ADDR, arguments, sizeof arguments, 1, COMMAND_TIMEOUT_MS);
}

BootLoader::BLResponse BootLoader::TGT_Erase_Page()
{
    return Command(TGT_CMD_ERASE_PAGE, nullptr, 0, 1, ERASE_TIMEOUT_MS);
}

// A data frame has no command byte: its own identifier marks it, which leaves all 8 bytes for
// data. At most 8 bytes are taken from buffer + index, so the caller must step through longer
// data. With a count of 5, the last three bytes go out as zero.
BootLoader::BLResponse BootLoader::TGT_Write_Flash(const uint8_t* buffer, int index, int count)
{
    std::memset(CAN_Tx_Buf, 0, sizeof CAN_Tx_Buf);
    std::memcpy(CAN_Tx_Buf, buffer + index, size_t(qBound(0, count, 8)));
    if (!CAN0_Send_Message(write8ID, 1, FLASH_TIMEOUT_MS))
        return NoReply();
    return BLResponse(CAN_Rx_Buf[0]);
}

// The CRC follows the reply code, low byte first: 34 12 gives 0x1234. `crc` must not be null, and
// it is written whatever the reply, so check the returned code before using it.
BootLoader::BLResponse BootLoader::TGT_Get_Page_CRC(uint16_t* crc)
{
    const BLResponse reply = Command(TGT_CMD_GET_PAGE_CRC, nullptr, 0, 3, COMMAND_TIMEOUT_MS);
    *crc = uint16_t(CAN_Rx_Buf[1] | CAN_Rx_Buf[2] << 8);
    return reply;
}

BootLoader::BLResponse BootLoader::TGT_Write_Signature(uint8_t s0, uint8_t s1, uint8_t s2,
                                                       uint8_t s3)
{
    const uint8_t signature[] = {s0, s1, s2, s3};
    return Command(TGT_CMD_WRITE_SIGNATURE, signature, sizeof signature, 1, COMMAND_TIMEOUT_MS);
}

// The reply is 8 bytes of flash with no reply code, so Command, which would take the first data
// byte for a code, is not used. Success means only that a reply came; the data is left in
// CAN_Rx_Buf.
BootLoader::BLResponse BootLoader::TGT_Read_Flash()
{
    std::memset(CAN_Tx_Buf, 0, sizeof CAN_Tx_Buf);
    CAN_Tx_Buf[0] = TGT_CMD_READ_FLASH;
    return CAN0_Send_Message(commandID, 8, FLASH_TIMEOUT_MS) ? TGT_RSP_OK : TGT_RSP_ERROR;
}

// No reply is awaited: the result tells only whether the frame was sent.
bool BootLoader::TGT_SW_Reset()
{
    std::memset(CAN_Tx_Buf, 0, sizeof CAN_Tx_Buf);
    CAN_Tx_Buf[0] = TGT_CMD_SW_RESET;
    return CAN0_Send_Message(commandID);
}

FirmwareInfo::FirmwareInfo(int group, int device, CANDevice* bus) : BootLoader(bus)
{
    Init(group, device);
}

// The body runs before the members are destroyed, so the reset goes out while `conversation` still
// holds the group. The bus must outlive this object.
FirmwareInfo::~FirmwareInfo()
{
    if (BLMode)
        TGT_SW_Reset();
}

bool FirmwareInfo::EnterBLMode()
{
    if (BLMode)
        return true;
    // Locked before the hand-over, so that no other conversation meets the board while it changes
    // over. It is kept on success and given back on failure.
    conversation = std::make_unique<BootLoaderConversation>(CANGroup);
    HandOverToBootLoader();
    BLMode = TGT_Enter_BL_Mode() == TGT_RSP_BL_MODE;
    if (!BLMode)
        conversation.reset();
    return BLMode;
}

// Reads the record anew at each call, unlike HaveInfo, which reuses a valid one.
bool FirmwareInfo::GetInfoBlock()
{
    if (!EnterBLMode())
        return false;
    targetInfoValid = TGT_Get_Info(targetInfo) == TGT_RSP_OK;
    return targetInfoValid;
}

// A failed read is not remembered. With a silent board each getter tries again, taking the 800 ms
// hand-over plus up to 1000 ms for the reply.
bool FirmwareInfo::HaveInfo()
{
    return targetInfoValid || GetInfoBlock();
}

int FirmwareInfo::GetBoardCode()
{
    return HaveInfo() ? targetInfo.mMCUcode : int(InfoBlock::BOARD_NOTAVAIL);
}

QString FirmwareInfo::GetFirmwareVersion()
{
    return HaveInfo() ? Version(targetInfo.mAppFWversionHigh, targetInfo.mAppFWversionLow)
                      : QString();
}

QString FirmwareInfo::GetBootloaderVersion()
{
    return HaveInfo() ? Version(targetInfo.mBLfwVersionHigh, targetInfo.mBLfwVersionLow)
                      : QString();
}

QString FirmwareInfo::GetBootloaderType()
{
    return HaveInfo() ? InfoBlock::DecodeBLtype(targetInfo.mBLtype) : QString();
}

QString FirmwareInfo::GetFlashAddrs()
{
    if (!HaveInfo())
        return QString();
    return QString("start: 0x%1  end: 0x%2")
        .arg(targetInfo.mAppFWstartAddr, 0, 16)
        .arg(targetInfo.mAppFWendAddr, 0, 16);
}

// Code 2 gives "0x400", an unknown code "0x0", and a board that cannot be read an empty string.
QString FirmwareInfo::GetFlashPageSize()
{
    return HaveInfo() ? QString("0x%1").arg(targetInfo.FlashPageSize(), 0, 16) : QString();
}

// A board that cannot be read counts as old. Otherwise 1.9 is old and 2.0 is not.
bool FirmwareInfo::IsOldBootloader()
{
    return !HaveInfo() || targetInfo.GetBLMajorRev() < 2;
}

bool FirmwareInfo::ResetFirmware()
{
    // Nests when this object already holds the group. The lock covers the settle time too, so the
    // call blocks for at least 1100 ms.
    BootLoaderConversation hold(CANGroup);
    HandOverToBootLoader();
    TGT_SW_Reset();
    Clock::SleepMs(RESET_SETTLE_MS);
    return true;
}

std::vector<HeldBoard> FindBoardsInBootLoader(const std::vector<int>& groups, CANDevice* bus)
{
    std::vector<std::future<std::optional<HeldBoard>>> answers;
    // std::launch::async gives each group its own thread, so the time-outs overlap. The threads
    // share `bus`, which must therefore accept concurrent calls. A group listed twice is asked
    // twice, one after the other, because of its mutex.
    for (int group : groups)
        answers.push_back(std::async(std::launch::async, AskBootLoader, group, bus));
    std::vector<HeldBoard> held;
    // Collected in the order of `groups`, whichever board answers first.
    for (auto& answer : answers) {
        if (const std::optional<HeldBoard> board = answer.get())
            held.push_back(*board);
    }
    return held;
}
