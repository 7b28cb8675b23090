/*
 * Keeps one slot's copy of a cartridge chip, turns it into a state and accounts for the ink used.
 * CheckState drives the rest: a serial read decides between the cached state and a full read
 * through GetChipData, TakeImage and StateFromChipdata, then the count goes back to the chip.
 * ConsumeInk changes memory only, so booked ink reaches the chip at the next check whose state
 * allows it. Chip access leaves its result in readstatus, from which CheckState names a failed
 * read.
 */
#include "operations/cartridge.h"

#include "core/logger.h"
#include "core/msgevent.h"
#include "operations/cartridgemanager.h"
#include "platform/syslog.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr int CHIP_TRIES = 3;
constexpr double ML_PER_COUNT = 1000.0;

bool InkCountsState(CARTRIDGE_STATE state)
{
    return state >= CARTRIDGE_OK && state <= CARTRIDGE_INK_EMPTY;
}

CARTRIDGE_STATE StateFromReadFailure(EEPROM_OP_RESULT result)
{
    switch (result) {
    case EEPROM_OP_BUS_BUSY:
        return CARTRIDGE_EEPROM_BUSY;
    case EEPROM_OP_NO_TARGET:
        return CARTRIDGE_NOT_FOUND;
    case EEPROM_OP_BUS_ERROR:
        return CARTRIDGE_BUS_ERROR;
    default:
        return CARTRIDGE_COMM_FAIL;
    }
}

// The chip's count of thousandths of a millilitre; NaN and negatives give 0, overflow
// the largest count.
uint32_t InkUsedCount(double inkUsedML)
{
    const double count = inkUsedML * ML_PER_COUNT;
    // A negated test because NaN fails every comparison: count <= 0 would let it through to a cast
    // with no defined result.
    if (!(count > 0))
        return 0;
    if (count >= double(std::numeric_limits<uint32_t>::max()))
        return std::numeric_limits<uint32_t>::max();
    return uint32_t(count);
}

bool SameSerial(const uint8_t* one, const uint8_t* other)
{
    return std::memcmp(one, other, CartridgeChip::SERIAL_SIZE) == 0;
}

} // namespace

// White1 and White2 are separate slots, but both expect a chip that says white, so colorToCheck
// drops the number.
Cartridge::Cartridge(const QString& color, int CANDeviceIndex, int channelIndex)
    : color(color),
      colorToCheck(color.startsWith("white", Qt::CaseInsensitive) ? QStringLiteral("white")
                                                                  : color),
      CANDeviceIndex(CANDeviceIndex), channelIndex(channelIndex)
{
}

// Only EEPROM_OP_COMM_FAIL is tried again, three tries in all; an answer such as
// EEPROM_OP_NO_TARGET ends the loop at once.
EEPROM_OP_RESULT
Cartridge::ChipAccess(const std::function<EEPROM_OP_RESULT(InkSlotController&)>& access)
{
    InkSlotController board(CANDeviceIndex);
    for (int attempt = 0; attempt < CHIP_TRIES; ++attempt) {
        readstatus = access(board);
        if (readstatus != EEPROM_OP_COMM_FAIL)
            break;
    }
    return readstatus;
}

EEPROM_OP_RESULT Cartridge::ReadBlock(int address, uint8_t* data)
{
    return ChipAccess([&](InkSlotController& board) {
        return board.ReadChannelEeprom(channelIndex, address, data);
    });
}

EEPROM_OP_RESULT Cartridge::WriteBlock(int address, const uint8_t* data)
{
    return ChipAccess([&](InkSlotController& board) {
        return board.WriteChannelEeprom(channelIndex, address, data);
    });
}

bool Cartridge::GetChipData()
{
    // Read into a local image so that a failure part way leaves chipData, and the serial that
    // pending ink belongs to, as they were.
    CARTRIDGE_DATA_t image{};
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&image);
    for (int address = 0; address < CartridgeChip::SIZE; address += InkSlotController::CHIP_BLOCK) {
        if (ReadBlock(address, bytes + address) != EEPROM_OP_OK) {
            isChipDataGood = false;
            return false;
        }
    }
    TakeImage(image);
    isChipDataGood = true;
    return true;
}

// Ink booked but not yet written back stays with the cartridge it was booked to: across a
// full read of the same cartridge, and across a swap until that cartridge is back.
void Cartridge::TakeImage(const CARTRIDGE_DATA_t& image)
{
    // Needs the old serial, so it runs before chipData is replaced. If A owes 2 mL and B goes in,
    // B starts at 0 and swappedOut holds A with 2; when A returns, its 2 mL are pending again and
    // swappedOut holds B.
    if (imageRead && !SameSerial(image.serial, chipData.serial)) {
        const double owed = needUpdateInkUsed ? inkPending : 0;
        inkPending = SameSerial(image.serial, swappedOut.serial) ? swappedOut.ml : 0;
        needUpdateInkUsed = inkPending > 0;
        std::memcpy(swappedOut.serial, chipData.serial, sizeof swappedOut.serial);
        swappedOut.ml = owed;
    }
    chipData = image;
    imageRead = true;
}

