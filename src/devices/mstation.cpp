/*
 * Drives the maintenance station over CAN and checks platform moves against its limit sensors.
 * Construction probes for the fitted unit; its number then selects the step counts and sensor
 * wiring from the settings, and commands and readings go through `current`. Pump, valve and wiper
 * calls only send, while platform calls block until the sensors or a fixed delay say the move is
 * over. The first lowering with sensors fitted runs a verification that moves the platform both
 * ways. Sensor switch, operator's answer and platform position are atomics; the other state has no
 * lock.
 */
#include "devices/mstation.h"

#include "core/appsettings.h"
#include "devices/esdcan.h"
#include "platform/clock.h"
#include "platform/syslog.h"

#include <QElapsedTimer>

// Limit and supply messages are read with GetData; the pump, valve, wiper and platform ones are
// sent with Command.
enum MStation::Message : int
{
    MSG_WIPER_ENGAGE = 0,
    MSG_WIPER_HOME = 1,
    MSG_CMYK_PUMP_ON = 2,
    MSG_CMYK_PUMP_OFF = 3,
    MSG_PLATFORM_ENGAGE = 4,
    MSG_PLATFORM_HOME = 5,
    MSG_WASTE_TANK = 6,
    MSG_12V = 7,
    MSG_LIMIT0 = 8, // up sensor
    MSG_LIMIT1 = 9, // down sensor
    MSG_WHITE_PUMP_ON = 13,
    MSG_WHITE_PUMP_OFF = 14,
    MSG_CMYK_VALVE_ON = 15,
    MSG_CMYK_VALVE_OFF = 16,
    MSG_WHITE_VALVE_ON = 17,
    MSG_WHITE_VALVE_OFF = 18
};

namespace {

constexpr int REPLY_TIMEOUT_MS = 1000;
constexpr int MOVE_SETTLE_MS = 2000;
constexpr int MOVE_TIMEOUT_MS = 2000;
constexpr int SENSOR_POLL_MS = 100;

const MS_MOTOR_STEPS_t& Steps(int unit)
{
    return AppSettings::Config().MS_MOTOR_STEPS[unit];
}

// The 16-bit reading of `message`, or -1 when the exchange failed.
int ReadData(const CANDeviceUser& board, int message)
{
    const int id = CanId::Make(board.GetGroup(), board.GetDevice(), message);
    uint8_t reply[2] = {0, 0};
    if (!board.GetCan()->SendDataReadData(id, nullptr, 0, reply, sizeof reply, REPLY_TIMEOUT_MS))
        return -1;
    return reply[0] * 256 + reply[1];
}

} // namespace

// The first call runs the probe and so can block while a unit fails to answer; later calls just
// return the pointer.
MStation* MStation::Instance()
{
    static MStation station(ESDCAN::GetCANDevice());
    return &station;
}

// Clearing and setting bit 0 gives both addresses whichever one the settings hold: 6 or 7 yields 6
// for unit0 and 7 for unit1. `current` points into this object, so it must stay where it was
// built.
MStation::MStation(CANDevice* can)
    : unit0(CanId::GROUP_INK, AppSettings::Config().CAN_DEVICE_INDEX.MAINTENANCE_STATION & ~1, can),
      unit1(CanId::GROUP_INK, AppSettings::Config().CAN_DEVICE_INDEX.MAINTENANCE_STATION | 1, can),
      current(&unit1)
{
    Probe();
}

void MStation::Probe()
{
    // The supply reading serves as the sign of life: any value of 0 or more means the unit
    // answered.
    current = &unit1;
    if (GetData(MSG_12V) < 0) {
        current = &unit0;
        // When neither unit answers, the sensor modes keep their initial SENSOR_NONE, so platform
        // moves rely on the fixed delay until CheckLimitState loads the wiring.
        if (GetData(MSG_12V) < 0) {
            // Stay with the unit whose address is current, so scripts and settings match.
            unit = 0;
            SysLog(LOG_DEBUG, "Cannot find Maint Station");
            return;
        }
    }
    unit = current->GetDevice() & 1;
    LoadSensorModes();
    SysLog(LOG_DEBUG, "Maint Station is unit %d. Up sensor is %s.Down sensor is %s.", unit,
           qPrintable(UpSensorMode()), qPrintable(DownSensorMode()));
    SysLog(LOG_DEBUG, "Maint Station is unit %d", unit);
}

// Indexed by the unit number, so `unit` must be settled first. One fitted sensor is enough to set
// sensorPresent.
void MStation::LoadSensorModes()
{
    const MS_SENSORS_t& sensors = AppSettings::Config().MS_SENSORS[unit];
    upSensorMode = sensors.up;
    dnSensorMode = sensors.down;
    sensorPresent = upSensorMode != SENSOR_NONE || dnSensorMode != SENSOR_NONE;
}

void MStation::SetCarriage(CarriageAtHome atHome)
{
    carriageAtHome = std::move(atHome);
}

