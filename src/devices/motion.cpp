/*
 * Turns moves, speeds and sensor reads of a motor axis into CAN frames, and the replies back into
 * numbers. Inches and floats pass through the static conversions into little-endian data bytes,
 * where an empty byte array means that a conversion failed. SetDestination and SetVelAndAcc send
 * those bytes at once; the two Msg builders put the same bytes behind an identifier and send
 * nothing. A command returns once it is sent, so a caller that needs the end of a move must then
 * wait for the board's own frame.
 */
#include "devices/motion.h"

#include "core/appsettings.h"
#include "devices/esdcan.h"
#include "platform/syslog.h"

#include <cmath>
#include <limits>

// Variables rather than constants: IsCarriage and ScaleOf compare with the value held at the time
// of the call.
int Motion::CARRIAGE = 1;
int Motion::TABLE = 2;

namespace {

constexpr int FRAME_IMAGE_BYTES = 12;
// One reason byte, then a step count of four bytes.
constexpr int Z_STOPPED_BYTES = 5;

// Low byte first whatever the host's byte order: 0x12345678 is appended as 78 56 34 12.
void PutLittle32(QByteArray& bytes, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.append(char((value >> shift) & 0xFF));
}

int32_t Little32(const uint8_t* bytes)
{
    // Each byte is widened to uint32_t before its shift; promoted to plain int, a byte of 0x80 or
    // more shifted by 24 would run into the sign bit.
    return int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                   uint32_t(bytes[3]) << 24);
}

// A double that truncates to an int32 without overflow.
bool FitsInt32(double value)
{
    // The bounds lie one outside the int32 range because the later cast truncates toward zero:
    // 2147483647.9 passes and becomes 2147483647, while 2147483648.0 is refused. Casting a value
    // outside them, or a NaN, would be undefined behaviour.
    return std::isfinite(value) && value > double(std::numeric_limits<int32_t>::min()) - 1.0 &&
           value < double(std::numeric_limits<int32_t>::max()) + 1.0;
}

struct AxisScale
{
    double inchesPerRevolution;
    int countsPerRevolution;
};

// Every device number other than CARRIAGE gets the table's scale.
AxisScale ScaleOf(int device)
{
    const APP_SETTINGS_CONFIG& config = AppSettings::Config();
    if (device == Motion::CARRIAGE)
        return {config.INCHES_PER_REVOLUTION.carriage, config.MOTOR_ENCODERS.carriage};
    return {config.INCHES_PER_REVOLUTION.table, config.MOTOR_ENCODERS.table};
}

// Both values are checked for both directions, because each of them is the divisor in one of the
// two conversions.
bool Usable(const AxisScale& scale)
{
    if (scale.inchesPerRevolution != 0.0 && std::isfinite(scale.inchesPerRevolution) &&
        scale.countsPerRevolution != 0)
        return true;
    SysLog(LOG_ERR, "Motion: inches or counts per revolution is 0; conversion refused");
    return false;
}

} // namespace

Motion::Motion(int device, CANDevice* can) : CANDeviceUser(CanId::GROUP_MOTION, device, can) {}

Motion::Motion(int device) : Motion(device, ESDCAN::GetCANDevice()) {}

bool Motion::InchesToCounts(int device, float inches, int32_t* counts)
{
    const AxisScale scale = ScaleOf(device);
    if (!Usable(scale))
        return false;
    // With 0.5 inches and 2000 counts per revolution, 1.25 inches is 2.5 revolutions, so 5000
    // counts. A fraction of a count is cut off toward zero.
    const double value = double(inches) / scale.inchesPerRevolution * scale.countsPerRevolution;
    if (!FitsInt32(value))
        return false;
    *counts = int32_t(value);
    return true;
}

bool Motion::CountsToInches(int device, int64_t counts, double* inches)
{
    const AxisScale scale = ScaleOf(device);
    if (!Usable(scale))
        return false;
    *inches = double(counts) * scale.inchesPerRevolution / scale.countsPerRevolution;
    return true;
}

bool Motion::ToFixed16(float value, int32_t* fixed)
{
    // 1.5 becomes 98304. The lowest value that fits is -32768, and 32768 is already refused.
    const float scaled = value * 65536.0f;
    if (!FitsInt32(double(scaled)))
        return false;
    *fixed = int32_t(scaled);
    return true;
}

QByteArray Motion::DestinationData(int device, float destination, bool checkObstruction)
{
    int32_t counts = 0;
    if (!InchesToCounts(device, destination, &counts))
        return {};
    QByteArray data;
    // The flag shares the 32-bit word with the position: 5000 counts are 0x00001388, and
    // 0x80001388 with the check requested.
    PutLittle32(data, uint32_t(counts) | (checkObstruction ? OBSTRUCTION_CHECK_BIT : 0));
    return data;
}

QByteArray Motion::VelAndAccData(float velocity, float acceleration)
{
    int32_t fixedVelocity = 0;
    int32_t fixedAcceleration = 0;
    // Both values must fit, so a speed never goes out without its acceleration.
    if (!ToFixed16(velocity, &fixedVelocity) || !ToFixed16(acceleration, &fixedAcceleration))
        return {};
    QByteArray data;
    PutLittle32(data, uint32_t(fixedVelocity));
    PutLittle32(data, uint32_t(fixedAcceleration));
    return data;
}

QByteArray Motion::FrameImage(int id, const QByteArray& data)
{
    if (data.isEmpty() || id == CanId::INVALID)
        return {};
    QByteArray image;
    PutLittle32(image, uint32_t(id));
    image.append(data);
    // Zeros fill the image up to its fixed size: a destination has 4 data bytes and gets 4 zeros,
    // velocity with acceleration has 8 and gets none.
    image.append(FRAME_IMAGE_BYTES - image.size(), '\0');
    return image;
}

