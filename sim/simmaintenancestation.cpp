/*
 * Simulates one unit of a maintenance station, driven by CAN frames. OnFrame changes the wiper,
 * pump and valve flags at once, passes platform commands to Move, which completes the travel later
 * from a timer, and answers readings from stored values. The setters change those values, directly
 * or through the text commands. One mutex guards state and knobs: the setters and Snapshot take it
 * themselves, while Move and Reading expect the caller to hold it.
 */
#include "sim/simmaintenancestation.h"

#include "devices/canid.h"
#include "platform/clock.h"
#include "sim/simcontrol.h"

namespace {

// The wiper, pump and valve messages come in pairs that share a case in OnFrame, where comparing
// with the first of the pair gives the new flag. Numbers 10 to 12 are refused there.
enum Message
{
    WIPER_ENGAGE = 0,
    WIPER_HOME = 1,
    CMYK_PUMP_ON = 2,
    CMYK_PUMP_OFF = 3,
    PLATFORM_ENGAGE = 4,
    PLATFORM_HOME = 5,
    WASTE_TANK = 6,
    SUPPLY_12V = 7,
    LIMIT_UP = 8,
    LIMIT_DOWN = 9,
    WHITE_PUMP_ON = 13,
    WHITE_PUMP_OFF = 14,
    CMYK_VALVE_ON = 15,
    CMYK_VALVE_OFF = 16,
    WHITE_VALVE_ON = 17,
    WHITE_VALVE_OFF = 18
};

// Leaves `wiring` untouched on an unknown word, so the result must be tested first.
bool ParseWiring(const QString& word, SimMaintenanceStation::Wiring* wiring)
{
    if (word == "none")
        *wiring = SimMaintenanceStation::Wiring::None;
    else if (word == "nc")
        *wiring = SimMaintenanceStation::Wiring::NormallyClosed;
    else if (word == "no")
        *wiring = SimMaintenanceStation::Wiring::NormallyOpen;
    else
        return false;
    return true;
}

bool ParseYesNo(const QString& word, bool* value)
{
    if (word != "yes" && word != "no")
        return false;
    *value = word == "yes";
    return true;
}

const char* PlatformName(SimMaintenanceStation::Platform platform)
{
    switch (platform) {
    case SimMaintenanceStation::Platform::Down:
        return "down";
    case SimMaintenanceStation::Platform::Up:
        return "up";
    case SimMaintenanceStation::Platform::Raising:
        return "raising";
    default:
        return "lowering";
    }
}

} // namespace

SimMaintenanceStation::SimMaintenanceStation(int device)
    : SimBoard(QString("station unit %1").arg(device & 1), CanId::GROUP_INK, device)
{
}

bool SimMaintenanceStation::OnFrame(const SimFrame& frame)
{
    const int message = CanId::Message(frame.Id());
    const bool known = (message >= WIPER_ENGAGE && message <= LIMIT_DOWN) ||
                       (message >= WHITE_PUMP_ON && message <= WHITE_VALVE_OFF);
    if (!AddressedToMe(frame) || !known)
        return false;
    // A malformed frame is reported and then still carried out. The fitted test comes later, so an
    // absent unit reports it too.
    if (frame.Remote() || frame.Length() != 0)
        Violation(QString("message %1 is a data frame without data").arg(message));
    std::lock_guard<std::mutex> lock(mutex);
    if (!fitted || silent)
        return true;
    const int steps = CanId::Parameter(frame.Id());
    switch (message) {
    case WIPER_ENGAGE:
    case WIPER_HOME:
        state.wiperEngaged = message == WIPER_ENGAGE;
        state.lastSteps = steps;
        break;
    case CMYK_PUMP_ON:
    case CMYK_PUMP_OFF:
        state.cmykPump = message == CMYK_PUMP_ON;
        break;
    case WHITE_PUMP_ON:
    case WHITE_PUMP_OFF:
        state.whitePump = message == WHITE_PUMP_ON;
        break;
    case CMYK_VALVE_ON:
    case CMYK_VALVE_OFF:
        state.cmykValve = message == CMYK_VALVE_ON;
        break;
    case WHITE_VALVE_ON:
    case WHITE_VALVE_OFF:
        state.whiteValve = message == WHITE_VALVE_ON;
        break;
    case PLATFORM_ENGAGE:
        Move(Platform::Up, steps);
        break;
    case PLATFORM_HOME:
        Move(Platform::Down, steps);
        break;
    default: {
        // Only readings 6 to 9 get here. NO_ANSWER sends nothing, yet the frame still counts as
        // handled.
        const int value = Reading(message);
        if (value == NO_ANSWER)
            break;
        // High byte first: 1000 is 0x03E8 and goes out as 0x03, 0xE8, under the request's own id.
        const char reply[] = {char(value >> 8), char(value)};
        Send(frame.Id(), QByteArray(reply, sizeof reply));
    }
    }
    return true;
}

