/*
 * Keeps the simulated mechanics behind one mutex, so that boards can change them while other
 * threads read. Axis positions are not stepped by a timer: a move is stored as start, target,
 * start time and duration, and each query works out the position from the clock. Public methods
 * take the lock, and the methods ending in Locked expect it to be held already, since the mutex is
 * not recursive.
 */
#include "sim/machine.h"

#include <algorithm>

// Interpolates linearly and stops at the target. From 2 to 10 inches in 400 ms, after 100 ms: done
// is 0.25 and the position 4.
double SimMachine::PositionLocked(Axis axis) const
{
    const Travel& t = travel[axis];
    if (t.realMs <= 0)
        return t.to;
    const double elapsed =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t.start)
            .count();
    const double done = std::min(1.0, elapsed / t.realMs);
    return t.from + (t.to - t.from) * done;
}

double SimMachine::Position(Axis axis) const
{
    std::lock_guard<std::mutex> guard(lock);
    return PositionLocked(axis);
}

void SimMachine::SetPosition(Axis axis, double inches)
{
    std::lock_guard<std::mutex> guard(lock);
    travel[axis] = Travel{inches, inches, {}, 0};
}

void SimMachine::StartMove(Axis axis, double to, double realMs)
{
    // Stays ahead of the guard because NoteMotion takes the same lock itself.
    NoteMotion(realMs);
    std::lock_guard<std::mutex> guard(lock);
    // PositionLocked still reads the old travel here, so a move begun during another starts from
    // where the axis has got to.
    travel[axis] = Travel{PositionLocked(axis), to, std::chrono::steady_clock::now(), realMs};
}

void SimMachine::NoteMotion(double realMs)
{
    std::lock_guard<std::mutex> guard(lock);
    const TimePoint now = std::chrono::steady_clock::now();
    const TimePoint end =
        now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                  std::chrono::duration<double, std::milli>(std::max(0.0, realMs)));
    if (end <= motionUntil)
        return;
    // Counts only the part beyond the time already counted. A 100 ms move at 0 and another at 60
    // end at 100 and 160: the second adds 60, for a total of 160.
    const TimePoint from = std::max(now, motionUntil);
    motionMs += std::chrono::duration<double, std::milli>(end - from).count();
    motionUntil = end;
}

double SimMachine::MotionMs() const
{
    std::lock_guard<std::mutex> guard(lock);
    return motionMs;
}

void SimMachine::StopMove(Axis axis)
{
    std::lock_guard<std::mutex> guard(lock);
    const double here = PositionLocked(axis);
    travel[axis] = Travel{here, here, {}, 0};
}

bool SimMachine::Moving(Axis axis) const
{
    std::lock_guard<std::mutex> guard(lock);
    return PositionLocked(axis) != travel[axis].to;
}

int SimMachine::TableHeight() const
{
    std::lock_guard<std::mutex> guard(lock);
    return tableHeight;
}

void SimMachine::SetTableHeight(int steps)
{
    std::lock_guard<std::mutex> guard(lock);
    tableHeight = std::clamp(steps, 0, Z_TOP_STEPS);
}

int SimMachine::GarmentHeight() const
{
    std::lock_guard<std::mutex> guard(lock);
    return garmentHeight;
}

void SimMachine::SetGarmentHeight(int steps)
{
    std::lock_guard<std::mutex> guard(lock);
    garmentHeight = steps;
}

bool SimMachine::Obstructed() const
{
    std::lock_guard<std::mutex> guard(lock);
    return obstructed;
}

void SimMachine::SetObstructed(bool on)
{
    std::lock_guard<std::mutex> guard(lock);
    obstructed = on;
}

int SimMachine::RidgeHeight() const
{
    std::lock_guard<std::mutex> guard(lock);
    return ridgeHeight;
}

void SimMachine::SetRidgeHeight(int steps)
{
    std::lock_guard<std::mutex> guard(lock);
    ridgeHeight = steps;
}

bool SimMachine::TravelObstructed() const
{
    std::lock_guard<std::mutex> guard(lock);
    // NO_RIDGE is -1, below any table height, so without its own test it would count as always
    // hit.
    return obstructed || (ridgeHeight != NO_RIDGE && tableHeight >= ridgeHeight);
}

bool SimMachine::LaserOn() const
{
    std::lock_guard<std::mutex> guard(lock);
    return laserOn;
}

void SimMachine::SetLaserOn(bool on)
{
    std::lock_guard<std::mutex> guard(lock);
    laserOn = on;
}

bool SimMachine::BeamBrokenLocked() const
{
    return obstructed || tableHeight >= garmentHeight;
}

bool SimMachine::BeamBroken() const
{
    std::lock_guard<std::mutex> guard(lock);
    return BeamBrokenLocked();
}

int SimMachine::LaserLevel() const
{
    std::lock_guard<std::mutex> guard(lock);
    // Uses the Locked variant because BeamBroken would lock again and hang.
    return laserOn && !BeamBrokenLocked() ? LASER_CLEAR_LEVEL : LASER_BLOCKED_LEVEL;
}

bool SimMachine::LidOpen() const
{
    std::lock_guard<std::mutex> guard(lock);
    return lidOpen;
}

void SimMachine::SetLidOpen(bool open)
{
    std::lock_guard<std::mutex> guard(lock);
    lidOpen = open;
}
