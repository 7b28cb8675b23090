/*
 * Replaces a board's application through its boot loader, or compares the board's flash with a hex
 * file. Both operations take a BootLoaderConversation for the group, reset the state, load the
 * image and check its kind before the board is disturbed. Then come the hand-over, the comparison
 * of the board's own information with the image, the work page by page and a reset. LastError is
 * the shared result: a helper that fails returns false and leaves the reason there, and a later
 * successful reply clears it, which is what lets a retry recover.
 */
#include "devices/candownloader.h"

#include "core/appsettings.h"
#include "devices/canid.h"
#include "devices/pagecrc.h"

#include <QStringList>
#include <QVector>
#include <cstdarg>
#include <cstdio>

namespace {

constexpr int CHUNK = 8; // bytes of one write frame or flash read
const char* const YELLOW = "yellow";
const char* const RED = "red";
const char* const GREEN = "green";

// One board role of a CAN group: the kinds of board that fill it and whether the device
// number is the role's.
struct Role
{
    QVector<int> kinds;
    bool at;
};

// Marks each role whose configured device number equals `device`. Roles that do not match are
// still returned, because KindsAt falls back on them when none does.
QVector<Role> RolesOfGroup(int group, int device)
{
    using I = InfoBlock;
    const CAN_DEVICE_INDEX_t& index = AppSettings::Config().CAN_DEVICE_INDEX;
    switch (group) {
    case CanId::GROUP_HEAD_DRIVE:
        return {{{I::BOARD_PRINTHEADDRIVE}, true}};
    case CanId::GROUP_MOTION: // a board's processor is told only by its boot loader
        return {
            {{I::BOARD_CARRIAGMOTION, I::BOARD_CARRIAGMOTION_M4}, device == index.CARRIAGE_MOTION},
            {{I::BOARD_TABLEMOTION, I::BOARD_TABLEMOTION_M4}, device == index.TABLE_MOTION}};
    case CanId::GROUP_INK: // the station answers on two unit numbers
        // Setting the lowest bit on both sides makes a pair of numbers equal: with 4 configured,
        // devices 4 and 5 both become 5 and match, while 6 becomes 7 and does not.
        return {{{I::BOARD_INKSLOTCONTROLLER},
                 device == index.INK_SLOT_CONTROLLER_0 || device == index.INK_SLOT_CONTROLLER_1},
                {{I::BOARD_MAINTENANCESTATION}, (device | 1) == (index.MAINTENANCE_STATION | 1)}};
    case CanId::GROUP_POWER:
        return {{{I::BOARD_POWERCONTROLLER}, device == index.POWER_CONTROLLER},
                {{I::BOARD_CARRIAGESPI2CAN}, device == index.CARRIAGE_SPI}};
    // An unknown group yields no kinds, so ImageFitsBoard refuses every image for it.
    default:
        return {};
    }
}

// The kinds the board at (group, device) may be: those of the roles its device number
// has, or of every role of the group when it has none.
QVector<int> KindsAt(int group, int device)
{
    const QVector<Role> roles = RolesOfGroup(group, device);
    QVector<int> kinds;
    for (const Role& role : roles)
        if (role.at)
            kinds += role.kinds;
    // With no matching role the whole group's kinds are accepted for now; Validate_TGT_SRC_Match
    // makes the exact check once the boot loader has told the board's code.
    if (kinds.isEmpty())
        for (const Role& role : roles)
            kinds += role.kinds;
    return kinds;
}

// printf's own formatting: "%#4x" prints 0 as "   0", unlike QString::asprintf.
__attribute__((format(printf, 1, 2))) QString Printf(const char* format, ...)
{
    // vsnprintf never writes past the buffer, so a longer line is cut to 127 characters.
    char text[128];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return QString::fromLatin1(text);
}

QString KindList(const QVector<int>& kinds)
{
    QStringList texts;
    for (int kind : kinds)
        texts << QString::number(kind);
    return texts.join(',');
}

QString Hex(uint32_t value)
{
    return QString::number(value, 16);
}

} // namespace

CANDownloader::CANDownloader(CANDevice* bus) : BootLoader(bus), hexImage(new HexImage) {}

void CANDownloader::Init(int group, int device, bool readback)
{
    BootLoader::Init(group, device);
    this->readback = readback;
    LastError = ERR_NONE;
    SRC_Page_CRC = 0;
    TGT_Page_CRC = 0;
    // A fresh image keeps pages and address limits of a file read earlier out of this operation.
    hexImage = std::make_unique<HexImage>();
}