// Under the mutex, on the bus thread.
void SimMaintenanceStation::Move(Platform target, int steps)
{
    // Recorded before the early return, so Snapshot shows the command even if the platform is
    // stuck or already in place.
    state.lastSteps = steps;
    ++state.platformCommands;
    // Raising does not equal Up, so a repeated command during travel starts the full travel time
    // again, as does a reversal.
    if (stuck || state.platform == target)
        return;
    // The earlier timer must go first, or it would set its own target during the new travel.
    Cancel(moveTimer);
    state.platform = target == Platform::Up ? Platform::Raising : Platform::Lowering;
    // Called with the mutex held, so the observer must not call this station's setters or
    // Snapshot, which lock it again.
    if (motionObserver)
        motionObserver(Clock::Scaled(travelMs));
    // The callback locks for itself because it runs later, outside OnFrame's lock. Until then
    // neither limit sensor detects the platform.
    moveTimer = After(travelMs, [this, target] {
        std::lock_guard<std::mutex> lock(mutex);
        state.platform = target;
        moveTimer = 0;
    });
}

// With NormallyOpen wiring a platform at the sensor reads 0 and one in travel reads 1;
// NormallyClosed gives the opposite. An unwired sensor looks like a NormallyClosed one that
// detects nothing.
int SimMaintenanceStation::SensorReading(Wiring wiring, bool detects) const
{
    switch (wiring) {
    case Wiring::NormallyClosed:
        return detects ? 1 : 0;
    case Wiring::NormallyOpen:
        return detects ? 0 : 1;
    default:
        return 0;
    }
}

int SimMaintenanceStation::Reading(int message) const
{
    switch (message) {
    case WASTE_TANK:
        return wasteTank;
    case SUPPLY_12V:
        return supply12V;
    case LIMIT_UP:
        // A dead sensor acts as if the platform were elsewhere, so with NormallyOpen wiring it
        // keeps reading 1, not 0.
        return sensorsSilent ? NO_ANSWER
                             : SensorReading(upWiring, !upDead && state.platform == Platform::Up);
    default:
        return sensorsSilent
                   ? NO_ANSWER
                   : SensorReading(downWiring, !downDead && state.platform == Platform::Down);
    }
}

void SimMaintenanceStation::SetSensorsSilent(bool silent)
{
    std::lock_guard<std::mutex> lock(mutex);
    sensorsSilent = silent;
}

void SimMaintenanceStation::SetFitted(bool value)
{
    std::lock_guard<std::mutex> lock(mutex);
    fitted = value;
}

void SimMaintenanceStation::SetSilent(bool value)
{
    std::lock_guard<std::mutex> lock(mutex);
    silent = value;
}

void SimMaintenanceStation::SetMotionObserver(std::function<void(double realMs)> observer)
{
    std::lock_guard<std::mutex> lock(mutex);
    motionObserver = std::move(observer);
}

// Read when a move starts, so a platform already travelling keeps its earlier time.
void SimMaintenanceStation::SetTravelMs(int ms)
{
    std::lock_guard<std::mutex> lock(mutex);
    travelMs = ms;
}

void SimMaintenanceStation::SetWiring(Wiring up, Wiring down)
{
    std::lock_guard<std::mutex> lock(mutex);
    upWiring = up;
    downWiring = down;
}

// Tested only when a move is commanded; a travel under way still reaches its target.
void SimMaintenanceStation::SetStuck(bool value)
{
    std::lock_guard<std::mutex> lock(mutex);
    stuck = value;
}

