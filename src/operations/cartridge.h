#pragma once

#include "devices/cartridgechip.h"
#include "devices/inkslotcontroller.h"

#include <QDate>
#include <QString>
#include <QtGlobal>
#include <cstddef>
#include <cstdint>
#include <functional>

class InkLabelEventInfo;

// State of one ink slot. Values 0 to 2 are ready for printing; there is no value 10.
enum CARTRIDGE_STATE : int
{
    CARTRIDGE_OK = 0,
    CARTRIDGE_INK_LOW = 1,
    CARTRIDGE_INK_CRITICAL_LOW = 2,
    CARTRIDGE_INK_EMPTY = 3,
    CARTRIDGE_NOT_FOUND = 4,
    CARTRIDGE_EXPIRED = 5,
    CARTRIDGE_COLOR_MISMATCH = 6,
    CARTRIDGE_BAD_CHECKSUM = 7,
    CARTRIDGE_COMM_FAIL = 8,
    CARTRIDGE_EEPROM_BUSY = 9,
    CARTRIDGE_VERSION_MISMATCH = 11,
    CARTRIDGE_BAD_VERSION = 12,
    CARTRIDGE_BUS_ERROR = 13,
    CARTRIDGE_WRITE_ERROR = 14,
    CARTRIDGE_SAFEMODE = 15,
    CARTIDGE_UNKNOWN = 16,
    CARTRIDGE_STATE_COUNT
};

Q_STATIC_ASSERT_X(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "chip numbers are read in place");

#pragma pack(push, 1)
// The 128-byte chip image, laid out as devices/cartridgechip.h describes.
struct CARTRIDGE_DATA_t
{
    uint16_t version;
    uint16_t sizeInML;
    uint8_t serial[CartridgeChip::SERIAL_SIZE];
    char color[CartridgeChip::COLOR_SIZE];
    char lot[CartridgeChip::LOT_SIZE];
    char part[CartridgeChip::PART_SIZE];
    uint16_t mfgday;
    uint16_t mfgmonth;
    uint16_t mfgyear;
    uint8_t padding[6];
    uint16_t formula;
    uint16_t expday;
    uint16_t expmonth;
    uint16_t expyear;
    uint8_t checksum;
    uint8_t reserved[7];
    uint8_t inkUsedBlock[CartridgeChip::INK_USED_BLOCK_SIZE];
    uint8_t unused[32];
};
#pragma pack(pop)

static_assert(sizeof(CARTRIDGE_DATA_t) == CartridgeChip::SIZE, "chip image size");
static_assert(offsetof(CARTRIDGE_DATA_t, color) == CartridgeChip::COLOR, "chip layout");
static_assert(offsetof(CARTRIDGE_DATA_t, mfgyear) == CartridgeChip::MFG_YEAR, "chip layout");
static_assert(offsetof(CARTRIDGE_DATA_t, formula) == CartridgeChip::FORMULA, "chip layout");
static_assert(offsetof(CARTRIDGE_DATA_t, expyear) == CartridgeChip::EXP_YEAR, "chip layout");
static_assert(offsetof(CARTRIDGE_DATA_t, checksum) == CartridgeChip::CHECKSUM, "chip layout");
static_assert(offsetof(CARTRIDGE_DATA_t, inkUsedBlock) == CartridgeChip::INK_USED_BLOCK,
              "chip layout");

struct CARTRIDGE_MANUFACTURE_INFO
{
    int version = 0;
    uint8_t serial[CartridgeChip::SERIAL_SIZE] = {};
    uint8_t lot[CartridgeChip::LOT_SIZE] = {};
    uint8_t part[CartridgeChip::PART_SIZE] = {};
};

// One ink slot and the cartridge in it: a copy of the cartridge's chip, the state derived
// from it, and the ink booked against it until it is written back to the chip. Made and
// driven by CartridgeManager under its lock; has no lock of its own.
class Cartridge
{
public:
    Cartridge(const QString& color, int CANDeviceIndex, int channelIndex);

    const QString& Color() const { return color; }
    const QString& ColorToCheck() const { return colorToCheck; }
    CARTRIDGE_STATE LastState() const { return lastState; }
    QDate ExpirationDate() const { return expirationDate; }
    int DeviceIndex() const { return CANDeviceIndex; }

    // Brings the slot up to date: one serial read while the same cartridge stays, a full
    // chip read when `force`, after a swap or while the chip data is not good; writes
    // booked ink back in the states that allow it. Logs every change of state.
    CARTRIDGE_STATE CheckState(bool force);
    void ConsumeInk(double volumeInML);
    // Ink left in percent, or -100 when the chip data cannot tell.
    double GetInkPercentage() const;
    bool GetMfgInfo(CARTRIDGE_MANUFACTURE_INFO* info) const;
    qint64 GetSerial() const;
    void DisplayState(InkLabelEventInfo* info) const;
    void LogState() const;
    void SafeMode();

private:
    bool GetChipData();
    bool GetSerialFromChipAndCompare();
    CARTRIDGE_STATE StateFromChipdata(QDate& expiry);
    CARTRIDGE_STATE StateFromInkVolume() const;
    bool UpdateInkUsedToCartridge();

    // One 8-byte access, tried again while it fails to reach the board.
    EEPROM_OP_RESULT ChipAccess(const std::function<EEPROM_OP_RESULT(InkSlotController&)>& access);
    EEPROM_OP_RESULT ReadBlock(int address, uint8_t* data);
    EEPROM_OP_RESULT WriteBlock(int address, const uint8_t* data);
    bool ChipDataTells() const;
    QString ChipColor() const;
    void TakeImage(const CARTRIDGE_DATA_t& image);
    void SetLastState(CARTRIDGE_STATE state);

    bool isChipDataGood = false;
    QString color;
    QString colorToCheck;
    CARTRIDGE_DATA_t chipData{};
    EEPROM_OP_RESULT readstatus = EEPROM_OP_OK;
    CARTRIDGE_STATE stateFromChipdata = CARTRIDGE_BAD_CHECKSUM;
    int CANDeviceIndex;
    int channelIndex;
    double inkUsed = 0;
    bool needUpdateInkUsed = false;
    CARTRIDGE_STATE lastState = CARTIDGE_UNKNOWN;
    QDate expirationDate;
    // Booked since the last write-back; survives a full reread of the same cartridge.
    double inkPending = 0;
    bool imageRead = false;
    // What the cartridge last swapped out still owed, charged to it if it comes back.
    struct OwedInk
    {
        uint8_t serial[CartridgeChip::SERIAL_SIZE] = {};
        double ml = 0;
    } swappedOut;
};
