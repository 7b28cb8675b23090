/*
 * Answers the power group's frames sent by a client: a rail query returns that rail's stored
 * count, a lid query asks the machine model, and the other commands only set flags that the state
 * text shows. OnFrame does this on incoming frames, while the "power" command goes through the
 * bus's Call, so both work on the counts and flags on the bus thread. Voltages are converted to
 * counts when they are set, and back to volts only for the state text.
 */
#include "sim/simpowerboard.h"

#include "devices/canid.h"
#include "sim/simcontrol.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

// Numbers 0 to 4 are missing here because they are the rail queries, whose message number is the
// Rail value itself.
enum Message
{
    POWER_DOWN_NOTICE = 5,
    POWER_OFF = 6,
    FAN_ON = 7,
    FAN_OFF = 8,
    LID_ENGAGE = 9,
    LID_DISENGAGE = 10,
    LID_STATE = 11,
};

constexpr int MAX_COUNT = 4095;
// Works out at about 0.01224 V per count, so the full scale of 4095 counts is about 50.12 V.
constexpr double VOLTS_PER_COUNT = 2.25 / 0.044890162368672396 / 4095;

QByteArray Big16(int value)
{
    // High byte first: 4095 becomes 0x0F 0xFF.
    return QByteArray(1, char((value >> 8) & 0xFF)) + char(value & 0xFF);
}

} // namespace

SimPowerBoard::SimPowerBoard(int device, SimMachine& machine)
    : SimBoard("power", CanId::GROUP_POWER, device), machine(machine)
{
    // `counts` has no initialiser, so each rail must be set here before a query can read it. The
    // minus 12 V rail is stored as a positive 12, since VoltsToCount turns a negative voltage into
    // 0.
    SetRailVolts(RAIL_12V, 12.0);
    SetRailVolts(RAIL_MINUS_12V, 12.0);
    SetRailVolts(RAIL_24V, 24.0);
    SetRailVolts(RAIL_36V, 36.0);
    SetRailVolts(RAIL_5V, 5.0);
}

int SimPowerBoard::VoltsToCount(double volts)
{
    // 24 V gives 1960.8, rounded to 1961. Clamping comes before rounding, so anything above the
    // full scale reads 4095.
    return int(std::lround(std::clamp(volts / VOLTS_PER_COUNT, 0.0, double(MAX_COUNT))));
}

void SimPowerBoard::SetRailVolts(Rail rail, double volts)
{
    counts[rail] = VoltsToCount(volts);
}

void SimPowerBoard::SendPowerDownNotice()
{
    Send(Id(POWER_DOWN_NOTICE), {});
}

void SimPowerBoard::Reply(int message, const QByteArray& data)
{
    // Shortened, a two-byte answer keeps only its high byte.
    Send(Id(message), shortReplies ? data.left(data.size() - 1) : data);
}

bool SimPowerBoard::OnFrame(const SimFrame& frame)
{
    if (!AddressedToMe(frame) || frame.source != SimFrame::Source::Client)
        return false;
    const int message = CanId::Message(frame.Id());
    // The power-down notice only goes out from this board, so an incoming one is not claimed, and
    // neither is a number above the last known message.
    if (message == POWER_DOWN_NOTICE || message > LID_STATE)
        return false;
    // A malformed frame is reported, but the code then goes on to handle it by its message number.
    if (frame.Length() != 0 || frame.Remote())
        Violation(QString("message %1 is not a data frame without data").arg(message));
    // Tested before the switch, so a silent board also leaves its fan, lid lock and power flags
    // unchanged, yet still claims the frame.
    if (silent)
        return true;
    // The message number doubles as the index into `counts`.
    if (message < RAIL_COUNT) {
        Reply(message, Big16(counts[message]));
        return true;
    }
    switch (message) {
    case POWER_OFF:
        poweredOff = true;
        break;
    case FAN_ON:
    case FAN_OFF:
        fanOn = message == FAN_ON;
        break;
    case LID_ENGAGE:
    case LID_DISENGAGE:
        lidEngaged = message == LID_ENGAGE;
        break;
    case LID_STATE:
        Reply(LID_STATE, Big16(machine.LidOpen() ? 1 : 0));
        break;
    }
    return true;
}

void SimPowerBoard::AddCommands(SimControl& control)
{
    auto onBus = [this](const QStringList& arguments) {
        QString reply;
        // The lambda holds `reply` and `arguments` by reference, which relies on Call having run
        // it before returning.
        Bus()->Call([&] { reply = Knob(arguments); });
        return reply;
    };
    control.Add("power",
                "power silent|short on|off | power rail 5|12|-12|24|36 <volts> | "
                "power notice | power state",
                onBus);
    control.Add("lid", "lid open|close", [this](const QStringList& arguments) {
        const QString what = arguments.value(0);
        if (arguments.size() != 1 || (what != "open" && what != "close"))
            return SimControl::Error("usage: lid open|close");
        // Changes the machine model, not this board; the next LID_STATE query reads it from there.
        machine.SetLidOpen(what == "open");
        return SimControl::Ok();
    });
}

QString SimPowerBoard::Knob(const QStringList& arguments)
{
    const QString knob = arguments.value(0);
    if (knob == "state" && arguments.size() == 1)
        return State();
    if (knob == "notice" && arguments.size() == 1) {
        SendPowerDownNotice();
        return SimControl::Ok();
    }
    if (knob == "rail" && arguments.size() == 3) {
        static const QMap<QString, Rail> rails = {{"5", RAIL_5V},
                                                  {"12", RAIL_12V},
                                                  {"-12", RAIL_MINUS_12V},
                                                  {"24", RAIL_24V},
                                                  {"36", RAIL_36V}};
        bool ok = false;
        // `ok` is false for text that is not a number. A negative number is accepted and ends up
        // as count 0.
        const double volts = arguments[2].toDouble(&ok);
        if (!rails.contains(arguments[1]) || !ok)
            return SimControl::Error("usage: power rail 5|12|-12|24|36 <volts>");
        SetRailVolts(rails[arguments[1]], volts);
        return SimControl::Ok();
    }
    const QString value = arguments.value(1);
    // Reached by whatever matched none of the forms above, so "power state now" gets this usage
    // text, while an unknown knob is named only when on or off follows it.
    if (arguments.size() != 2 || (value != "on" && value != "off"))
        return SimControl::Error("usage: power silent|short on|off");
    if (knob == "silent")
        silent = value == "on";
    else if (knob == "short")
        shortReplies = value == "on";
    else
        return SimControl::Error("unknown knob " + knob);
    return SimControl::Ok();
}

QString SimPowerBoard::State() const
{
    QStringList rails;
    // Runs in the order of the Rail enum, which the "12/-12/24/36/5" label below must match.
    for (int count : counts)
        rails << QString::number(count * VOLTS_PER_COUNT, 'f', 2);
    return QString("rails 12/-12/24/36/5 %1 V, fan %2, lid %3 %4, powered %5")
        .arg(rails.join(' '))
        .arg(fanOn ? "on" : "off")
        .arg(lidEngaged ? "engaged" : "released")
        .arg(machine.LidOpen() ? "open" : "closed")
        .arg(poweredOff ? "off" : "on");
}
