#pragma once

#include "core/msgevent.h"

#include <QThread>
#include <atomic>

class Motion;

// Moves one axis back and forth until stopped, a burn-in and diagnosis aid. The table
// walks from 20 in towards the front in steps and starts over; the carriage swings around
// the middle of its travel, with the platform lowered, and is parked and capped at the
// end. A move that does not complete is logged and the exercise goes on.
class ExerciseMotionThread : public QThread, public EventSender
{
    Q_OBJECT

public:
    static constexpr double TABLE_TOP = 20.0;       // inches
    static constexpr double TABLE_BOTTOM = 1.0;     // positions at or below it are skipped
    static constexpr double CARRIAGE_MIDDLE = 11.0; // inches
    static constexpr int FIRST_MOVE_TIMEOUT_MS = 20000;
    static constexpr int TABLE_STEP_TIMEOUT_MS = 3000;
    static constexpr int SPEED_SETTLE_MS = 500;
    static constexpr int PAUSE_POLL_MS = 500;

    // `step` in inches, `stepDelay` in seconds before each step; `motion` is the axis.
    ExerciseMotionThread(double step, double stepDelay, Motion* motion, QObject* eventReceiver);

    void Stop() { stoppedByUser = true; }
    // Holds the exercise before its next move (the lid is open) and lets it go on.
    void Pause() { pauseMotion = true; }
    void Unpause() { pauseMotion = false; }

protected:
    void run() override;

private:
    void ExerciseTable();
    void ExerciseCarriage();
    void ParkCarriage();
    // Waits while paused; false once stopped.
    bool MayMove();
    void Move(double inches, int timeoutMs);
    void StepDelay();

    Motion* motion;
    const double step;
    std::atomic<bool> stoppedByUser{false};
    std::atomic<bool> pauseMotion{false};
    const double stepDelay;
};