// The step count is the parameter of the identifier and the frame has no data. True means only
// that the frame was sent.
bool MStation::Command(int message, int steps)
{
    if (steps > CanId::MAX_PARAMETER) {
        // It would carry into the message number and address another command.
        SysLog(LOG_ERR, "Maint Station step count %d of msg %d out of range.", steps, message);
        return false;
    }
    const int id = CanId::Make(current->GetGroup(), current->GetDevice(), message, steps);
    return current->GetCan()->SendData(id, nullptr, 0);
}

int MStation::GetData(int message)
{
    return ReadData(*current, message);
}

bool MStation::CMYKPumpOn()
{
    return Command(MSG_CMYK_PUMP_ON);
}
bool MStation::CMYKPumpOff()
{
    return Command(MSG_CMYK_PUMP_OFF);
}
bool MStation::WhitePumpOn()
{
    return Command(MSG_WHITE_PUMP_ON);
}
bool MStation::WhitePumpOff()
{
    return Command(MSG_WHITE_PUMP_OFF);
}
bool MStation::CMYKValveOn()
{
    return Command(MSG_CMYK_VALVE_ON);
}
bool MStation::CMYKValveOff()
{
    return Command(MSG_CMYK_VALVE_OFF);
}
bool MStation::WhiteValveOn()
{
    return Command(MSG_WHITE_VALVE_ON);
}
bool MStation::WhiteValveOff()
{
    return Command(MSG_WHITE_VALVE_OFF);
}
void MStation::StopPumpsAndValves()
{
    // Each result is dropped on purpose of the sequence: a failed send does not keep the remaining
    // commands from going out.
    CMYKPumpOff();
    WhitePumpOff();
    CMYKValveOff();
    WhiteValveOff();
}
bool MStation::WiperEngage()
{
    return Command(MSG_WIPER_ENGAGE, Steps(unit).wiperEngageSteps);
}
bool MStation::WiperHome()
{
    return Command(MSG_WIPER_HOME, Steps(unit).wiperHomeSteps);
}

int MStation::GetWasteTankState()
{
    return GetData(MSG_WASTE_TANK);
}
int MStation::Get12vState()
{
    return GetData(MSG_12V);
}
int MStation::GetLimit0State()
{
    return GetData(MSG_LIMIT0);
}
int MStation::GetLimit1State()
{
    return GetData(MSG_LIMIT1);
}

int MStation::LimitReader::Up() const
{
    // Reads through the reader's own board copy, so it touches no member of the station after
    // construction.
    return ReadData(board, MSG_LIMIT0);
}
int MStation::LimitReader::Down() const
{
    return ReadData(board, MSG_LIMIT1);
}

// A failed reading of -1 is active for a normally closed sensor but inactive for a normally open
// one, since only 0 counts there.
bool MStation::SensorActive(MS_SENSOR_MODE mode, int reading)
{
    switch (mode) {
    case SENSOR_NC:
        return reading != 0; // a failed reading counts as active
    case SENSOR_NO:
        return reading == 0;
    default:
        return false;
    }
}

// With checking switched off or no sensor fitted this is false without any traffic on the bus.
bool MStation::UpSensorActive()
{
    return checkSensors.load() && upSensorMode != SENSOR_NONE &&
           SensorActive(upSensorMode, GetLimit0State());
}

bool MStation::DownSensorActive()
{
    return checkSensors.load() && dnSensorMode != SENSOR_NONE &&
           SensorActive(dnSensorMode, GetLimit1State());
}

// The platform has arrived: its own sensor reports it, or without that sensor the
// sensor at the other end has let go.
bool MStation::SensorAt(MS_SENSOR_DIR arrived)
{
    // With only a down sensor, a raise counts as finished once that sensor turns inactive.
    if (arrived == SENSOR_DOWN_TO_UP)
        return upSensorMode != SENSOR_NONE ? UpSensorActive() : !DownSensorActive();
    return dnSensorMode != SENSOR_NONE ? DownSensorActive() : !UpSensorActive();
}

bool MStation::wait_platform_complete(MS_SENSOR_DIR dir, int timeout_ms)
{
    // Nothing can confirm the move here, so it is given a fixed time and taken as done.
    if (!sensorPresent) {
        Clock::SleepMs(MOVE_SETTLE_MS);
        return true;
    }
    // A sensor at the far end lets go early in the travel, so polling at once could report arrival
    // too soon. The delay comes before the clock starts and is therefore added to the timeout.
    if (dir == SENSOR_UP_TO_DOWN || upSensorMode == SENSOR_NONE)
        Clock::SleepMs(MOVE_SETTLE_MS);
    QElapsedTimer waited;
    waited.start();
    // The sensor's change is the board's answer to the move: a loaded machine gets the floor.
    const int deadline = Clock::ReplyTimeout(timeout_ms);
    // The sensor is read before the deadline is tested, so at least one reading is taken however
    // short the timeout.
    while (!SensorAt(dir)) {
        if (waited.elapsed() >= deadline) {
            SysLog(LOG_ERR, "Timeout occured waiting for platform to complete move.");
            return false;
        }
        Clock::SleepMs(SENSOR_POLL_MS);
    }
    return true;
}

