#pragma once

#include "core/pumpsensortext.h"
#include "devices/candeviceuser.h"

#include <QString>
#include <atomic>
#include <functional>

// Direction of a platform move, as the move wait looks at the sensors.
enum MS_SENSOR_DIR : int
{
    SENSOR_DOWN_TO_UP = 0, // raising
    SENSOR_UP_TO_DOWN = 1  // lowering
};

// Result of a platform sensor verification.
enum MS_PLATFORM_STATE : int
{
    PLATFORM_WORKING = 0,
    PLATFORM_STUCK_UP = 1,
    PLATFORM_STUCK_DOWN = 2,
    PLATFORM_HW_ERROR = 3
};

// Client of the maintenance station: capping platform, wiper, colour and white pumps and
// valves, waste tank and the platform's optional up and down sensors. The station answers
// as unit 0 or unit 1 (two device numbers differing in bit 0); the constructor probes
// which one is fitted. Commands never throw and never retry.
//
// When a platform move fails, the moving thread polls the operator's answer (retry,
// ignore, quit), which the GUI thread sets here.
class MStation : public MStationText
{
public:
    // The process-wide station, probed at its first use.
    static MStation* Instance();

    // Probes unit 1, then unit 0, on `can`.
    explicit MStation(CANDevice* can);

    MStation(const MStation&) = delete;
    MStation& operator=(const MStation&) = delete;

    // Tells whether the carriage is at home; checked before the platform is raised.
    using CarriageAtHome = std::function<bool()>;
    // No check until this is set; the controller sets it once it has the carriage.
    void SetCarriage(CarriageAtHome carriageAtHome);

    // Each sends its command and is true when it went out; none waits for the station.
    bool CMYKPumpOn();
    bool CMYKPumpOff();
    bool WhitePumpOn();
    bool WhitePumpOff();
    bool CMYKValveOn();
    bool CMYKValveOff();
    bool WhiteValveOn();
    bool WhiteValveOff();
    bool WiperEngage();
    bool WiperHome();
    // Both pumps off and both valves closed.
    void StopPumpsAndValves();

    // Raise (engage) and lower (home) the platform and wait for it. Both clear the
    // operator's answer first.
    bool PlatformEngage(bool checkPos);
    bool PlatformHome();
    bool PlatformEngaged() const { return platformIsUp.load(); }

    // Lowers, then raises the platform, checking both sensors after each move.
    MS_PLATFORM_STATE VerifySensors(bool stopOnFailure);
    // Sensor checking on or off; switching it on reloads the sensor wiring and verifies.
    void CheckLimitState(bool enable);

    // Readings: the 16-bit value, or -1 when the exchange failed.
    int GetWasteTankState();
    int Get12vState();
    int GetLimit0State(); // up sensor
    int GetLimit1State(); // down sensor

    // The unit's limit sensors read through a board client of its own, for a thread that
    // must not use the station object; readings as GetLimit0State and GetLimit1State.
    class LimitReader
    {
    public:
        explicit LimitReader(const MStation& station) : board(*station.current) {}
        int Up() const;
        int Down() const;

    private:
        const CANDeviceUser board;
    };

    // The unit in use (0 or 1) and its device number.
    int GetUnit() const { return unit; }
    int GetAddress() const { return current->GetDevice(); }

    // The sensor wiring as text: "nc", "no" or "none".
    QString UpSensorMode() const { return SensorString(upSensorMode); }
    QString DownSensorMode() const { return SensorString(dnSensorMode); }

    // The operator's answer after a platform failure (GUI thread); each clears the others.
    void RetryPlatformNow() { SetAnswer(true, false, false); }
    void RetryPlatformIgnore() { SetAnswer(false, true, false); }
    void RetryPlatformQuit() { SetAnswer(false, false, true); }
    // Polled by the thread that reported the failure.
    bool DoRetryPlatformNow() const { return retryPlatform.load(); }
    bool DoRetryPlatformIgnore() const { return retryIgnore.load(); }
    bool DoRetryPlatformQuit() const { return retryQuit.load(); }

private:
    enum Message : int;

    void Probe();
    void LoadSensorModes();
    bool Command(int message, int steps = 0);
    int GetData(int message);
    bool UpSensorActive();
    bool DownSensorActive();
    static bool SensorActive(MS_SENSOR_MODE mode, int reading);
    bool SensorAt(MS_SENSOR_DIR arrived);
    bool wait_platform_complete(MS_SENSOR_DIR dir, int timeout_ms);
    bool MovePlatform(int message, MS_SENSOR_DIR dir, const char* sendError);
    void SetAnswer(bool now, bool ignore, bool quit);
    void ClearAnswer() { SetAnswer(false, false, false); }

    CANDeviceUser unit0;
    CANDeviceUser unit1;
    const CANDeviceUser* current;
    int unit = 1;
    CarriageAtHome carriageAtHome;
    bool sensorPresent = false;
    bool sensorNeedVerify = true;
    std::atomic<bool> checkSensors{true};
    std::atomic<bool> retryPlatform{false};
    std::atomic<bool> retryQuit{false};
    std::atomic<bool> retryIgnore{false};
    MS_SENSOR_MODE upSensorMode = SENSOR_NONE;
    MS_SENSOR_MODE dnSensorMode = SENSOR_NONE;
    std::atomic<bool> platformIsUp{true};
};
