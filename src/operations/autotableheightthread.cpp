/*
 * Searches for the table height in two stages: FindBeam works through a fixed list of motor steps,
 * then BackDown loops until the beam is clear. The rise measured by the first stage sets the limit
 * and the first step size of the second. One atomic failure code links both stages with Quit();
 * they check it through Ok() between steps, and Failed() hands it to the caller.
 */
#include "operations/autotableheightthread.h"

#include "core/appsettings.h"
#include "devices/motion.h"
#include "platform/clock.h"
#include "platform/syslog.h"

#include <algorithm>
#include <functional>

namespace {

// Stop reasons of a back-down that did not end normally.
constexpr char Z_REASON_FAILED_LOW = 2;
constexpr char Z_REASON_FAILED_HIGH = 3;

unsigned ThreadId()
{
    return unsigned(quintptr(QThread::currentThreadId()));
}

bool Clear(float error)
{
    // Both bounds are exclusive: an error of 0.49 inches is clear, one of exactly 0.5 counts as an
    // obstruction.
    return error > -AutoTableHeightThread::MAX_POSITION_ERROR &&
           error < AutoTableHeightThread::MAX_POSITION_ERROR;
}

} // namespace

AutoTableHeightThread::AutoTableHeightThread(Motion* tableMotion, int tableType)
    : motion(tableMotion), tableType(tableType)
{
}

float AutoTableHeightThread::StartPosition(int tableType)
{
    const TABLE_AUTO_HEIGHT_t& heights = AppSettings::Config().TABLE_AUTO_HEIGHT;
    switch (tableType) {
    case UPPER:
        return float(heights.upperPosition);
    case MIDDLE:
        return float(heights.middlePosition);
    case LOWER:
        return float(heights.lowerPosition);
    case FULL:
        return float(heights.fullStartPosition);
    default:
        return DEFAULT_POSITION;
    }
}

// `failed` is not reset here: a Quit() that came before the thread started still counts.
void AutoTableHeightThread::run()
{
    const float position = StartPosition(tableType);
    SysLog(LOG_INFO, "Auto table height (%#x) starting at position %f", ThreadId(),
           double(position));
    int risen = -1;
    // False covers a missing answer and a Quit() alike; BackDown then never runs, as it needs the
    // measured rise.
    if (!FindBeam(position, &risen))
        return EarlyEnd();
    BackDown(position, risen);
    NormalEnd();
}

bool AutoTableHeightThread::Answered(bool answered)
{
    if (!answered)
        Fail(ERROR_COMMUNICATION);
    return answered;
}

bool AutoTableHeightThread::FindBeam(float position, int* risen)
{
    const ZAXIS_MOTOR_RUN_FREQUENCY_t& frequency = AppSettings::Config().ZAXIS_MOTOR_RUN_FREQUENCY;
    char reason = char(255);
    // Takes the step count of the way down, which is not used; only the second Z wait fills
    // `risen`.
    int steps = -1;
    // Each step runs only while nothing has failed and no Quit() came.
    const std::function<bool()> sequence[] = {
        [&] { return Answered(motion->LaserOn(true)); },
        [&] { return Answered(motion->ZAxis(false, frequency.down, 0)); },
        [&] { return Answered(motion->WaitForZMotorStopped(Z_TIMEOUT_MS, &reason, &steps)); },
        [&] {
            // Gives no answer to check, so the wait in the next step decides whether the move
            // worked.
            motion->SetDestination(position, false);
            return true;
        },
        [&] { return Answered(motion->WaitForMotionComplete(MOVE_TIMEOUT_MS, nullptr)); },
        [&] { return Answered(motion->ZAxis(true, frequency.up, 0)); },
        [&] { return Answered(motion->WaitForZMotorStopped(Z_TIMEOUT_MS, &reason, risen)); },
    };
    for (const std::function<bool()>& step : sequence) {
        if (!Ok() || !step())
            return false;
    }
    // Checked once more, so a Quit() during the last step also leads to the early end.
    return Ok();
}

