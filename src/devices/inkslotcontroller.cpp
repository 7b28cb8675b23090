/*
 * Translates calls on an ink-slot board into CAN messages and the replies back into pressures,
 * volts and chip data. A message id is a base number plus the channel or output, so the index is
 * checked before an id is built from it. Calls by colour id are turned into a channel number first
 * and then take the same path. Replies are read into local buffers and handed to the caller only
 * after the exchange has succeeded. The object's own state here is the table of colour ids.
 */
#include "devices/inkslotcontroller.h"

#include "devices/esdcan.h"

#include <cstring>

namespace {

constexpr int REPLY_TIMEOUT_MS = 1000;

// Each entry marked with a channel or output takes up three consecutive numbers, for example 34 to
// 36 for reading channels 0 to 2. A new message must stay clear of these runs.
enum Message : int
{
    MSG_GET_5V = 32,
    MSG_GET_12V = 33,
    MSG_GET_CHANNEL = 34,  // + channel
    MSG_SET_CHANNEL = 37,  // + channel
    MSG_READ_EEPROM = 40,  // + channel
    MSG_WRITE_EEPROM = 43, // + channel
    MSG_RUN_SPEEDS = 46,
    MSG_WRITE_RESULT = 47,
    MSG_AUX_OUTPUT = 48 // + output
};

constexpr int CHANNEL_FRAME = 5;
constexpr int MIN_FREQUENCY = 4;
constexpr int MAX_FREQUENCY = 64;
// Step periods in ms used for a frequency out of range: those of 16, 31 and 62 Hz.
constexpr int DEFAULT_LOW_PERIOD = 62;
constexpr int DEFAULT_MEDIUM_PERIOD = 32;
constexpr int DEFAULT_HIGH_PERIOD = 16;

// The period is 1000 / frequency in whole ms, rounded down: 31 Hz gives 2000000 / 62000 = 32. The
// lower limit of 4 Hz gives 250, which fits the byte; 3 Hz would give 333 and be cut off.
uint8_t StepPeriod(int frequency, int fallback)
{
    if (frequency < MIN_FREQUENCY || frequency > MAX_FREQUENCY)
        return uint8_t(fallback);
    return uint8_t(2000000 / (frequency * 2000));
}

// Counts travel as two bytes, high byte first: 893 is sent as 0x03 0x7D, and GetCount rebuilds it
// as 3 * 256 + 125.
void PutCount(uint8_t* at, int count)
{
    at[0] = uint8_t(count >> 8);
    at[1] = uint8_t(count);
}

int GetCount(const uint8_t* at)
{
    return at[0] * 256 + at[1];
}

} // namespace

// These markers fill the whole reply, so a read compares all eight bytes before it takes the reply
// for a status.
const uint8_t InkSlotController::READ_BUSY[CHIP_BLOCK] = {0xFE, 0xFE, 0xFE, 0xFE,
                                                          0xFE, 0xFE, 0xFE, 0xFE};
const uint8_t InkSlotController::READ_NO_TARGET[CHIP_BLOCK] = {0xFD, 0xFD, 0xFD, 0xFD,
                                                               0xFD, 0xFD, 0xFD, 0xFD};
const uint8_t InkSlotController::READ_BUS_ERROR[CHIP_BLOCK] = {0xFC, 0xFC, 0xFC, 0xFC,
                                                               0xFC, 0xFC, 0xFC, 0xFC};

InkSlotController::InkSlotController(int deviceIndex)
    : InkSlotController(deviceIndex, ESDCAN::GetCANDevice())
{
}

InkSlotController::InkSlotController(int deviceIndex, CANDevice* can)
    : CANDeviceUser(CanId::GROUP_INK, deviceIndex, can)
{
}

// Exact inverse of the formula in Pressure2Count, apart from that method's rounding. Change the
// constants in both together. A count of 0 gives about -2.2, not 0, because of the offset.
double InkSlotController::Count2Pressure(int count)
{
    return (count / 4095.0 * 2.25 / 0.4462 / 5 - 0.04) / 0.018;
}

