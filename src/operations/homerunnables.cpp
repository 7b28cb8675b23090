/*
 * Homes the carriage or the table and then puts the axis in place. The shared run method skips
 * homing for an axis that is already homed, calls the derived class's placing step only on
 * success, and marks the runnable done on both paths so that a waiter is released. For the
 * carriage, the placing step also proves that the encoder counts and keeps its count at home,
 * which FinishCarriageHoming reads afterwards to decide whether the heads are capped.
 */
#include "operations/homerunnables.h"

#include "core/appsettings.h"
#include "devices/carriage.h"
#include "devices/motion.h"
#include "devices/mstation.h"
#include "platform/clock.h"
#include "platform/syslog.h"

#include <QCoreApplication>

namespace {

const int AfterHomeSettleMs = 1000;
const int TestMoveTimeoutMs = 20000;
const int HomeMoveTimeoutMs = 5000;
const int EncoderSettleMs = 500;
const int TableSettleMs = 500;
const int LoadMoveTimeoutMs = 10000;

QString Text(const char* text)
{
    return QCoreApplication::translate("Work", text);
}

// True only when the destination was accepted, the wait ended in time and the reason was a normal
// completion; a move that ended for another reason counts as failed.
bool MoveCompleted(Motion& motion, float inches, unsigned long timeoutMs)
{
    char reason = Motion::REASON_NOT_AWAITED;
    return motion.SetDestination(inches, false) &&
           motion.WaitForMotionComplete(timeoutMs, &reason) && reason == Motion::REASON_COMPLETED;
}

// Homes the axis unless it is homed since power-up; false when homing did not end in time.
bool Homed(Motion& motion, int timeoutMs)
{
    if (motion.IsHomed())
        return true;
    if (!motion.Home() || !motion.WaitForMotionComplete(unsigned(timeoutMs), nullptr))
        return false;
    // Only a homing that really ran needs this pause; an axis homed earlier has returned above.
    Clock::SleepMs(AfterHomeSettleMs);
    return true;
}

} // namespace

HomeAxisRunnable::HomeAxisRunnable(Motion* motion, QObject* eventReceiver, const char* runLine,
                                   const char* timeoutText)
    : EventSender(eventReceiver), motion(motion), runLine(runLine), timeoutText(timeoutText)
{
}

void HomeAxisRunnable::run()
{
    SysLog(LOG_DEBUG, "%s", runLine);
    if (Homed(*motion, HOME_TIMEOUT_MS))
        AfterHoming(*motion);
    else
        PostEvent(new InfoEvent(Text(timeoutText)));
    SetDone();
}

HomeCarriageRunnable::HomeCarriageRunnable(Carriage* carriage, Motion* carriageMotion,
                                           QObject* eventReceiver)
    : HomeAxisRunnable(carriageMotion, eventReceiver, "Home carriage run()",
                       QT_TRANSLATE_NOOP("Work", "Home carriage time out")),
      carriage(carriage)
{
    SysLog(LOG_DEBUG, "HomeCarriageRunnable(Carriage*[%p], QObject*[%p])",
           static_cast<void*>(carriage), static_cast<void*>(eventReceiver));
}

void HomeCarriageRunnable::SetCarriageEncoder(Motion& motion)
{
    const APP_SETTINGS_CONFIG& config = AppSettings::Config();
    const double home = config.CALIBRATION_HOME_POS;
    motion.SetVelAndAcc(PARK_SPEED, PARK_ACCELERATION);
    // Moves away first so that the way back gives the encoder something to count: with home at 30
    // in the carriage goes to 25 and returns.
    MoveCompleted(motion, float(home - TEST_MOVE_INCHES), TestMoveTimeoutMs);
    const int firstCount = carriage->GetEncoderPos();
    if (!MoveCompleted(motion, float(home), HomeMoveTimeoutMs)) {
        PostEvent(
            new InfoEvent(Text("Move to destination failed to complete after carriage homed")));
        return;
    }
    Clock::SleepMs(EncoderSettleMs);
    // The same count at both ends of the way back means the encoder is not counting. The home
    // count then stays at -1.
    if (carriage->GetEncoderPos() == firstCount) {
        encoderFailure = true;
        return;
    }
    float error = 0;
    if (!motion.GetPositionErrorInInches(&error))
        return;
    // The count includes the position error left after the move: home at 30 in, an error of 0.125
    // in and 100 counts per inch give 3012.5, cut to 3012.
    carriage->SetEncoderPos(int((home + double(error)) * config.ENCODER_COUNT_PER_INCH));
    // Read back from the carriage, so the stored home count is what the encoder itself reports.
    encoderHomePosition = carriage->GetEncoderPos();
    motion.SetVelAndAcc(float(config.CARRIAGE_PRINT_SPEED),
                        float(config.CARRIAGE_PRINT_ACCELERATION));
}

HomeTableRunnable::HomeTableRunnable(Motion* tableMotion, QObject* eventReceiver)
    : HomeAxisRunnable(tableMotion, eventReceiver, "Home table run()",
                       QT_TRANSLATE_NOOP("Work", "Home table time out"))
{
    SysLog(LOG_DEBUG, "HomeTableRunnable(QObject*[%p])", static_cast<void*>(eventReceiver));
}

void HomeTableRunnable::SetTablePosition(Motion& motion)
{
    const APP_SETTINGS_CONFIG& config = AppSettings::Config();
    motion.SetVelAndAcc(float(config.TABLE_PRINT_SPEED), float(config.TABLE_PRINT_ACCELERATION));
    Clock::SleepMs(TableSettleMs);
    if (!MoveCompleted(motion, float(config.TABLE_LOAD_POS), LoadMoveTimeoutMs))
        PostEvent(new InfoEvent(Text("Moved to destination failed to complete after table homed")));
}

void FinishCarriageHoming(const HomeCarriageRunnable& homing, Carriage* carriage,
                          const EventSender& sender)
{
    if (homing.EncoderFail()) {
        sender.PostEvent(new EncoderFailEvent());
        return;
    }
    carriage->SetHomePos(homing.EncoderHomePosition());
    SysLog(LOG_DEBUG, "Encoder home position set to %d.", carriage->GetHomePos());
    MStation::Instance()->PlatformEngage(true);
}
