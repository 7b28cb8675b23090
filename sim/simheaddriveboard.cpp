/*
 * Stands in for a print-head drive board on the CAN bus, answering from values set through knobs.
 * OnFrame either stores a heater value or picks a reply and hands it to Reply, which applies the
 * settings common to all replies. Voltage reads go through VoltageCount, which uses fixed counts
 * or the level given by the driveLevel callback. Text commands reach the same fields through Knob
 * and ModelKnob, which run inside the bus's Call.
 */
#include "sim/simheaddriveboard.h"

#include "devices/canid.h"
#include "sim/simcontrol.h"

#include <QStringList>
#include <cmath>
#include <limits>

namespace {

// Messages 7 to 10 and 20 to 24 are used as ranges: the distance from the first value is the index
// into vpp and heaterSettings. Message 9 is vpp[2] and message 22 is heaterSettings[2], so these
// values must stay contiguous.
enum Message
{
    GET_PN = 4,
    GET_SN_1 = 5,
    GET_SN_2 = 6,
    GET_ODD_VPP1 = 7,
    GET_EVEN_VPP2 = 10,
    GET_ODD_VOLTAGE = 13,
    GET_EVEN_VOLTAGE = 14,
    SET_HEATER_STATE = 18,
    GET_HEATER_TEMP = 19,
    SET_TEMP_TARGET = 20,
    SET_TEMP_ILIMIT = 24,
};

constexpr int VPP_BYTES = 5;
constexpr int PN_BYTES = 8;
constexpr int SN_FIRST_BYTES = 8;
constexpr int SN_SECOND_BYTES = 4;
constexpr int HEATER_BYTES = 4;
constexpr int MAX_COUNT = 4095;
// Volts per ADC count of the head voltage divider.
constexpr double VOLTS_PER_COUNT = 2.5 / 4095 * 104700 / 4700;

// Cuts or NUL-pads text to exactly size bytes: "20.0" in a 5-byte field gets one NUL.
QByteArray Field(const QByteArray& text, int size)
{
    QByteArray field = text.left(size);
    field.append(size - field.size(), '\0');
    return field;
}

// High byte first: 2206 (0x089E) becomes 08 9E.
QByteArray Big16(int value)
{
    return QByteArray(1, char((value >> 8) & 0xFF)) + char(value & 0xFF);
}

} // namespace

// The default serial is 12 characters, filling both serial fields exactly: address 3 gives
// "SN0000000003", read as "SN000000" and "0003".
SimHeadDriveBoard::SimHeadDriveBoard(int canAddress)
    : SimBoard(QString("head %1").arg(canAddress), CanId::GROUP_HEAD_DRIVE, canAddress),
      partNumber("HDB-100"),
      serialNumber("SN" + QByteArray::number(canAddress).rightJustified(10, '0'))
{
    for (QByteArray& text : vpp)
        text = "20.0";
    vpp[1] = vpp[3] = "0.0";
    SetVoltages(30.0, 30.0);
    // NaN marks a setting that has not been received. The array has no initialiser in the class,
    // so it must be filled here.
    for (double& setting : heaterSettings)
        setting = std::numeric_limits<double>::quiet_NaN();
    // The ceiling has no default in SideModel either; infinity makes the std::min in VoltageCount
    // a no-op.
    for (SideModel& side : sides)
        side.ceiling = std::numeric_limits<double>::infinity();
}

void SimHeadDriveBoard::SetGain(bool odd, double voltsPerCount, double offset)
{
    Side(odd).gain = voltsPerCount;
    Side(odd).offset = offset;
}

// Returns -1 both for a side without a head and when no callback is set, so callers need one test
// for "not driven".
int SimHeadDriveBoard::LevelOf(const SideModel& side) const
{
    return side.head >= 0 && driveLevel ? driveLevel(side.head) : -1;
}

// The order sets the precedence: zeroed readings beat everything, then a side without a head gives
// its fixed count, then an undriven head gives 0. With the default gain of 0.0375, level 800 gives
// 30 V, or count 2206; a ceiling of 24 V would hold it at count 1765.
int SimHeadDriveBoard::VoltageCount(bool odd) const
{
    if (zeroReadings)
        return 0;
    const SideModel& side = sides[odd ? 0 : 1];
    if (side.head < 0)
        return odd ? oddCount : evenCount;
    const int level = LevelOf(side);
    if (level < 0)
        return 0;
    return VoltsToCount(std::min(side.offset + side.gain * level, side.ceiling));
}

// Clamps before rounding, so negative volts give 0 and anything above full scale, about 55.69 V,
// gives 4095.
int SimHeadDriveBoard::VoltsToCount(double volts)
{
    return int(std::lround(std::clamp(volts / VOLTS_PER_COUNT, 0.0, double(MAX_COUNT))));
}

void SimHeadDriveBoard::SetVpp(int message, const QByteArray& text)
{
    if (message >= GET_ODD_VPP1 && message <= GET_EVEN_VPP2)
        vpp[message - GET_ODD_VPP1] = text;
}