bool MStation::MovePlatform(int message, MS_SENSOR_DIR dir, const char* sendError)
{
    const MS_MOTOR_STEPS_t& steps = Steps(unit);
    const int count =
        message == MSG_PLATFORM_ENGAGE ? steps.platformEngageSteps : steps.platformHomeSteps;
    if (!Command(message, count)) {
        SysLog(LOG_ERR, "%s", sendError);
        ClearAnswer();
        return false;
    }
    if (!wait_platform_complete(dir, MOVE_TIMEOUT_MS))
        return false;
    // Stored only after arrival; a failed send or a timeout leaves the last confirmed position in
    // place.
    platformIsUp.store(dir == SENSOR_DOWN_TO_UP);
    return true;
}

bool MStation::PlatformEngage(bool checkPos)
{
    ClearAnswer();
    // The carriage check is skipped when checkPos is false or no callback has been set. A refusal
    // sends nothing to the station.
    if (checkPos && carriageAtHome && !carriageAtHome()) {
        SysLog(LOG_ERR, "Platform NOT being engaged because carriage not home!");
        return false;
    }
    return MovePlatform(MSG_PLATFORM_ENGAGE, SENSOR_DOWN_TO_UP,
                        "Error occurred when sending msg to engage platform.");
}

bool MStation::PlatformHome()
{
    ClearAnswer();
    // The second call runs only if the first one failed, which gives the verification one more
    // try. A success clears sensorNeedVerify, so later calls go straight to the move; after two
    // failures the platform is not homed and the next call verifies again.
    if (sensorPresent && sensorNeedVerify && VerifySensors(true) != PLATFORM_WORKING &&
        VerifySensors(true) != PLATFORM_WORKING) {
        ClearAnswer();
        return false;
    }
    return MovePlatform(MSG_PLATFORM_HOME, SENSOR_UP_TO_DOWN,
                        "Error occurred when sending msg to home platform.");
}

MS_PLATFORM_STATE MStation::VerifySensors(bool stopOnFailure)
{
    if (!sensorPresent)
        return PLATFORM_WORKING;
    MS_PLATFORM_STATE result = PLATFORM_WORKING;

    if (!Command(MSG_PLATFORM_HOME, Steps(unit).platformHomeSteps)) {
        SysLog(LOG_ERR, "Error occurred when homing platform during sensor verify.");
        return PLATFORM_HW_ERROR;
    }
    // A fixed delay instead of wait_platform_complete, because the sensors are what is being
    // tested here.
    Clock::SleepMs(MOVE_SETTLE_MS);
    const bool downMissed = dnSensorMode != SENSOR_NONE && !DownSensorActive();
    if (downMissed)
        SysLog(LOG_ERR, "DOWN sensor did not detect down when platform down during sensor verify.");
    // No test for a fitted sensor is needed: UpSensorActive is false without one. A missed
    // detection does need it, or an absent sensor would count as failed.
    const bool upStayed = UpSensorActive();
    if (upStayed)
        SysLog(LOG_ERR, "UP sensor detected up when platform down during sensor verify.");
    if (downMissed || upStayed) {
        result = PLATFORM_STUCK_UP;
        if (stopOnFailure)
            return result;
    }

    if (!Command(MSG_PLATFORM_ENGAGE, Steps(unit).platformEngageSteps)) {
        SysLog(LOG_ERR, "Error occurred when engaging platform during sensor verify.");
        return PLATFORM_HW_ERROR;
    }
    Clock::SleepMs(MOVE_SETTLE_MS);
    const bool upMissed = upSensorMode != SENSOR_NONE && !UpSensorActive();
    if (upMissed)
        SysLog(LOG_ERR, "UP sensor did not detect up when platform up during sensor verify.");
    const bool downStayed = DownSensorActive();
    if (downStayed)
        SysLog(LOG_ERR, "DOWN sensor detected down when platform up during sensor verify.");
    if (upMissed || downStayed) {
        // With stopOnFailure false both moves are always judged, and a failure here replaces a
        // PLATFORM_STUCK_UP found above.
        result = PLATFORM_STUCK_DOWN;
        if (stopOnFailure)
            return result;
    }

    SysLog(LOG_DEBUG, "Maint Station Verify Complete: Up sensor is %s. Down sensor is %s.",
           qPrintable(UpSensorMode()), qPrintable(DownSensorMode()));
    sensorNeedVerify = false;
    return result;
}

void MStation::CheckLimitState(bool enable)
{
    // Stored before verifying, because the sensor reads in VerifySensors honour this switch. With
    // sensors fitted, enabling moves the platform and blocks the caller through both delays.
    checkSensors.store(enable);
    if (!enable)
        return;
    LoadSensorModes();
    VerifySensors(false);
}

// Three false values mean that the operator has not answered yet, which is how each platform move
// starts.
void MStation::SetAnswer(bool now, bool ignore, bool quit)
{
    retryPlatform.store(now);
    retryIgnore.store(ignore);
    retryQuit.store(quit);
}