// The board is told to leave its application only once the file has been read whole
// and its image belongs in the group: a bad file leaves the old firmware running.
BootLoader::BLError CANDownloader::DownloadFirmware(const QString& file, int group, int device,
                                                    bool readback)
{
    // Lives until the function returns, so the final reset still falls within the conversation.
    BootLoaderConversation hold(group);
    Init(group, device, readback);
    if (!OpenImage(file) || !ImageFitsBoard())
        return LastError;
    HandOverToBootLoader();
    uint32_t infoPageAddress = 0;
    // The first call fills infoPageAddress before the second reads it, since && runs left to
    // right. A failure from here on still resets the board, because it has already been told to
    // leave its application; the reply to the reset is not checked, so LastError keeps the real
    // cause.
    if (!EnterAndCompare(&infoPageAddress) || !WriteImage(infoPageAddress)) {
        TGT_SW_Reset();
        return LastError;
    }
    if (this->readback)
        LastError = ReadbackVerify();
    Say("Reset board");
    TGT_SW_Reset();
    Say("Firmware update done");
    return LastError;
}

// Follows DownloadFirmware up to the comparison and then only reads: no flash keys are sent and
// nothing is erased. The board is nevertheless taken out of its application and reset afterwards.
// ReadbackVerify's return value can be dropped because it is LastError itself.
BootLoader::BLError CANDownloader::VerifyFirmware(const QString& file, int group, int device)
{
    BootLoaderConversation hold(group);
    Init(group, device, true);
    if (!OpenImage(file) || !ImageFitsBoard())
        return LastError;
    HandOverToBootLoader();
    uint32_t infoPageAddress = 0;
    if (EnterAndCompare(&infoPageAddress))
        ReadbackVerify();
    TGT_SW_Reset();
    return LastError;
}

bool CANDownloader::OpenImage(const QString& file)
{
    Say("Open hex file");
    if (hexImage->OpenHexFile(file) == HexImage::ReadSuccess)
        return true;
    LastError = ERR_FAIL_TO_OPEN_HEX_FILE;
    return false;
}

bool CANDownloader::ImageFitsBoard()
{
    const QVector<int> kinds = KindsAt(CANGroup, CANDeviceIndex);
    if (kinds.contains(hexImage->mMCUcode)) {
        // Several kinds remain for a motion board, for example, where the device number does not
        // tell the processor. The image passes here if it suits one of them.
        if (kinds.size() > 1)
            Say(QString("Board kind known only in boot loader mode, one of:%1")
                    .arg(KindList(kinds)));
        return true;
    }
    Say("Board mismatch!");
    Say(QString("  group:%1 device:%2 brd id:%3 img id:%4")
            .arg(CANGroup)
            .arg(CANDeviceIndex)
            .arg(KindList(kinds))
            .arg(hexImage->mMCUcode));
    LastError = ERR_TGT_SRC_INFO_MISMATCH;
    return false;
}

// The order is fixed: the target information is asked for only after boot loader mode is
// confirmed, and the comparison needs targetInfo filled. After a false return the page address
// must not be used.
bool CANDownloader::EnterAndCompare(uint32_t* infoPageAddress)
{
    Say("Enter bootloader mode");
    if (!Succeeded(TGT_Enter_BL_Mode(), TGT_CMD_ENTER_BL_MODE))
        return false;
    Say("Get Target Info");
    if (!Succeeded(TGT_Get_Info(targetInfo), TGT_CMD_GET_INFO))
        return false;
    Say("Compare hex info against target");
    Validate_TGT_SRC_Match(infoPageAddress);
    return LastError == ERR_NONE;
}

// Callers pass the exchange itself as the argument, so it has finished and filled its output
// before the check runs. The page CRC check depends on that.
bool CANDownloader::Succeeded(BLResponse reply, BLCommand command)
{
    LastError = TGT_Validate_Response(reply, command);
    return LastError == ERR_NONE;
}

// The page with the information block (and the signature) is erased before any other
// page is touched and the signature is written last, so a board left half-written
// stays in its boot loader.
bool CANDownloader::WriteImage(uint32_t infoPageAddress)
{
    Say("Set Flash Keys");
    if (!Succeeded(TGT_Set_Flash_Keys(FLASH_KEY_0, FLASH_KEY_1), TGT_CMD_SET_FLASH_KEYS))
        return false;
    Say("Set target user page address");
    if (!Succeeded(TGT_Set_Addr(0, infoPageAddress), TGT_CMD_SET_ADDR))
        return false;
    Say("Erase user page");
    if (!Succeeded(TGT_Erase_Page(), TGT_CMD_ERASE_PAGE))
        return false;
    // Pages the file does not specify are neither erased nor written. The information page takes
    // its turn here too if the file specifies it.
    for (int page = 0; page < hexImage->PageCount(); ++page) {
        if (hexImage->PageSpecified(page) && !WritePageWithRetries(PageAddress(page)))
            return false;
    }
    Say("Write Signature");
    if (!Succeeded(TGT_Write_Signature(SIGNATURE[0], SIGNATURE[1], SIGNATURE[2], SIGNATURE[3]),
                   TGT_CMD_WRITE_SIGNATURE))
        return false;
    Say("Clear flash keys");
    return Succeeded(TGT_Set_Flash_Keys(0, 0), TGT_CMD_SET_FLASH_KEYS);
}

