#pragma once

#include <chrono>
#include <mutex>

// The one model of the simulated machine's mechanics that couples the boards: carriage
// and table positions (inches, moving over time), table height (Z steps), laser and
// obstruction, lid. Boards change it from the bus thread; other simulated parts (the
// carriage encoder, station sensors, lid switch) read it from any thread.
class SimMachine
{
public:
    enum Axis
    {
        CARRIAGE = 0,
        TABLE = 1
    };

    static constexpr int LASER_CLEAR_LEVEL = 1000; // a beam nothing breaks
    static constexpr int LASER_BLOCKED_LEVEL = 0;  // a broken beam, or the laser off
    static constexpr int Z_TOP_STEPS = 20000;      // the Z stepper's end of travel up

    // Where the axis is now: part way along a running move.
    double Position(Axis axis) const;
    // Places the axis at once (a move in progress is dropped).
    void SetPosition(Axis axis, double inches);
    // Starts a move from the current position that reaches `to` after realMs.
    void StartMove(Axis axis, double to, double realMs);
    // Stops a running move where it is now.
    void StopMove(Axis axis);
    bool Moving(Axis axis) const;

    int TableHeight() const;
    void SetTableHeight(int steps); // clamped to 0..Z_TOP_STEPS

    // The top of the garment on the table, as a table height: at or above it the garment
    // breaks the laser beam.
    int GarmentHeight() const;
    void SetGarmentHeight(int steps);
    // Something on the table that breaks the beam wherever the table is.
    bool Obstructed() const;
    void SetObstructed(bool obstructed);
    // A ridge of the garment away from the laser (a fold, a seam), as a table height: a
    // table at or above it runs into the ridge when it travels. NO_RIDGE: none.
    static constexpr int NO_RIDGE = -1;
    int RidgeHeight() const;
    void SetRidgeHeight(int steps);
    // What a travelling table with the obstruction check runs into.
    bool TravelObstructed() const;
    bool LaserOn() const;
    void SetLaserOn(bool on);
    // The laser sensor's level as the table board reads it.
    int LaserLevel() const;
    bool BeamBroken() const;

    bool LidOpen() const;
    void SetLidOpen(bool open);

    // Time something of the machine moves (an axis, or the capping platform as the station
    // reports it): overlapping moves count once, a move stopped early counts whole.
    void NoteMotion(double realMs);
    double MotionMs() const;

private:
    using TimePoint = std::chrono::steady_clock::time_point;
    struct Travel
    {
        double from = 0;
        double to = 0;
        TimePoint start{};
        double realMs = 0; // 0: standing at `to`
    };

    double PositionLocked(Axis axis) const;
    bool BeamBrokenLocked() const;

    mutable std::mutex lock;
    Travel travel[2];
    int tableHeight = 0;
    int garmentHeight = Z_TOP_STEPS / 2;
    bool obstructed = false;
    int ridgeHeight = NO_RIDGE;
    bool laserOn = false;
    bool lidOpen = false;
    double motionMs = 0;
    TimePoint motionUntil{};
};
