#pragma once

#include "devices/candeviceuser.h"

#include <QByteArray>
#include <cstdint>

// Client of one motion board (CAN group 2): the carriage axis or the table axis with its
// Z (height) stepper and laser sensor. Positions are inches here and motor counts on the
// board, converted through the axis's INCHES_PER_REVOLUTION and MOTOR_ENCODERS settings.
// Every operation is true when its frame went out and, for reads and waits, the reply
// came in time; none retries. Without a bus every operation succeeds at once and the
// reads give their preset values (0; the move reason REASON_NOT_AWAITED).
class Motion : public CANDeviceUser
{
public:
    // Device numbers of the two axes, set by the controller from the settings before it
    // makes the clients. A client whose device is CARRIAGE is the carriage axis.
    static int CARRIAGE;
    static int TABLE;

    // Messages of group 2.
    enum Message
    {
        MSG_MOTOR_ON = 0,
        MSG_SET_VEL_ACC = 1,
        MSG_SET_DESTINATION = 2,
        MSG_GET_POSITION = 10,
        MSG_MOVE_COMPLETE = 11,
        MSG_HOME = 14,
        MSG_IS_HOMED = 15,
        MSG_Z_AXIS = 24,
        MSG_Z_AXIS_STOP = 25,
        MSG_READ_AUX_ENCODER = 26,
        MSG_READ_LASER_SENSE = 27,
        MSG_LASER_ON = 28,
        MSG_Z_STOPPED = 29,
    };

    // Reason bytes of a move-complete frame: 0 the move completed; REASON_NOT_AWAITED
    // when no reason byte came, which is also what every wait gives without a bus.
    static constexpr char REASON_COMPLETED = 0;
    static constexpr char REASON_NOT_AWAITED = 99;

    // Bit 31 of a destination asks the board to check for obstructions on the way.
    static constexpr uint32_t OBSTRUCTION_CHECK_BIT = 0x80000000u;

    static constexpr int REPLY_TIMEOUT_MS = 1000;

    Motion(int device, CANDevice* can);
    // The client on the process-wide bus.
    explicit Motion(int device);

    bool IsCarriage() const { return device == CARRIAGE; }

    bool SetDestination(float destination, bool checkObstruction);
    bool SetVelAndAcc(float velocity, float acceleration);
    bool MotorOn(bool enable);
    bool Home();
    bool IsHomed();
    bool WaitForMotionComplete(unsigned long timeout, char* reason);
    bool WaitForZMotorStopped(unsigned long timeout, char* reason, int* stepcount);
    bool GetPosition(int* destinationInCount, int* currentPositionInCount);
    bool GetPositionErrorInInches(float* error);
    bool LaserOn(bool enable);
    bool ZAxis(bool up, int freq, int steps);
    bool ZAxisStop();
    bool ReadLaserSense(int* count);
    bool ReadAuxEncoder(int* count);

    // Frame images for the carriage packet: identifier (4 bytes little-endian), then the
    // 8 data bytes. Empty when the values cannot be converted (see the conversions).
    static QByteArray SetDestinationMsg(int device, float destination, bool checkObstruction);
    static QByteArray SetVelAndAccMsg(int device, float velocity, float acceleration);

    // Conversions of the axis of `device`. False, with nothing stored, when the axis's
    // counts or inches per revolution is 0 or the result does not fit an int32.
    static bool InchesToCounts(int device, float inches, int32_t* counts);
    static bool CountsToInches(int device, int64_t counts, double* inches);
    // value x 65536 truncated; false when it does not fit an int32.
    static bool ToFixed16(float value, int32_t* fixed);

private:
    bool SendCommand(int message, int parameter, const QByteArray& data);
    bool Request(int message, uint8_t* reply, uint8_t length);
    static QByteArray FrameImage(int id, const QByteArray& data);
    static QByteArray DestinationData(int device, float destination, bool checkObstruction);
    static QByteArray VelAndAccData(float velocity, float acceleration);
};

// The long-lived clients of the two axes.
class CarriageMotion : public Motion
{
public:
    CarriageMotion() : Motion(CARRIAGE) {}
};

class TableMotion : public Motion
{
public:
    TableMotion() : Motion(TABLE) {}
};