// Repeats the whole page, erase included, but only after a failed write frame. A failed address,
// erase or CRC check leaves failedIndex at -1 and ends the update at once. With a limit of 10, the
// first attempt can be followed by ten repeats.
bool CANDownloader::WritePageWithRetries(uint32_t pageAddress)
{
    for (int retries = 0;; ++retries) {
        int failedIndex = -1;
        if (WritePage(pageAddress, &failedIndex))
            return true;
        if (failedIndex < 0 || retries >= MAX_PAGE_RETRIES)
            return false;
        Say(Printf("Retry write page %#4x index %d", pageAddress, failedIndex), YELLOW);
    }
}

// False on any failure; `failedIndex` is set when a write frame failed.
bool CANDownloader::WritePage(uint32_t pageAddress, int* failedIndex)
{
    Say(Printf("Set page address %#4x", pageAddress));
    if (!Succeeded(TGT_Set_Addr(0, pageAddress), TGT_CMD_SET_ADDR))
        return false;
    Say(Printf("Erase page %#4x", pageAddress));
    if (!Succeeded(TGT_Erase_Page(), TGT_CMD_ERASE_PAGE))
        return false;
    Say(Printf("Write page %#4x", pageAddress));
    const uint8_t* image = hexImage->mHexImage->data();
    // Validate_TGT_SRC_Match has made sure that both page sizes are equal, so this loop and the
    // CRC below cover the same bytes. A page of 2048 bytes, for example, takes 256 frames.
    for (int index = 0; index < targetInfo.FlashPageSize(); index += CHUNK) {
        if (!Succeeded(TGT_Write_Flash(image, int(pageAddress) + index, CHUNK),
                       TGT_CMD_WRITE_FLASH)) {
            *failedIndex = index;
            return false;
        }
    }
    // Must be stored before the board's CRC is requested, because TGT_Validate_Response compares
    // the two members. The image buffer is indexed by flash address, hence the plain offset.
    SRC_Page_CRC = Get_Buf_CRC(image + pageAddress, uint32_t(hexImage->FlashPageSize()));
    Say(Printf("Compare CRC for page %#4x", pageAddress));
    return Succeeded(TGT_Get_Page_CRC(&TGT_Page_CRC), TGT_CMD_GET_PAGE_CRC);
}

BootLoader::BLError CANDownloader::ReadbackVerify()
{
    Say("Read back verification");
    bool ended = false;
    for (int page = 0; page < hexImage->PageCount() && !ended; ++page) {
        if (!hexImage->PageSpecified(page))
            continue;
        // Every new pass starts again from the page address. Since a pass may read one chunk ten
        // times, a chunk that cannot be read costs up to 10 x 10 = 100 requests before the
        // read-back ends.
        for (int failedPasses = 0;;) {
            const Pass pass = ReadbackPage(PageAddress(page));
            if (pass == Pass::Good)
                break;
            if (pass == Pass::GiveUp || ++failedPasses >= MAX_READBACK_TRIES) {
                ended = true;
                break;
            }
        }
    }
    // A good pass after failed ones has already cleared LastError, so an error here comes from the
    // pass that ended the loop.
    if (LastError == ERR_NONE)
        Say("Read back verify OK", GREEN);
    else
        Say("Read back verify FAILED", RED);
    return LastError;
}

// Sets the address once for the page. The read requests carry no address, so the chunks have to be
// taken in ascending order, and a miscompare is repeated by a new pass rather than by another
// read.
CANDownloader::Pass CANDownloader::ReadbackPage(uint32_t pageAddress)
{
    for (int tries = 1; !Succeeded(TGT_Set_Addr(0, pageAddress), TGT_CMD_SET_ADDR); ++tries) {
        Say(QString("Set address failure (%1) at page 0x%2, retrying...")
                .arg(LastError)
                .arg(Hex(pageAddress)),
            YELLOW);
        if (tries >= MAX_READBACK_TRIES) {
            Say("Set address retries exceeded", RED);
            return Pass::GiveUp;
        }
    }
    for (int index = 0; index < targetInfo.FlashPageSize(); index += CHUNK) {
        if (!ReadbackChunk(pageAddress + uint32_t(index)))
            return Pass::Failed;
    }
    return Pass::Good;
}