void SimHeadDriveBoard::SetVoltageCounts(int odd, int even)
{
    oddCount = odd;
    evenCount = even;
}

void SimHeadDriveBoard::SetVoltages(double odd, double even)
{
    SetVoltageCounts(VoltsToCount(odd), VoltsToCount(even));
}

double SimHeadDriveBoard::HeaterSetting(int message) const
{
    return message >= SET_TEMP_TARGET && message <= SET_TEMP_ILIMIT
               ? heaterSettings[message - SET_TEMP_TARGET]
               : std::numeric_limits<double>::quiet_NaN();
}

// Replies under the request's own id. A request that is not a remote frame is reported but still
// answered. Data is taken by value because short replies drop its last byte.
void SimHeadDriveBoard::Reply(const SimFrame& frame, QByteArray data)
{
    if (!frame.Remote())
        Violation(QString("read %1 as a data frame").arg(CanId::Message(frame.Id())));
    if (shortReplies)
        data.chop(1);
    Send(frame.Id(), data);
}

// Signed 16.16, big-endian.
QByteArray SimHeadDriveBoard::Temperature() const
{
    // Going through int32_t keeps the two's complement bits of negative values: 25.0 is sent as 00
    // 19 00 00 and -0.5 as FF FF 80 00.
    const uint32_t bits = uint32_t(int32_t(std::lround(temperature * 65536.0)));
    return Big16(int(bits >> 16)) + Big16(int(bits & 0xFFFF));
}

// Returns true when the board claims the frame, even if it sends no reply. Heater values are
// handled first because they arrive as data frames and get no answer.
bool SimHeadDriveBoard::OnFrame(const SimFrame& frame)
{
    if (!AddressedToMe(frame))
        return false;
    const int message = CanId::Message(frame.Id());
    if (message >= SET_TEMP_TARGET && message <= SET_TEMP_ILIMIT) {
        if (frame.Length() != HEATER_BYTES || frame.Remote()) {
            Violation(QString("heater value on %1 with %2 bytes").arg(message).arg(frame.Length()));
            return true;
        }
        const QByteArray data = frame.Data();
        uint32_t bits = 0;
        // Incoming values are little-endian, unlike the temperature reply: bytes 00 80 19 00 give
        // 0x00198000, which is 25.5.
        for (int i = 3; i >= 0; --i)
            bits = bits << 8 | uint8_t(data[i]);
        if (!silent)
            heaterSettings[message - SET_TEMP_TARGET] = int32_t(bits) / 65536.0;
        return true;
    }
    // A silent board still claims these messages. Leaving before the switch also keeps the heater
    // state unchanged.
    if (silent)
        return message >= GET_PN && message <= GET_HEATER_TEMP;
    switch (message) {
    case GET_PN:
        Reply(frame, Field(partNumber, PN_BYTES));
        return true;
    case GET_SN_1:
        Reply(frame, Field(serialNumber, SN_FIRST_BYTES));
        return true;
    case GET_SN_2:
        Reply(frame, Field(serialNumber.mid(SN_FIRST_BYTES), SN_SECOND_BYTES));
        return true;
    case GET_ODD_VOLTAGE:
    case GET_EVEN_VOLTAGE: {
        const bool odd = message == GET_ODD_VOLTAGE;
        const int silentFrom = Side(odd).silentFrom;
        // An undriven side has level -1, below any limit from 0 up, so it keeps answering. With a
        // limit of 600, level 599 is answered and level 600 is not.
        if (silentFrom < 0 || LevelOf(Side(odd)) < silentFrom)
            Reply(frame, Big16(VoltageCount(odd)));
        return true;
    }
    case SET_HEATER_STATE: {
        // The wanted state travels in the id's parameter, not in data; any value other than 1
        // means off.
        const bool asked = CanId::Parameter(frame.Id()) == 1;
        heaterOn = heaterStuck ? !asked : asked;
        Reply(frame, QByteArray(1, char(heaterOn ? 1 : 0)));
        return true;
    }
    case GET_HEATER_TEMP:
        Reply(frame, Temperature());
        return true;
    default:
        if (message >= GET_ODD_VPP1 && message <= GET_EVEN_VPP2) {
            Reply(frame, Field(vpp[message - GET_ODD_VPP1], VPP_BYTES));
            return true;
        }
        return false;
    }
}

