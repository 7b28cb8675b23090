/*
 * Translates between engineering values and the byte layouts of a head drive board's CAN messages.
 * The public getters and setters pick a message number and hand it to a shared helper for
 * voltages, Vpp texts or heater values, which does the exchange and the conversion. Heater values
 * go out little-endian but temperatures come back big-endian, so the two conversions are not
 * inverses on the same buffer. No state is kept between calls.
 */
#include "devices/headdriveboard.h"

#include "devices/esdcan.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr int VPP_CHARS = 5;
constexpr int PN_CHARS = 8;
constexpr int SN_FIRST_CHARS = 8;
constexpr int SN_SECOND_CHARS = 4;
constexpr double FIXED_ONE = 65536.0;

} // namespace

HeadDriveBoard::HeadDriveBoard(int deviceIndex, CANDevice* can)
    : CANDeviceUser(CanId::GROUP_HEAD_DRIVE, deviceIndex, can)
{
}

HeadDriveBoard::HeadDriveBoard(int deviceIndex)
    : HeadDriveBoard(deviceIndex, ESDCAN::GetCANDevice())
{
}

bool HeadDriveBoard::ConvertHeaterValue(uint8_t* buf, double v)
{
    // Fractions are cut toward zero: 1.5 gives 98304, or 0x00018000, stored as 00 80 01 00.
    const double fixed = std::trunc(v * FIXED_ONE);
    // Converting a NaN or an out-of-range double to an integer is undefined, so this check has to
    // precede the cast. Values from -32768 to just under 32768 pass.
    if (!std::isfinite(fixed) || fixed < std::numeric_limits<int32_t>::min() ||
        fixed > std::numeric_limits<int32_t>::max())
        return false;
    const uint32_t bits = uint32_t(int32_t(fixed));
    for (int i = 0; i < 4; ++i)
        buf[i] = uint8_t(bits >> (8 * i));
    return true;
}

double HeadDriveBoard::ComputeHeaterValue(const uint8_t* buf)
{
    // Each byte is widened before the shift, as a promoted int would overflow at 24 bits. The
    // bytes 00 19 80 00 give 25.5.
    const uint32_t bits =
        uint32_t(buf[0]) << 24 | uint32_t(buf[1]) << 16 | uint32_t(buf[2]) << 8 | buf[3];
    return int32_t(bits) / FIXED_ONE;
}

double HeadDriveBoard::ComputeOutputVoltageWithADCCount(int count)
{
    // Multiplying by 2.5 first keeps the whole chain in floating point. A count of 882 gives about
    // 11.995 and 4095 about 55.7.
    return count * 2.5 / 4095 * 104700 / 4700;
}

bool HeadDriveBoard::GetVoltage(int msgid, double& v)
{
    uint8_t reply[2] = {};
    if (!can->SendRequestReadData(Id(msgid), reply, sizeof reply, REPLY_TIMEOUT_MS)) {
        v = NO_VOLTAGE;
        return false;
    }
    // The high byte comes first: 03 72 is count 882.
    v = ComputeOutputVoltageWithADCCount(reply[0] << 8 | reply[1]);
    return true;
}

bool HeadDriveBoard::GetOddVoltage(double& v)
{
    return GetVoltage(MSG_GET_ODD_VOLTAGE, v);
}

bool HeadDriveBoard::GetEvenVoltage(double& v)
{
    return GetVoltage(MSG_GET_EVEN_VOLTAGE, v);
}

// The text of a reply of `length` bytes, up to its first NUL; false when not answered.
bool HeadDriveBoard::ReadText(int msgid, int length, QString* text)
{
    // Eight bytes is the longest text asked for, so length must not exceed that. A full reply
    // carries no NUL, hence the bounded strnlen below.
    char reply[8] = {};
    if (!can->SendRequestReadData(Id(msgid), reinterpret_cast<uint8_t*>(reply), uint8_t(length),
                                  REPLY_TIMEOUT_MS))
        return false;
    *text = QString::fromUtf8(reply, int(strnlen(reply, size_t(length))));
    return true;
}

bool HeadDriveBoard::GetVpp(int msgid, double& v, double defaultValue)
{
    QString text;
    const bool answered = ReadText(msgid, VPP_CHARS, &text);
    bool number = false;
    const double value = text.toDouble(&number);
    // The default also covers an answer that is no finite number. The result then is still true,
    // because it reports the exchange and not the text.
    v = number && std::isfinite(value) ? value : defaultValue;
    return answered;
}

bool HeadDriveBoard::GetOddVpp1(double& v)
{
    return GetVpp(MSG_GET_ODD_VPP1, v, VPP1_DEFAULT);
}

bool HeadDriveBoard::GetOddVpp2(double& v)
{
    return GetVpp(MSG_GET_ODD_VPP2, v, VPP2_DEFAULT);
}

bool HeadDriveBoard::GetEvenVpp1(double& v)
{
    return GetVpp(MSG_GET_EVEN_VPP1, v, VPP1_DEFAULT);
}

bool HeadDriveBoard::GetEvenVpp2(double& v)
{
    return GetVpp(MSG_GET_EVEN_VPP2, v, VPP2_DEFAULT);
}

QString HeadDriveBoard::GetSN()
{
    QString first;
    QString second;
    // The halves are read independently, and one that is not answered stays empty, so the result
    // can be a partial number.
    ReadText(MSG_GET_SN_1, SN_FIRST_CHARS, &first);
    ReadText(MSG_GET_SN_2, SN_SECOND_CHARS, &second);
    return first + second;
}

QString HeadDriveBoard::GetPN()
{
    QString text;
    ReadText(MSG_GET_PN, PN_CHARS, &text);
    return text;
}

bool HeadDriveBoard::SetHeaterState(bool enabled)
{
    uint8_t state = 0;
    // True only if the board answers with the state asked for. The exchange is tested first
    // because state starts at 0 and would otherwise pass for a confirmed switch-off.
    return can->SendRequestReadData(Id(MSG_SET_HEATER_STATE, enabled ? 1 : 0), &state, 1,
                                    REPLY_TIMEOUT_MS) &&
           state == (enabled ? 1 : 0);
}

bool HeadDriveBoard::SendHeaterTemp(int id, double v)
{
    uint8_t data[4];
    // A value that does not fit is never sent. No reply is awaited, so true means sent, not
    // accepted by the board.
    return ConvertHeaterValue(data, v) && can->SendData(Id(id), data, sizeof data);
}

bool HeadDriveBoard::SetTempTarget(double v)
{
    return SendHeaterTemp(MSG_SET_TEMP_TARGET, v);
}

bool HeadDriveBoard::SetTempKp(double v)
{
    return SendHeaterTemp(MSG_SET_TEMP_KP, v);
}

bool HeadDriveBoard::SetTempKi(double v)
{
    return SendHeaterTemp(MSG_SET_TEMP_KI, v);
}

bool HeadDriveBoard::SetTempKd(double v)
{
    return SendHeaterTemp(MSG_SET_TEMP_KD, v);
}

bool HeadDriveBoard::SetTempILimit(double v)
{
    return SendHeaterTemp(MSG_SET_TEMP_ILIMIT, v);
}

bool HeadDriveBoard::GetHeaterTemp(double& v)
{
    uint8_t reply[4] = {};
    if (!can->SendRequestReadData(Id(MSG_GET_HEATER_TEMP), reply, sizeof reply, REPLY_TIMEOUT_MS)) {
        // 0 is also a possible reading, so only the return value tells a failure apart.
        v = NO_TEMPERATURE;
        return false;
    }
    v = ComputeHeaterValue(reply);
    return true;
}