void AutoTableHeightThread::BackDown(float position, int risen)
{
    const APP_SETTINGS_CONFIG& config = AppSettings::Config();
    const TABLE_AUTO_HEIGHT_t& zone = config.TABLE_AUTO_HEIGHT;
    // Lower than it rose the table cannot go: the beam must be clear before that.
    const int limit =
        std::max(risen, 0) + std::max(zone.highZoneBackdownSteps, zone.lowZoneBackdownSteps);
    int lastSteps = risen;
    int backedDown = 0;
    bool firstPass = true;
    while (Ok()) {
        // With a rise of 100 and zone steps of 40 and 10 the limit is 140: once 140 steps have
        // been ordered, the next pass fails instead of lowering again.
        if (backedDown >= limit) {
            Fail(ERROR_LASER_MISALIGNED);
            motion->ZAxisStop();
            return;
        }
        // The first pass compares the whole rise with the threshold, later passes the step count
        // of the last stop. With a threshold of 50, a rise of 100 takes the high zone step and a
        // last stop of 40 the low one.
        const int steps = lastSteps > config.TABLE_AUTO_HEIGHT.zoneThreshold
                              ? zone.highZoneBackdownSteps
                              : zone.lowZoneBackdownSteps;
        // Counts at least 1, so a step setting of 0 still brings the loop to its limit.
        backedDown += std::max(steps, 1);
        char reason = char(255);
        motion->ZAxis(false, config.ZAXIS_MOTOR_RUN_FREQUENCY.down, steps);
        const bool stopped = motion->WaitForZMotorStopped(BACKDOWN_TIMEOUT_MS, &reason, &lastSteps);
        if (stopped && reason != Z_REASON_FAILED_LOW && reason != Z_REASON_FAILED_HIGH) {
            int level = 0;
            if (!Answered(motion->ReadLaserSense(&level)))
                return;
            if (level < config.LASER_THRESHOLD)
                continue; // the beam is still broken
        } else {
            // Reached when the wait got no stop or the stop had a failure reason; the Ok() check
            // below then leaves the loop.
            Fail(ERROR_LASER_MISALIGNED);
            motion->ZAxisStop();
        }
        // The other table types are done as soon as the beam is clear; only FULL goes on to the
        // travel test.
        if (!Ok() || tableType != FULL)
            return;
        float error = 0;
        // An obstruction on the way in leaves firstPass true, so the inward move is repeated after
        // the next lowering. Once the table has been in and was caught on the way out, only the
        // outward move is tried again.
        if (firstPass) {
            if (!TravelError(float(config.TABLE_PRINT_Y_START_POS), MOVE_TIMEOUT_MS, &error))
                return;
            if (!Clear(error)) {
                SysLog(LOG_INFO, "Auto table height detected obstruction while moving in.");
                Clock::SleepMs(OBSTRUCTION_SETTLE_MS);
                continue;
            }
        }
        if (!TravelError(position, MOVE_OUT_TIMEOUT_MS, &error))
            return;
        SysLog(LOG_ERR, "Auto table height moving out error=%f", double(error));
        if (Clear(error))
            return;
        SysLog(LOG_INFO, "Auto table height detected obstruction while moving out.");
        firstPass = false;
    }
}

bool AutoTableHeightThread::TravelError(float inches, int timeoutMs, float* error)
{
    motion->SetDestination(inches, true);
    // The wait's result is not used: a table that did not arrive shows in the position error read
    // next.
    motion->WaitForMotionComplete(unsigned(timeoutMs), nullptr);
    return Answered(motion->GetPositionErrorInInches(error));
}

void AutoTableHeightThread::NormalEnd()
{
    // Runs after BackDown however that ended, so the table goes to its load position after a
    // failure too; Failed() tells the outcomes apart.
    motion->LaserOn(false);
    motion->SetDestination(float(AppSettings::Config().TABLE_LOAD_POS), false);
    motion->WaitForMotionComplete(MOVE_OUT_TIMEOUT_MS, nullptr);
    SysLog(LOG_INFO, "Auto table height (%#x) end", ThreadId());
}

void AutoTableHeightThread::EarlyEnd()
{
    SysLog(LOG_ERR, "Auto table height failed due to communcation error");
    motion->ZAxisStop();
}
