#pragma once

#include "core/pumpsensortext.h"
#include "devices/candeviceuser.h"

#include <QString>
#include <cstdint>

// Result of one 8-byte access to a cartridge chip.
enum EEPROM_OP_RESULT : int
{
    EEPROM_OP_OK = 0,
    EEPROM_OP_BUS_BUSY = 1,
    EEPROM_OP_NO_TARGET = 2,
    EEPROM_OP_BUS_ERROR = 3,
    EEPROM_OP_WRITE_ERROR = 4,
    EEPROM_OP_COMM_FAIL = 5
};

// Client of one ink-slot controller board: three ink channels (pump speed and direction,
// two pressure values, the chip of the cartridge in the slot), three auxiliary outputs
// (the ink valves) and the board's 5 V and 12 V supplies. Cheap to make; nothing is sent
// until asked. Bool results are true when the frame went out and, for reads, the reply
// came in time; nothing retries.
class InkSlotController : public CANDeviceUser, public InkSlotControllerText
{
public:
    static constexpr int CHANNELS = 3;
    static constexpr int CHIP_BLOCK = 8; // bytes per chip access

    // What a board replies instead of chip data.
    static const uint8_t READ_BUSY[CHIP_BLOCK];
    static const uint8_t READ_NO_TARGET[CHIP_BLOCK];
    static const uint8_t READ_BUS_ERROR[CHIP_BLOCK];

    // The board with CAN device number `deviceIndex` on the process-wide bus.
    explicit InkSlotController(int deviceIndex);
    InkSlotController(int deviceIndex, CANDevice* can);

    // Pressures travel as 12-bit ADC counts.
    static double Count2Pressure(int count);
    static int Pressure2Count(double pressure);
    static double Count2Voltage(int count);

    // False for a channel outside 0 to 2.
    bool SetChannelData(int channelIndex, PUMP_SPEED speed, PUMP_DIRECTION direction,
                        double pressure0, double pressure1);
    // Pressures are stored only where the pointers are not null.
    bool GetChannelData(int channelIndex, PUMP_SPEED* speed, PUMP_DIRECTION* direction,
                        double* pressure0, double* pressure1);
    // The same for the channel whose colour id (SetChannelColorID) matches, ignoring case.
    bool SetChannelData(const QString& colorID, PUMP_SPEED speed, PUMP_DIRECTION direction,
                        double pressure0, double pressure1);
    bool GetChannelData(const QString& colorID, PUMP_SPEED* speed, PUMP_DIRECTION* direction,
                        double* pressure0, double* pressure1);
    void SetChannelColorID(int index, const QString& colorID);
    // The first channel carrying `colorID`, ignoring case, or -1.
    int LookupChannelIndexByColorID(const QString& colorID) const;

    // False for an output other than 0, 1 or 2.
    bool SetAuxOutput(int auxIndex, bool auxState);
    // Pump step frequencies in Hz (4 to 64; others fall back to 16, 31 and 62 Hz).
    bool SetRunSpeedsByFrequency(int low, int medium, int high);

    // Supply voltages in volts.
    bool Get5V(double* v);
    bool Get12V(double* v);

    // 8 bytes of the cartridge chip on `channelIndex` at `startAddress`. `data` is
    // written only on EEPROM_OP_OK.
    EEPROM_OP_RESULT ReadChannelEeprom(int channelIndex, int startAddress, uint8_t* data);
    EEPROM_OP_RESULT WriteChannelEeprom(int channelIndex, int startAddress, const uint8_t* data);

private:
    static bool ValidChannel(int channelIndex);
    bool Request(int id, uint8_t* reply, uint8_t length);
    bool GetVoltage(int message, double* v);

    QString colorIDs[CHANNELS];
};
