/*
 * Drives one axis in a loop on its own thread until the stop flag is set, with the axis type
 * choosing between a table walk and a carriage swing. Both loops go through MayMove before a move,
 * so a pause or stop takes effect between moves and not in the middle of one. The carriage loop is
 * framed by a platform lowering and a park with capping, while the table loop ends with a
 * load-position move that is not waited for.
 */
#include "operations/exercisemotionthread.h"

#include "core/appsettings.h"
#include "devices/motion.h"
#include "devices/mstation.h"
#include "operations/homerunnables.h"
#include "operations/platformmove.h"
#include "platform/clock.h"
#include "platform/syslog.h"

#include <cmath>

namespace {

constexpr int PARK_SETTLE_MS = 250;

} // namespace

ExerciseMotionThread::ExerciseMotionThread(double step, double stepDelay, Motion* motion,
                                           QObject* eventReceiver)
    : EventSender(eventReceiver), motion(motion), step(step), stepDelay(stepDelay)
{
}

void ExerciseMotionThread::run()
{
    // A step of zero or less would never wrap, and walk the table off its travel.
    if (!(step > 0)) {
        SysLog(LOG_ERR, "Exercise refused: step %f", step);
        return;
    }
    if (motion->IsCarriage())
        ExerciseCarriage();
    else
        ExerciseTable();
}

bool ExerciseMotionThread::MayMove()
{
    while (!stoppedByUser && pauseMotion) {
        QThread::yieldCurrentThread();
        Clock::SleepMs(PAUSE_POLL_MS);
    }
    return !stoppedByUser;
}

void ExerciseMotionThread::Move(double inches, int timeoutMs)
{
    char reason = Motion::REASON_NOT_AWAITED;
    motion->SetDestination(float(inches), false);
    if (!motion->WaitForMotionComplete(unsigned(timeoutMs), &reason) ||
        reason != Motion::REASON_COMPLETED)
        SysLog(LOG_ERR, "Failure during motion wait.  reason=%d", int(reason));
}

void ExerciseMotionThread::StepDelay()
{
    // Seconds become rounded milliseconds: 0.25 gives a pause of 250 ms.
    if (stepDelay > 0)
        Clock::SleepMs(int(std::lround(stepDelay * 1000)));
}

void ExerciseMotionThread::ExerciseTable()
{
    const APP_SETTINGS_CONFIG& config = AppSettings::Config();
    motion->SetVelAndAcc(float(config.TABLE_PRINT_SPEED), float(config.TABLE_PRINT_ACCELERATION));
    Clock::SleepMs(SPEED_SETTLE_MS);
    double position = TABLE_TOP;
    while (MayMove()) {
        // The way back to the top can span the whole walk, so it gets 20 s where a step gets 3 s.
        Move(position, position == TABLE_TOP ? FIRST_MOVE_TIMEOUT_MS : TABLE_STEP_TIMEOUT_MS);
        // With a step of 5 the targets are 20, 15, 10 and 5; the next value, 0, is below 1.0, so
        // the walk restarts at 20.
        position -= step;
        StepDelay();
        if (position <= TABLE_BOTTOM)
            position = TABLE_TOP;
    }
    motion->SetDestination(float(AppSettings::Config().TABLE_LOAD_POS), false);
}

void ExerciseMotionThread::ExerciseCarriage()
{
    MStation& station = *MStation::Instance();
    if (MovePlatformWithRetry(station, PlatformMove::LOWER, *this) == PlatformOutcome::QUIT)
        return;
    if (!stoppedByUser) {
        const APP_SETTINGS_CONFIG& config = AppSettings::Config();
        motion->SetVelAndAcc(float(config.CARRIAGE_PRINT_SPEED),
                             float(config.CARRIAGE_PRINT_ACCELERATION));
        Clock::SleepMs(SPEED_SETTLE_MS);
    }
    bool towardsHome = false;
    while (MayMove()) {
        // The step is the full width of the swing: 4 inches give targets of 9 and 13, beginning
        // with 9.
        Move(CARRIAGE_MIDDLE + (towardsHome ? step : -step) / 2, FIRST_MOVE_TIMEOUT_MS);
        StepDelay();
        towardsHome = !towardsHome;
    }
    // The carriage has to be home before the platform rises to cap it.
    ParkCarriage();
    station.PlatformEngage(true);
}

void ExerciseMotionThread::ParkCarriage()
{
    motion->SetVelAndAcc(PARK_SPEED, PARK_ACCELERATION);
    Clock::SleepMs(PARK_SETTLE_MS);
    Move(AppSettings::Config().CALIBRATION_HOME_POS, FIRST_MOVE_TIMEOUT_MS);
}