// The conversion to int cuts the fraction off: pressure 0 gives 162.4 and is sent as 162, which
// Count2Pressure turns into about -0.006. A value read back can thus differ slightly from the one
// set.
int InkSlotController::Pressure2Count(double pressure)
{
    return int((0.04 + pressure * 0.018) * 5 * 0.4462 / 2.25 * 4095);
}

// A count of 409 comes out as about 5.01 V, and the full count of 4095 as about 50.1 V.
double InkSlotController::Count2Voltage(int count)
{
    return count / 4095.0 * 2.25 / 0.044890162368672396;
}

bool InkSlotController::ValidChannel(int channelIndex)
{
    return channelIndex >= 0 && channelIndex < CHANNELS;
}

// The request has no payload; the id alone says what is wanted.
bool InkSlotController::Request(int id, uint8_t* reply, uint8_t length)
{
    return can->SendDataReadData(id, nullptr, 0, reply, length, REPLY_TIMEOUT_MS);
}

bool InkSlotController::SetChannelData(int channelIndex, PUMP_SPEED speed, PUMP_DIRECTION direction,
                                       double pressure0, double pressure1)
{
    if (!ValidChannel(channelIndex))
        return false;
    uint8_t frame[CHANNEL_FRAME];
    // Speed takes the low four bits and direction the bits from 4 up: speed 2 with direction 1 is
    // sent as 0x12. GetChannelData takes the byte apart the same way and drops the top two bits.
    frame[0] = uint8_t(speed + 16 * direction);
    PutCount(frame + 1, Pressure2Count(pressure0));
    PutCount(frame + 3, Pressure2Count(pressure1));
    return can->SendData(Id(MSG_SET_CHANNEL + channelIndex), frame, sizeof frame);
}

bool InkSlotController::GetChannelData(int channelIndex, PUMP_SPEED* speed,
                                       PUMP_DIRECTION* direction, double* pressure0,
                                       double* pressure1)
{
    uint8_t reply[CHANNEL_FRAME] = {};
    if (!ValidChannel(channelIndex) ||
        !Request(Id(MSG_GET_CHANNEL + channelIndex), reply, sizeof reply))
        return false;
    *speed = PUMP_SPEED(reply[0] & 0x0F);
    *direction = PUMP_DIRECTION((reply[0] >> 4) & 0x03);
    if (pressure0)
        *pressure0 = Count2Pressure(GetCount(reply + 1));
    if (pressure1)
        *pressure1 = Count2Pressure(GetCount(reply + 3));
    return true;
}

// An unknown colour id is looked up as -1, which the channel check refuses, so nothing is sent and
// the result is false.
bool InkSlotController::SetChannelData(const QString& colorID, PUMP_SPEED speed,
                                       PUMP_DIRECTION direction, double pressure0, double pressure1)
{
    return SetChannelData(LookupChannelIndexByColorID(colorID), speed, direction, pressure0,
                          pressure1);
}

bool InkSlotController::GetChannelData(const QString& colorID, PUMP_SPEED* speed,
                                       PUMP_DIRECTION* direction, double* pressure0,
                                       double* pressure1)
{
    return GetChannelData(LookupChannelIndexByColorID(colorID), speed, direction, pressure0,
                          pressure1);
}

void InkSlotController::SetChannelColorID(int index, const QString& colorID)
{
    // An index outside the table is ignored without notice.
    if (ValidChannel(index))
        colorIDs[index] = colorID;
}