bool CANDownloader::ReadbackChunk(uint32_t address)
{
    for (int tries = 1; !Succeeded(TGT_Read_Flash(), TGT_CMD_READ_FLASH); ++tries) {
        Say(QString("Read flash failure (%1) at address 0x%2, retrying...")
                .arg(LastError)
                .arg(Hex(address)),
            YELLOW);
        if (tries >= MAX_READBACK_TRIES) {
            Say(QString("Read flash retries exceeded at address 0x%1").arg(Hex(address)), RED);
            return false;
        }
    }
    const uint8_t* image = hexImage->mHexImage->data();
    // Stops at the highest address the file specifies, so the rest of the last chunk is not
    // compared. If that address is 0x1003, the chunk at 0x1000 has four bytes checked.
    for (uint32_t at = address; at < address + CHUNK && at <= hexImage->mHighestSpecifiedAddr;
         ++at) {
        if (CAN_Rx_Buf[at - address] != image[at]) {
            Say(QString("Miscompare at address 0x%1, retrying...").arg(Hex(at)), YELLOW);
            LastError = ERR_TGT_READBACK_MISMATCH;
            return false;
        }
    }
    return true;
}

// Accepts the image only if board code, page size and last application page agree and it starts no
// lower than the board's application area. The last page becomes the information page that
// WriteImage erases first.
void CANDownloader::Validate_TGT_SRC_Match(uint32_t* pageAddress)
{
    const int boardPageSize = targetInfo.FlashPageSize();
    const int imagePageSize = hexImage->FlashPageSize();
    // The end address is inclusive, hence the + 1: an end of 0x1FFFF with pages of 0x800 bytes
    // gives 0x1F800.
    const uint32_t boardLastPage = targetInfo.mAppFWendAddr + 1 - uint32_t(boardPageSize);
    const uint32_t imageLastPage = hexImage->mAppFWendAddr + 1 - uint32_t(imagePageSize);
    // An image reaching below the application area would overwrite the boot loader.
    const bool insideArea = hexImage->mAppFWstartAddr >= targetInfo.mAppFWstartAddr;
    if (boardLastPage == imageLastPage && targetInfo.mMCUcode == hexImage->mMCUcode &&
        boardPageSize == imagePageSize && insideArea) {
        *pageAddress = boardLastPage;
        LastError = ERR_NONE;
        return;
    }
    Say("Board mismatch!");
    Say(QString("  brd id:%1 img id:%2").arg(targetInfo.mMCUcode).arg(hexImage->mMCUcode));
    Say(QString("  brd flsh lst pg strt:0x%1 img flsh lst pg strt:0x%2")
            .arg(Hex(boardLastPage))
            .arg(Hex(imageLastPage)));
    Say(QString("  brd flsh pg sz:%1 img flsh pg sz:%2").arg(boardPageSize).arg(imagePageSize));
    if (!insideArea)
        Say(QString("  brd app strt:0x%1 img strt:0x%2")
                .arg(Hex(targetInfo.mAppFWstartAddr))
                .arg(Hex(hexImage->mAppFWstartAddr)));
    *pageAddress = 0xFFFFFFFF;
    LastError = ERR_TGT_SRC_INFO_MISMATCH;
}

// Judges a reply by the command it answers: entering the boot loader has its own good reply, and
// the CRC command also needs both stored CRCs to be equal. The other commands need only
// TGT_RSP_OK.
BootLoader::BLError CANDownloader::TGT_Validate_Response(BLResponse reply, BLCommand command)
{
    switch (command) {
    case TGT_CMD_ENTER_BL_MODE:
        return reply == TGT_RSP_BL_MODE ? ERR_NONE : ERR_TGT_BL_MODE;
    case TGT_CMD_GET_PAGE_CRC:
        if (reply != TGT_RSP_OK)
            return ERR_TGT_UNEXPECTED_RSP;
        return SRC_Page_CRC == TGT_Page_CRC ? ERR_NONE : ERR_TGT_CRC_MISMATCH;
    default:
        return reply == TGT_RSP_OK ? ERR_NONE : ERR_TGT_UNEXPECTED_RSP;
    }
}

bool CANDownloader::IsOldBootloader() const
{
    return targetInfo.GetBLMajorRev() < 2;
}

// Pages are counted from flash address 0, not from the start of the application area.
uint32_t CANDownloader::PageAddress(int page) const
{
    return uint32_t(page) * uint32_t(hexImage->FlashPageSize());
}

void CANDownloader::Say(const QString& text)
{
    emit callback(text);
}

void CANDownloader::Say(const QString& text, const QString& colour)
{
    emit callback(text, colour);
}