void SimHeadDriveBoard::AddCommands(SimControl& control,
                                    const std::vector<SimHeadDriveBoard*>& boards)
{
    control.Add("head",
                "head <address> silent|short|stuck|zero on|off | "
                "head <address> volts <odd> <even> | head <address> temp <degrees> | "
                "head <address> state | head <address> drive odd|even <head>|off | "
                "head <address> gain odd|even <volts per count> <offset> | "
                "head <address> ceiling odd|even <volts>|off | "
                "head <address> silentfrom odd|even <DAC level>|off",
                [boards](const QStringList& arguments) {
                    // Starts at -1, below the lowest address the parser is asked to accept.
                    long long address = -1;
                    SimControl::ParseNumber(arguments.value(0), 0, CanId::MAX_DEVICE, &address);
                    for (SimHeadDriveBoard* board : boards) {
                        if (board->Device() != address)
                            continue;
                        QString reply;
                        // The reply is filled through a reference, so this relies on Call
                        // returning after the lambda has run. The board pointers are copied into
                        // the command and must outlive it.
                        board->Bus()->Call([&] { reply = board->Knob(arguments.mid(1)); });
                        return reply;
                    }
                    return SimControl::Error("no head drive board " + arguments.value(0));
                });
}

QString SimHeadDriveBoard::Knob(const QStringList& arguments)
{
    const QString knob = arguments.value(0);
    if (knob == "state" && arguments.size() == 1)
        return State();
    // Model knobs have their own argument counts and must leave before the on|off check below,
    // which would reject them.
    if (knob == "drive" || knob == "gain" || knob == "ceiling" || knob == "silentfrom")
        return ModelKnob(arguments);
    bool ok = true;
    if (knob == "volts" && arguments.size() == 3) {
        const double odd = arguments[1].toDouble(&ok);
        const double even = ok ? arguments[2].toDouble(&ok) : 0;
        if (!ok)
            return SimControl::Error("bad voltage");
        SetVoltages(odd, even);
        return SimControl::Ok();
    }
    if (knob == "temp" && arguments.size() == 2) {
        const double degrees = arguments[1].toDouble(&ok);
        // Signed 16.16 holds magnitudes below 32768; 32768 times 65536 is 2^31, one past the
        // largest int32_t.
        if (!ok || std::abs(degrees) >= 32768)
            return SimControl::Error("bad temperature");
        temperature = degrees;
        return SimControl::Ok();
    }
    const QString value = arguments.value(1);
    if (arguments.size() != 2 || (value != "on" && value != "off"))
        return SimControl::Error("usage: head <address> <knob> on|off");
    const bool on = value == "on";
    if (knob == "silent")
        silent = on;
    else if (knob == "short")
        shortReplies = on;
    else if (knob == "stuck")
        heaterStuck = on;
    else if (knob == "zero")
        zeroReadings = on;
    else
        return SimControl::Error("unknown knob " + knob);
    return SimControl::Ok();
}

QString SimHeadDriveBoard::ModelKnob(const QStringList& arguments)
{
    const QString knob = arguments[0];
    const QString sideName = arguments.value(1);
    if (sideName != "odd" && sideName != "even")
        return SimControl::Error("usage: head <address> " + knob + " odd|even ...");
    SideModel& side = Side(sideName == "odd");
    const QString value = arguments.value(2);
    // Counts include the knob name and the side: gain takes two more values, the others one.
    bool ok = arguments.size() == (knob == "gain" ? 4 : 3);
    // "off" restores the state a new board starts with: no head, no silent limit, infinite
    // ceiling. Gain has no off form.
    if (ok && value == "off" && knob != "gain") {
        if (knob == "drive")
            side.head = -1;
        else if (knob == "silentfrom")
            side.silentFrom = -1;
        else
            side.ceiling = std::numeric_limits<double>::infinity();
        return SimControl::Ok();
    }
    if (knob == "drive" || knob == "silentfrom") {
        long long number = -1;
        if (!ok || !SimControl::ParseNumber(value, 0, knob == "drive" ? 255 : 1023, &number))
            return SimControl::Error(knob == "drive" ? "bad head address" : "bad DAC level");
        (knob == "drive" ? side.head : side.silentFrom) = int(number);
        return SimControl::Ok();
    }
    // Each parse depends on the one before, so a wrong argument count or a bad first number stays
    // an error.
    const double first = ok ? value.toDouble(&ok) : 0.0;
    const double second = ok && knob == "gain" ? arguments[3].toDouble(&ok) : 0.0;
    if (!ok || !std::isfinite(first) || !std::isfinite(second))
        return SimControl::Error("bad " + knob);
    if (knob == "gain")
        SetGain(sideName == "odd", first, second);
    else
        side.ceiling = first;
    return SimControl::Ok();
}

QString SimHeadDriveBoard::State() const
{
    // Voltages are converted back from counts, so they show the ADC's rounding: 20 V becomes count
    // 1471 and prints as 20.01. Settings not yet received print as "-".
    QStringList settings;
    for (double setting : heaterSettings)
        settings << (std::isnan(setting) ? QString("-") : QString::number(setting));
    return QString("odd %1 V, even %2 V, heater %3, %4 degrees, settings %5")
        .arg(VoltageCount(true) * VOLTS_PER_COUNT, 0, 'f', 2)
        .arg(VoltageCount(false) * VOLTS_PER_COUNT, 0, 'f', 2)
        .arg(heaterOn ? "on" : "off")
        .arg(temperature)
        .arg(settings.join(' '));
}
