#pragma once

#include "sim/simboard.h"

#include <QString>
#include <functional>
#include <mutex>
#include <vector>

class SimControl;

// One unit of the maintenance station (group 3): capping platform with its travel time,
// wiper, colour and white pumps and valves, waste-tank and 12 V readings, and an up and a
// down platform sensor read as their wiring gives. A printer has one unit fitted; a unit
// that is not fitted stays silent. Knobs and state are safe from any thread.
class SimMaintenanceStation : public SimBoard
{
public:
    enum class Wiring
    {
        None,           // reads 0
        NormallyClosed, // reads 1 while it detects the platform
        NormallyOpen    // reads 0 while it detects the platform
    };
    enum class Platform
    {
        Down,
        Up,
        Raising,
        Lowering
    };
    struct State
    {
        Platform platform = Platform::Up;
        bool wiperEngaged = false;
        bool cmykPump = false;
        bool whitePump = false;
        bool cmykValve = false;
        bool whiteValve = false;
        int lastSteps = 0; // step count of the last wiper or platform command
        int platformCommands = 0;
    };

    static constexpr int NO_ANSWER = -1;

    // Unit 0 or 1 of the station at CAN device `device` (bit 0 is the unit).
    explicit SimMaintenanceStation(int device);

    bool OnFrame(const SimFrame& frame) override;

    void SetFitted(bool fitted);
    // A fitted unit whose application does not run (its boot loader holds it).
    void SetSilent(bool silent);
    void SetTravelMs(int ms);
    // Told the real time of every platform move the unit starts.
    void SetMotionObserver(std::function<void(double realMs)> observer);
    void SetWiring(Wiring up, Wiring down);
    // A stuck platform takes commands and does not move.
    void SetStuck(bool stuck);
    // A dead sensor never detects the platform.
    void SetSensorDead(bool up, bool dead);
    // Silent sensors leave their readings unanswered.
    void SetSensorsSilent(bool silent);
    // 0 means full; NO_ANSWER leaves the reading unanswered.
    void SetWasteTank(int value);
    void SetSupply12V(int value);
    void SetPlatform(Platform platform);

    State Snapshot() const;
    int Unit() const { return Device() & 1; }

    // "station <unit> fitted|travel|wiring|stuck|dead|waste|platform|state ..."; "waste
    // silent" leaves the waste-tank reading unanswered.
    static void AddCommands(SimControl& control, const std::vector<SimMaintenanceStation*>& units);

private:
    void Move(Platform target, int steps);
    int Reading(int message) const;
    int SensorReading(Wiring wiring, bool detects) const;
    QString Command(const QStringList& arguments);
    QString Describe() const;

    mutable std::mutex mutex;
    State state;
    bool fitted = true;
    bool silent = false;
    int travelMs = 1000;
    std::function<void(double realMs)> motionObserver;
    Wiring upWiring = Wiring::None;
    Wiring downWiring = Wiring::None;
    bool stuck = false;
    bool upDead = false;
    bool downDead = false;
    bool sensorsSilent = false;
    int wasteTank = 1;
    int supply12V = 1;
    int moveTimer = 0;
};