int InkSlotController::LookupChannelIndexByColorID(const QString& colorID) const
{
    for (int i = 0; i < CHANNELS; ++i)
        if (colorIDs[i].compare(colorID, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool InkSlotController::SetAuxOutput(int auxIndex, bool auxState)
{
    if (auxIndex < 0 || auxIndex > 2)
        return false;
    const uint8_t data = 0;
    // The wanted state goes into the second argument of Id, where the chip calls put their start
    // address; the data byte is 0 for both states.
    return can->SendData(Id(MSG_AUX_OUTPUT + auxIndex, auxState ? 1 : 0), &data, 1);
}

bool InkSlotController::SetRunSpeedsByFrequency(int low, int medium, int high)
{
    // The order low, medium, high is the order in the frame. Each frequency falls back by itself,
    // so one bad value leaves the other two as asked.
    const uint8_t periods[3] = {StepPeriod(low, DEFAULT_LOW_PERIOD),
                                StepPeriod(medium, DEFAULT_MEDIUM_PERIOD),
                                StepPeriod(high, DEFAULT_HIGH_PERIOD)};
    return can->SendData(Id(MSG_RUN_SPEEDS), periods, sizeof periods);
}

// On failure `v` is left untouched.
bool InkSlotController::GetVoltage(int message, double* v)
{
    uint8_t reply[2] = {0, 0};
    if (!Request(Id(message), reply, sizeof reply))
        return false;
    *v = Count2Voltage(GetCount(reply));
    return true;
}

bool InkSlotController::Get5V(double* v)
{
    return GetVoltage(MSG_GET_5V, v);
}

bool InkSlotController::Get12V(double* v)
{
    return GetVoltage(MSG_GET_12V, v);
}

EEPROM_OP_RESULT InkSlotController::ReadChannelEeprom(int channelIndex, int startAddress,
                                                      uint8_t* data)
{
    // Without a bus there is no chip to read.
    if (!ValidChannel(channelIndex) || !ESDCAN::IsCanPresent())
        return EEPROM_OP_COMM_FAIL;
    uint8_t reply[CHIP_BLOCK] = {};
    if (!Request(Id(MSG_READ_EEPROM + channelIndex, startAddress), reply, sizeof reply))
        return EEPROM_OP_COMM_FAIL;
    // The markers are tested before the copy, so a status is not passed on as chip contents.
    if (std::memcmp(reply, READ_BUSY, CHIP_BLOCK) == 0)
        return EEPROM_OP_BUS_BUSY;
    if (std::memcmp(reply, READ_NO_TARGET, CHIP_BLOCK) == 0)
        return EEPROM_OP_NO_TARGET;
    if (std::memcmp(reply, READ_BUS_ERROR, CHIP_BLOCK) == 0)
        return EEPROM_OP_BUS_ERROR;
    std::memcpy(data, reply, CHIP_BLOCK);
    return EEPROM_OP_OK;
}

EEPROM_OP_RESULT InkSlotController::WriteChannelEeprom(int channelIndex, int startAddress,
                                                       const uint8_t* data)
{
    if (!ValidChannel(channelIndex))
        return EEPROM_OP_COMM_FAIL;
    // Without a bus a write is reported as done, whereas a read fails because it has no data to
    // give. The channel is checked first, so a bad one fails either way.
    if (!ESDCAN::IsCanPresent())
        return EEPROM_OP_OK;
    // Channel number, one byte not used, status.
    uint8_t reply[3] = {};
    // The results for all channels arrive under one id, so the channel number in the first byte
    // must show that this answer belongs to this write.
    if (!can->SendDataReadData(Id(MSG_WRITE_EEPROM + channelIndex, startAddress), data, CHIP_BLOCK,
                               Id(MSG_WRITE_RESULT), reply, sizeof reply, REPLY_TIMEOUT_MS) ||
        reply[0] != channelIndex)
        return EEPROM_OP_COMM_FAIL;
    switch (reply[2]) {
    case 0:
        return EEPROM_OP_OK;
    case 1:
        return EEPROM_OP_BUS_BUSY;
    case 2:
        return EEPROM_OP_NO_TARGET;
    case 3:
        return EEPROM_OP_BUS_ERROR;
    default:
        return EEPROM_OP_WRITE_ERROR;
    }
}