QByteArray Motion::SetDestinationMsg(int device, float destination, bool checkObstruction)
{
    return FrameImage(CanId::Make(CanId::GROUP_MOTION, device, MSG_SET_DESTINATION),
                      DestinationData(device, destination, checkObstruction));
}

QByteArray Motion::SetVelAndAccMsg(int device, float velocity, float acceleration)
{
    return FrameImage(CanId::Make(CanId::GROUP_MOTION, device, MSG_SET_VEL_ACC),
                      VelAndAccData(velocity, acceleration));
}

// The parameter goes into the identifier, not into the data bytes, so a command can carry a value
// and still have empty data.
bool Motion::SendCommand(int message, int parameter, const QByteArray& data)
{
    return can->SendData(Id(message, parameter), reinterpret_cast<const uint8_t*>(data.constData()),
                         uint8_t(data.size()));
}

bool Motion::Request(int message, uint8_t* reply, uint8_t length)
{
    return can->SendDataReadData(Id(message), nullptr, 0, reply, length, REPLY_TIMEOUT_MS);
}

bool Motion::SetDestination(float destination, bool checkObstruction)
{
    const QByteArray data = DestinationData(device, destination, checkObstruction);
    return !data.isEmpty() && SendCommand(MSG_SET_DESTINATION, 0, data);
}

bool Motion::SetVelAndAcc(float velocity, float acceleration)
{
    const QByteArray data = VelAndAccData(velocity, acceleration);
    return !data.isEmpty() && SendCommand(MSG_SET_VEL_ACC, 0, data);
}

bool Motion::MotorOn(bool enable)
{
    return SendCommand(MSG_MOTOR_ON, 0, QByteArray(1, char(enable ? 1 : 0)));
}

bool Motion::Home()
{
    return SendCommand(MSG_HOME, 0, {});
}

// False also when the board did not answer, so a false result does not prove that the axis is away
// from home.
bool Motion::IsHomed()
{
    uint8_t homed = 0;
    return Request(MSG_IS_HOMED, &homed, 1) && homed != 0;
}

bool Motion::WaitForMotionComplete(unsigned long timeout, char* reason)
{
    // ReadData takes an int; a larger timeout is cut to the largest int instead of turning
    // negative.
    const int timeoutMs = int(std::min<unsigned long>(timeout, std::numeric_limits<int>::max()));
    if (!reason)
        return can->ReadData(Id(MSG_MOVE_COMPLETE), nullptr, 0, timeoutMs);
    // The preset survives when the frame arrives without a reason byte. On a timeout the caller's
    // reason is left as it was.
    uint8_t byte = uint8_t(REASON_NOT_AWAITED);
    const bool arrived = can->ReadData(Id(MSG_MOVE_COMPLETE), &byte, 1, timeoutMs);
    if (arrived)
        *reason = char(byte);
    return arrived;
}

// Either pointer may be null when the caller does not need that value; on a timeout neither is
// written.
bool Motion::WaitForZMotorStopped(unsigned long timeout, char* reason, int* stepcount)
{
    const int timeoutMs = int(std::min<unsigned long>(timeout, std::numeric_limits<int>::max()));
    uint8_t reply[Z_STOPPED_BYTES] = {};
    if (!can->ReadData(Id(MSG_Z_STOPPED), reply, Z_STOPPED_BYTES, timeoutMs))
        return false;
    if (reason)
        *reason = char(reply[0]);
    if (stepcount)
        *stepcount = Little32(reply + 1);
    return true;
}

// Both pointers must be valid. The destination comes first in the reply, and neither value is
// written when the request fails.
bool Motion::GetPosition(int* destinationInCount, int* currentPositionInCount)
{
    uint8_t reply[8] = {};
    if (!Request(MSG_GET_POSITION, reply, sizeof reply))
        return false;
    *destinationInCount = Little32(reply);
    *currentPositionInCount = Little32(reply + 4);
    return true;
}

bool Motion::GetPositionErrorInInches(float* error)
{
    int destinationCount = 0;
    int currentCount = 0;
    double inches = 0;
    // Widening to 64 bits before subtracting keeps two counts at opposite ends of the int32 range
    // from overflowing. On failure the caller gets 0, so the return value must be checked to tell
    // that from a perfect position.
    const bool ok = GetPosition(&destinationCount, &currentCount) &&
                    CountsToInches(device, int64_t(destinationCount) - currentCount, &inches);
    *error = ok ? float(inches) : 0.0f;
    return ok;
}

bool Motion::LaserOn(bool enable)
{
    // The switch travels as the parameter with no data, unlike MotorOn, which sends it as a data
    // byte.
    return SendCommand(MSG_LASER_ON, enable ? 1 : 0, {});
}

// The direction is the parameter; frequency and steps fill the eight data bytes, in that order.
bool Motion::ZAxis(bool up, int freq, int steps)
{
    QByteArray data;
    PutLittle32(data, uint32_t(freq));
    PutLittle32(data, uint32_t(steps));
    return SendCommand(MSG_Z_AXIS, up ? 1 : 0, data);
}

bool Motion::ZAxisStop()
{
    return SendCommand(MSG_Z_AXIS_STOP, 0, {});
}

// A null count is allowed and only tests whether the board replies.
bool Motion::ReadLaserSense(int* count)
{
    uint8_t reply[4] = {};
    if (!Request(MSG_READ_LASER_SENSE, reply, sizeof reply))
        return false;
    if (count)
        *count = Little32(reply);
    return true;
}

bool Motion::ReadAuxEncoder(int* count)
{
    uint8_t reply[4] = {};
    if (!Request(MSG_READ_AUX_ENCODER, reply, sizeof reply))
        return false;
    if (count)
        *count = Little32(reply);
    return true;
}