bool Cartridge::GetSerialFromChipAndCompare()
{
    uint8_t block[InkSlotController::CHIP_BLOCK];
    if (ReadBlock(CartridgeChip::SERIAL, block) != EEPROM_OP_OK)
        return false;
    return SameSerial(block, chipData.serial);
}

QString Cartridge::ChipColor() const
{
    return QString::fromLatin1(chipData.color,
                               int(qstrnlen(chipData.color, sizeof chipData.color)));
}

// Needs a freshly read image, since it changes expyear in place. The two version errors clear
// isChipDataGood, so the next check reads the whole chip again; a wrong checksum or colour stays
// cached while the serial is the same.
CARTRIDGE_STATE Cartridge::StateFromChipdata(QDate& expiry)
{
    stateFromChipdata = [&] {
        if (chipData.version == 0 || chipData.version > 2) {
            isChipDataGood = false;
            return CARTRIDGE_BAD_VERSION;
        }
        if (CartridgeManager::GetChipDataChecksum(&chipData) != chipData.checksum)
            return CARTRIDGE_BAD_CHECKSUM;
        if (chipData.version == 1) {
            isChipDataGood = false;
            return CARTRIDGE_VERSION_MISMATCH;
        }
        const QString chipColor = ChipColor();
        if (chipColor.compare(colorToCheck, Qt::CaseInsensitive) != 0 &&
            chipColor.compare("clear", Qt::CaseInsensitive) != 0)
            return CARTRIDGE_COLOR_MISMATCH;
        // Two-digit years count from 2000, so 27 becomes 2027. This follows the checksum test
        // because it alters the image.
        if (chipData.expyear < 100)
            chipData.expyear += 2000;
        // Set before the date is judged so that an expired cartridge still has a level. A chip
        // count of 12500 with 0.4 mL pending gives 12.9 mL.
        inkUsed = CartridgeChip::Get32(chipData.inkUsedBlock, 1) / ML_PER_COUNT + inkPending;
        expiry = QDate(chipData.expyear, chipData.expmonth, chipData.expday);
        // The expiry day itself still counts as good; an impossible date, such as month 13, counts
        // as expired.
        if (!expiry.isValid() || expiry < QDate::currentDate())
            return CARTRIDGE_EXPIRED;
        return StateFromInkVolume();
    }();
    return stateFromChipdata;
}

// Of 1000 mL, 700 used leaves 300 and is OK, 760 leaves 240 and is low, 920 leaves 80 and is
// critically low. A size of 0 gives empty.
CARTRIDGE_STATE Cartridge::StateFromInkVolume() const
{
    const double size = chipData.sizeInML;
    const double remaining = size - inkUsed;
    if (remaining <= 0)
        return CARTRIDGE_INK_EMPTY;
    if (remaining <= 0.1 * size)
        return CARTRIDGE_INK_CRITICAL_LOW;
    if (remaining <= 0.25 * size)
        return CARTRIDGE_INK_LOW;
    return CARTRIDGE_OK;
}

CARTRIDGE_STATE Cartridge::CheckState(bool force)
{
    CARTRIDGE_STATE state;
    if (!force && isChipDataGood && GetSerialFromChipAndCompare()) {
        // ConsumeInk may have moved inkUsed since the full read, so ink states are worked out
        // anew; the others, expiry included, stand until the next full read.
        state = stateFromChipdata;
        if (InkCountsState(state))
            state = StateFromInkVolume();
    } else if (!GetChipData()) {
        state = StateFromReadFailure(readstatus);
        SetLastState(state);
        return state;
    } else {
        state = StateFromChipdata(expirationDate);
    }
    // In the other states, empty among them, the chip is not written and booked ink stays pending.
    const bool writesBack = state == CARTRIDGE_OK || state == CARTRIDGE_INK_LOW ||
                            state == CARTRIDGE_INK_CRITICAL_LOW || state == CARTRIDGE_EXPIRED;
    if (writesBack && !UpdateInkUsedToCartridge())
        state = CARTRIDGE_WRITE_ERROR;
    SetLastState(state);
    return state;
}

void Cartridge::SetLastState(CARTRIDGE_STATE state)
{
    if (state == lastState)
        return;
    lastState = state;
    LogState();
}