void SimMaintenanceStation::SetSensorDead(bool up, bool dead)
{
    std::lock_guard<std::mutex> lock(mutex);
    (up ? upDead : downDead) = dead;
}

void SimMaintenanceStation::SetWasteTank(int value)
{
    std::lock_guard<std::mutex> lock(mutex);
    wasteTank = value;
}

void SimMaintenanceStation::SetSupply12V(int value)
{
    std::lock_guard<std::mutex> lock(mutex);
    supply12V = value;
}

// Places the platform at once, with no observer call and no change to platformCommands.
void SimMaintenanceStation::SetPlatform(Platform platform)
{
    std::lock_guard<std::mutex> lock(mutex);
    state.platform = platform;
}

SimMaintenanceStation::State SimMaintenanceStation::Snapshot() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return state;
}

QString SimMaintenanceStation::Describe() const
{
    // Working on a copy keeps the values from one moment and builds the text without the mutex.
    const State now = Snapshot();
    return QString("platform %1 wiper %2 cmyk pump %3 white pump %4 cmyk valve %5 "
                   "white valve %6 steps %7")
        .arg(PlatformName(now.platform), now.wiperEngaged ? "engaged" : "home",
             now.cmykPump ? "on" : "off", now.whitePump ? "on" : "off",
             now.cmykValve ? "open" : "closed", now.whiteValve ? "open" : "closed")
        .arg(now.lastSteps);
}

// Each branch tests the argument count before reading arguments[2], and value() gives an empty
// string for a missing word, so short input ends at the usage text. The setters lock for
// themselves, so the mutex must not be held here.
QString SimMaintenanceStation::Command(const QStringList& arguments)
{
    const QString what = arguments.value(0);
    const QString first = arguments.value(1);
    bool flag = false;
    long long number = 0;
    Wiring up = Wiring::None;
    Wiring down = Wiring::None;
    if (what == "state" && arguments.size() == 1)
        return Describe();
    if (what == "fitted" && arguments.size() == 2 && ParseYesNo(first, &flag))
        SetFitted(flag);
    else if (what == "stuck" && arguments.size() == 2 && ParseYesNo(first, &flag))
        SetStuck(flag);
    else if (what == "travel" && arguments.size() == 2 &&
             SimControl::ParseNumber(first, 0, 600000, &number))
        SetTravelMs(int(number));
    else if (what == "waste" && arguments.size() == 2 && first == "silent")
        SetWasteTank(NO_ANSWER);
    else if (what == "waste" && arguments.size() == 2 &&
             SimControl::ParseNumber(first, 0, 0xFFFF, &number))
        SetWasteTank(int(number));
    else if (what == "wiring" && arguments.size() == 3 && ParseWiring(first, &up) &&
             ParseWiring(arguments[2], &down))
        SetWiring(up, down);
    else if (what == "dead" && arguments.size() == 3 && (first == "up" || first == "down") &&
             ParseYesNo(arguments[2], &flag))
        SetSensorDead(first == "up", flag);
    else if (what == "platform" && arguments.size() == 2 && (first == "up" || first == "down"))
        SetPlatform(first == "up" ? Platform::Up : Platform::Down);
    else
        return SimControl::Error(
            "usage: station <unit> fitted yes|no | stuck yes|no | travel <ms> "
            "| waste <value>|silent | wiring none|nc|no none|nc|no | dead up|down yes|no "
            "| platform up|down | state");
    return SimControl::Ok();
}

void SimMaintenanceStation::AddCommands(SimControl& control,
                                        const std::vector<SimMaintenanceStation*>& units)
{
    control.Add("station", "station <unit> fitted|stuck|travel|waste|wiring|dead|platform|state",
                [units](const QStringList& arguments) {
                    // The handler copies the list of pointers, not the stations, which must
                    // therefore outlive the command. Units compare as text: "1" finds unit 1, "01"
                    // does not.
                    for (SimMaintenanceStation* station : units)
                        if (arguments.value(0) == QString::number(station->Unit()))
                            return station->Command(arguments.mid(1));
                    return SimControl::Error("no station unit " + arguments.value(0));
                });
}
