/*
 * Runs one wipe of the heads in its own thread, blocking through each step in turn. run() engages
 * the wiper, lowers the platform, starts the pumps and leaves the wiping moves to PassOverWiper().
 * Whether the pass succeeds, times out or is skipped, run() then sends the carriage home and stops
 * the pumps. The atomic canceled flag is how another thread cuts the wipe short.
 */
#include "operations/wipenozzlethread.h"

#include "core/appsettings.h"
#include "devices/carriage.h"
#include "devices/motion.h"
#include "devices/mstation.h"
#include "operations/platformmove.h"
#include "operations/wipepass.h"
#include "platform/clock.h"
#include "platform/syslog.h"

namespace {

char MoveAndWait(Motion& motion, double inches, int timeoutMs)
{
    char reason = Motion::REASON_NOT_AWAITED;
    motion.SetDestination(float(inches), false);
    motion.WaitForMotionComplete(unsigned(timeoutMs), &reason);
    return reason;
}

} // namespace

WipeNozzleThread::WipeNozzleThread(Carriage* carriage, Motion* carriageMotion,
                                   QObject* eventReceiver)
    : EventSender(eventReceiver), carriage(carriage), carriageMotion(carriageMotion)
{
}

void WipeNozzleThread::run()
{
    MStation& station = *MStation::Instance();
    station.WiperEngage();
    const auto stopped = [this] { return IsCanceled(); };
    if (MovePlatformWithRetry(station, PlatformMove::LOWER, *this, stopped) ==
        PlatformOutcome::QUIT) {
        // The pumps are not running yet, so only the wiper has to be put back.
        station.WiperHome();
        return;
    }
    station.CMYKPumpOn();
    station.WhitePumpOn();
    Clock::SleepMs(PUMPS_SETTLE_MS);
    if (!canceled)
        PassOverWiper();
    station.WiperHome();
    const double home = AppSettings::Config().CALIBRATION_HOME_POS;
    const char reason = MoveAndWait(*carriageMotion, home, RETURN_MOVE_TIMEOUT_MS);
    station.CMYKPumpOff();
    station.WhitePumpOff();
    // The platform comes up to cap the heads only after a completed move home; a timed-out move
    // leaves it lowered.
    if (reason == Motion::REASON_COMPLETED)
        MovePlatformWithRetry(station, PlatformMove::ENGAGE, *this);
    else
        SysLog(LOG_ERR, "Wipe: carriage did not return home (reason=%d), heads left uncapped",
               int(reason));
}

void WipeNozzleThread::PassOverWiper()
{
    const APP_SETTINGS_CONFIG& config = AppSettings::Config();
    MoveAndWait(*carriageMotion, config.CALIBRATION_HOME_POS, HOME_MOVE_TIMEOUT_MS);
    carriageMotion->SetVelAndAcc(float(config.CARRIAGE_WIPE_HEAD_SPEED),
                                 float(config.CARRIAGE_PRINT_ACCELERATION));
    Clock::SleepMs(SPEED_SETTLE_MS);
    if (PassCarriageOverWiper(*carriage, *carriageMotion, [this] { return IsCanceled(); }) ==
        WipePass::TIMED_OUT)
        SysLog(LOG_WARNING, "Wipe: carriage did not pass the wiper in time");
    char reason = Motion::REASON_NOT_AWAITED;
    // The pass can end on the encoder count or a cancel while the move is still running, so the
    // move gets time to finish before run() sends the wiper home.
    carriageMotion->WaitForMotionComplete(PASS_MOVE_TIMEOUT_MS, &reason);
}