bool Cartridge::UpdateInkUsedToCartridge()
{
    if (!needUpdateInkUsed)
        return true;
    uint8_t block[CartridgeChip::INK_USED_BLOCK_SIZE] = {};
    block[0] = chipData.checksum;
    CartridgeChip::Put32(block, 1, InkUsedCount(inkUsed));
    // The count lies in the first half: once that is written the chip knows it.
    constexpr int half = InkSlotController::CHIP_BLOCK;
    if (WriteBlock(CartridgeChip::INK_USED_BLOCK, block) != EEPROM_OP_OK)
        return false;
    // Cleared between the halves: with 10 mL on the chip and 2 booked, the first half stores
    // 12000. If the second fails, a reread gives 12 mL, where a kept inkPending would make it 14.
    // needUpdateInkUsed stays set, so the next write sends both halves again.
    inkPending = 0;
    if (WriteBlock(CartridgeChip::INK_USED_BLOCK + half, block + half) != EEPROM_OP_OK)
        return false;
    std::memcpy(chipData.inkUsedBlock, block, sizeof block);
    needUpdateInkUsed = false;
    return true;
}

// inkUsed moves the level at once; inkPending is the share the chip lacks, which a full read adds
// again.
void Cartridge::ConsumeInk(double volumeInML)
{
    inkUsed += volumeInML;
    inkPending += volumeInML;
    needUpdateInkUsed = true;
    SysLog(LOG_DEBUG, "Cartridge %s consumed %f mL ", qPrintable(color), volumeInML);
}

bool Cartridge::ChipDataTells() const
{
    return isChipDataGood &&
           (InkCountsState(stateFromChipdata) || stateFromChipdata == CARTRIDGE_EXPIRED);
}

// Goes by stateFromChipdata, not lastState, so a slot in safe mode or with a write error keeps its
// level. 250 mL used of 1000 gives 75; use beyond the size gives 0.
double Cartridge::GetInkPercentage() const
{
    if (!ChipDataTells() || chipData.sizeInML == 0)
        return -100;
    const double percent = (chipData.sizeInML - inkUsed) / chipData.sizeInML * 100;
    return percent < 0 ? 0 : percent;
}

bool Cartridge::GetMfgInfo(CARTRIDGE_MANUFACTURE_INFO* info) const
{
    if (!ChipDataTells())
        return false;
    info->version = chipData.version;
    std::memcpy(info->serial, chipData.serial, sizeof info->serial);
    std::memcpy(info->lot, chipData.lot, sizeof info->lot);
    std::memcpy(info->part, chipData.part, sizeof info->part);
    return true;
}

// The first byte is the lowest: bytes 1, 2 and then zeros give 2 * 256 + 1 = 513. The result is 0
// before the first full read.
qint64 Cartridge::GetSerial() const
{
    qint64 serial = 0;
    for (int i = CartridgeChip::SERIAL_SIZE - 1; i >= 0; --i)
        serial = serial << 8 | chipData.serial[i];
    return serial;
}

void Cartridge::DisplayState(InkLabelEventInfo* info) const
{
    static const struct
    {
        const char* color;
        InkColorIndex label;
    } labels[] = {{"black", INK_LABEL_BLACK},     {"cyan", INK_LABEL_CYAN},
                  {"magenta", INK_LABEL_MAGENTA}, {"yellow", INK_LABEL_YELLOW},
                  {"white1", INK_LABEL_WHITE1},   {"white2", INK_LABEL_WHITE2}};
    // Low ink is steady red, worse states blink. The lookup below uses the slot's colour, as
    // colorToCheck could not tell white1 from white2.
    const bool green = lastState == CARTRIDGE_OK || lastState == CARTRIDGE_SAFEMODE;
    const bool blink = !green && lastState != CARTRIDGE_INK_LOW;
    for (const auto& entry : labels) {
        if (color.compare(entry.color, Qt::CaseInsensitive) == 0) {
            info->add_ink(entry.label, CartridgeManager::GetStateName(lastState), blink,
                          green ? "green" : "red");
            return;
        }
    }
    SysLog(LOG_DEBUG, "Cartridge color unrecognized: %s", qPrintable(colorToCheck));
}

void Cartridge::LogState() const
{
    const QString label = CartridgeManager::GetInkStatusLabel();
    const QString colorName = CartridgeManager::TranslateColor(color);
    const QString stateName = CartridgeManager::GetStateName(lastState);
    if (lastState <= CARTRIDGE_INK_CRITICAL_LOW) {
        const QString level = QString::number(GetInkPercentage(), 'f', 1);
        logger() << Logger::info(QString("%4: %1-%2-%3%").arg(colorName, stateName, level, label));
    } else {
        logger() << Logger::info(QString("%3, %1, %2").arg(colorName, stateName, label));
    }
}

// stateFromChipdata stays as it is, so the next check can resume from it without a full read.
void Cartridge::SafeMode()
{
    SetLastState(CARTRIDGE_SAFEMODE);
}
