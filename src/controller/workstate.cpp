/*
 * Keeps the printer's state and the timers that hang on it. A state change passes through
 * SetPrinterState, which lets a rule table decide which timers stop or start before the new state
 * is recorded. Each timer has a slot in timerIds, where 0 means stopped, and timerEvent turns the
 * expired id back into its slot and calls the handler. Handlers that need an awake printer leave
 * standby first and then look at the state again. Larger steps, such as a shutdown, a restart or a
 * job cancel, are posted as events instead of being run inside the handler.
 */
#include "controller/work.h"

#include "controller/workstaterules.h"
#include "core/appsettings.h"
#include "core/logger.h"
#include "core/menuaction.h"
#include "devices/carriage.h"
#include "devices/led.h"
#include "devices/motion.h"
#include "devices/mstation.h"
#include "devices/powercontroller.h"
#include "jobs/helper.h"
#include "platform/clock.h"
#include "platform/syslog.h"
#include "widgets/messagebox.h"

#include <QDateTime>
#include <QTimer>
#include <QTimerEvent>
#include <limits>

namespace {

const qint64 MsPerHour = 3600 * 1000;

// A period of hours as whole milliseconds; 0 or less means the timer is off.
qint64 HoursToMs(double hours)
{
    // Half an hour gives 1800000. The result has 64 bits because long periods do not fit an int:
    // 600 hours are 2160000000 ms.
    return hours > 0 ? qint64(hours * double(MsPerHour)) : 0;
}

const AUTO_CIRCULATION_t& Circulation()
{
    // Unit 0 uses the first entry and any other unit the second. It is looked up on each call, so
    // a changed setting counts from the next use.
    return AppSettings::Config().AUTO_CIRCULATION[MStation::Instance()->GetUnit() ? 1 : 0];
}

} // namespace

void Work::SetPrinterState(PRINTER_STATE state)
{
    SysLog(LOG_DEBUG, "SetPrinterState(%d:%s)", int(state),
           state < PRINTER_STATE_COUNT ? qPrintable(PrinterStateText(state)) : "BAD STATE");
    // Must run before the new state is recorded, because it compares GetPrinterState() with the
    // next state. The other way round it would see the same state twice.
    ApplyStateChange(state);
    printerState = state;
    PrinterHelper::Self()->SetPrinterState(state);
    logger() << Logger::info(tr("Printer State") + ": " + PrinterStateText(state));
}

void Work::ApplyStateChange(PRINTER_STATE next)
{
    const StateChangeActions actions = StateChangeRules(GetPrinterState(), next);
    // The stops come before the starts, so a change that asks for both ends with a fresh timer
    // running.
    if (actions.stopIdleAndStandby) {
        StopTimer(TIMER_IDLE);
        StopTimer(TIMER_STANDBY);
    }
    if (actions.stopCapHead)
        StopTimer(TIMER_CAP_HEAD_DELAY);
    if (actions.startIdleTimer)
        StartTimer(TIMER_IDLE, qint64(IdlePeriodSeconds()) * 1000);
    if (actions.resetStandby)
        ResetStandby();
    if (actions.scheduleCleanCheck)
        QTimer::singleShot(Clock::Scaled(CLEAN_CHECK_AFTER_IDLE_MS), this,
                           &Work::CheckAutoHeadClean);
}

// Automatic circulation off still leaves the idle tick for the memory and disk checks.
int Work::IdlePeriodSeconds() const
{
    const int period = Circulation().period;
    return period > 0 ? period : IDLE_TICK_WITHOUT_CIRCULATION_S;
}

void Work::GetPrinterState(int& state)
{
    state = printerState;
}

void Work::GetPrinterTextState(QString& textState)
{
    textState = PrinterStateText(printerState);
}

QString Work::PrinterStateText(int state)
{
    return PrinterStateName(state);
}

void Work::StartTimer(WorkTimer timer, qint64 ms)
{
    StopTimer(timer);
    // Qt takes the interval as an int, so longer periods are cut to 2147483647 ms, about 24.8
    // days.
    const int scaled = Clock::Scaled(int(qMin<qint64>(ms, std::numeric_limits<int>::max())));
    // An interval of 0 does not mean off: such a timer fires whenever the event loop has nothing
    // else to do. Callers that treat 0 as off must check before calling.
    timerIds[timer] = startTimer(ms > 0 ? scaled : 0, Qt::CoarseTimer);
}

void Work::StopTimer(WorkTimer timer)
{
    if (timerIds[timer] != 0)
        killTimer(timerIds[timer]);
    // Clearing the slot lets the method be called again without harm and keeps a later timer that
    // reuses the id from being matched to this slot.
    timerIds[timer] = 0;
}

void Work::StartHeadCleanTimers()
{
    const APP_SETTINGS_CONFIG& config = AppSettings::Config();
    StopTimer(TIMER_CMYK_CLEAN);
    StopTimer(TIMER_WHITE_CLEAN);
    // With equal intervals one timer serves all heads and the white one is not started. At 12 and
    // 12 hours only the CMYK timer runs; at 12 and 24 both do.
    cmykCleanAllHeads = config.WHITE_AUTO_HEAD_CLEAN == config.CMYK_AUTO_HEAD_CLEAN;
    if (HoursToMs(config.CMYK_AUTO_HEAD_CLEAN) > 0)
        StartTimer(TIMER_CMYK_CLEAN, HoursToMs(config.CMYK_AUTO_HEAD_CLEAN));
    if (!cmykCleanAllHeads && HoursToMs(config.WHITE_AUTO_HEAD_CLEAN) > 0)
        StartTimer(TIMER_WHITE_CLEAN, HoursToMs(config.WHITE_AUTO_HEAD_CLEAN));
}

void Work::timerEvent(QTimerEvent* e)
{
    // An id found in no slot leaves the index at TIMER_COUNT, which the switch ignores. Qt timers
    // repeat until killed, so those meant to fire once are stopped in their case.
    int fired = 0;
    while (fired < TIMER_COUNT && timerIds[fired] != e->timerId())
        ++fired;
    switch (WorkTimer(fired)) {
    case TIMER_STANDBY:
        logger() << Logger::event(tr("Standby Timer"));
        if (GetPrinterState() == PRINTER_IDLE)
            EnterStandby();
        return;
    case TIMER_CMYK_CLEAN:
    case TIMER_WHITE_CLEAN:
        return OnHeadCleanTimer(WorkTimer(fired));
    case TIMER_IDLE:
        return OnIdleTimer();
    case TIMER_CAP_HEAD_DELAY:
        return OnCapHeadTimer();
    case TIMER_EXHAUST_FAN_DELAY:
        logger() << Logger::event(tr("Exhaust Fan Delay Expired"));
        // Stopped first, because in fan mode 1 a running delay timer counts as a reason to keep
        // the fan on.
        StopTimer(TIMER_EXHAUST_FAN_DELAY);
        return SetExhaustFanState();
    case TIMER_READ_LASER:
        return ShowLaserReading();
    case TIMER_READ_LID_STATE:
        return ShowLidReading();
    case TIMER_POWER_BUTTON:
        StopTimer(TIMER_POWER_BUTTON);
        eventSender.PostEvent(
            new PrinterControlEvent(new ControlEventInfo(CTRL_POWER_DOWN, -1, -1, -1)));
        return;
    case TIMER_TOGGLE_LCD:
        StopTimer(TIMER_TOGGLE_LCD);
        return LED::PulseLcdPowerSwitch(true);
    case TIMER_COUNT:
        return;
    }
}

void Work::OnHeadCleanTimer(WorkTimer timer)
{
    const bool white = timer == TIMER_WHITE_CLEAN;
    logger() << Logger::event((white ? tr("White ") : tr("CMYK ")) + tr("Auto Head Clean Timer"));
    if (GetPrinterState() == PRINTER_STANDBY)
        LeaveStandby();
    // Counted in any state, so an interval that expires during a print is not lost.
    ++(white ? whiteCleanCount : cmykCleanCount);
    // The flag keeps the two timers from scheduling two checks when they expire close together.
    if (GetPrinterState() == PRINTER_IDLE && !cleanOneShotTimerInProcess) {
        cleanOneShotTimerInProcess = true;
        QTimer::singleShot(Clock::Scaled(CLEAN_CHECK_AFTER_TIMER_MS), this,
                           &Work::CheckAutoHeadClean);
    }
}

void Work::OnIdleTimer()
{
    idleWasInStandby = false;
    logger() << Logger::event(tr("Idle Timer"));
    // Leaving standby sets the state to idle, which the circulation test below requires. The flag
    // remembers that the printer was woken only for this tick.
    if (GetPrinterState() == PRINTER_STANDBY) {
        LeaveStandby();
        idleWasInStandby = true;
    }
    // Once a restart is requested, the circulation and the disk check are skipped.
    if (CheckCurrentMemoryUsage()) {
        eventSender.PostEvent(
            new PrinterControlEvent(new ControlEventInfo(CTRL_RESTART_PRINTER, -1, -1, -1)));
        return;
    }
    const AUTO_CIRCULATION_t& circulation = Circulation();
    if (GetPrinterState() == PRINTER_IDLE && !bCarriageReleased && !busy.IsBusy() &&
        circulation.period > 0)
        StartAutoCirculationThread(circulation.runspeed);
    else
        SysLog(LOG_DEBUG, "AutoCirculationTimer: Printer State=%d, CarriageRelease=%d",
               int(GetPrinterState()), int(bCarriageReleased));
    if (nextDiskCheckTimeEpoch < QDateTime::currentSecsSinceEpoch())
        InternalStorageDiskCheck();
}

// While the carriage is released or another operation runs, the timer tries again a
// period later.
void Work::OnCapHeadTimer()
{
    if (bCarriageReleased || busy.IsBusy())
        return;
    logger() << Logger::event(tr("Cap Head Timer"));
    // From here the timer is no longer needed: either the platform engages, or the buzzer sounds
    // and RetryPlatformEngage takes over.
    StopTimer(TIMER_CAP_HEAD_DELAY);
    if (MStation::Instance()->PlatformEngage(true))
        return;
    if (GetPrinterState() == PRINTER_STANDBY)
        LeaveStandby();
    PWM::buzzer().blink(200, 3, 100);
    RetryPlatformEngage();
}

void Work::ShowLaserReading()
{
    // The box may already be closed when the timer fires; then the sensor is not read at all.
    MessageBox* box = readLaserMbox.Get();
    if (!box)
        return;
    int level = 0;
    box->setInformativeText(tableMotion->ReadLaserSense(&level) ? QString::number(level)
                                                                : QStringLiteral("---"));
}

void Work::ShowLidReading()
{
    MessageBox* box = readLidStateMbox.Get();
    if (!box)
        return;
    bool open = false;
    const bool read = PowerController().LidState(&open);
    box->setInformativeText(!read ? QStringLiteral("---") : open ? tr("OPEN") : tr("CLOSED"));
}

void Work::ResetStandby()
{
    StartTimer(TIMER_STANDBY, qint64(AppSettings::Config().STANDBY_TIMER_SECS) * 1000);
}

void Work::EnterStandby()
{
    idleWasInStandby = false;
    carriage->StopAmp();
    LED::PulseLcdPowerSwitch(false);
    LED::StandbySequenceStart();
    SetPrinterState(PRINTER_STANDBY);
    // Comes after the state change, so no standby timer is left running in standby, whatever the
    // rules started.
    StopTimer(TIMER_STANDBY);
}

void Work::LeaveStandby()
{
    LED::PulseLcdPowerSwitch(true);
    LED::StandbySequenceStop();
    // The standby sequence used the lamps, so those for the stick and for a ready job are lit
    // again from the current facts.
    if (usbCount > 0)
        LED::sd_usb().On();
    const JobInfo& shown = Jobs::GetJobInfo();
    if (!Jobs::CompletedCopies() && shown.InFocus() && shown.Overlayed() == 0)
        LED::ready().On();
    SetPrinterState(PRINTER_IDLE);
}

void Work::Wakeup()
{
    if (GetPrinterState() == PRINTER_STANDBY)
        LeaveStandby();
}

// A touch while idle starts the standby period anew; in standby it wakes the printer, and in other
// states it does nothing.
void Work::ActiveTouch()
{
    if (GetPrinterState() == PRINTER_IDLE)
        ResetStandby();
    else
        Wakeup();
}

bool Work::ShouldExhaustFanBeOn() const
{
    switch (AppSettings::Config().EXHAUST_FAN_MODE) {
    case 0:
        return true;
    case 1:
        // Mode 1 runs the fan during a print and until the delay after it has expired.
        return GetPrinterState() == PRINTER_PRINTING || IsTimerRunning(TIMER_EXHAUST_FAN_DELAY);
    default:
        return false;
    }
}

void Work::SetExhaustFanState()
{
    PowerController().Fan(ShouldExhaustFanBeOn());
}

void Work::TurnOffExhaustFans()
{
    PowerController().Fan(false);
}

bool Work::ShouldAuxOutputBeOn(int controller, int auxOutput)
{
    const INK_SLOT_CONTROLLER_t& board =
        AppSettings::Config().INK_SLOT_CONTROLLER[controller == 0 ? 0 : 1];
    switch (auxOutput) {
    case 0:
        return board.aux0Output;
    case 1:
        return board.aux1Output;
    case 2:
        return board.aux2Output;
    default:
        return false;
    }
}

void Work::PostLidOpenBox()
{
    eventSender.PostEvent(new PrinterControlEvent(
        new ControlEventInfo(CTRL_MENU_ACTION, ACTION_CMD_LID_OPEN, -1, -1)));
}

void Work::LidStateChange(bool open)
{
    SysLog(LOG_DEBUG, "Lid is %s", open ? "opened" : "closed");
    if (!open) {
        if (lidOpenMessageBox.IsOpen()) {
            lidOpenMessageBox.Close(1);
            logger() << Logger::info(tr("Cover Closed"));
        }
        return;
    }
    // While the box is open, further open reports are ignored, so one opening cancels a job or
    // operation only once.
    if (lidOpenMessageBox.IsOpen())
        return;
    PostLidOpenBox();
    logger() << Logger::info(tr("Cover Opened"));
    // A job is cancelled through a posted request, while a cleaning or similar operation is
    // cancelled directly. States without a case get only the box.
    switch (GetPrinterState()) {
    case PRINTER_JOB_WAIT:
    case PRINTER_PREPARING:
    case PRINTER_PRINTING:
        eventSender.PostEvent(new PrinterJobEvent(
            new PrinterJobEventInfo(JOB_REQ_CANCEL_PRINT, Jobs::GetJobInfo().GetJobPath(), 0, 0)));
        return;
    case PRINTER_STANDBY:
        return LeaveStandby();
    case PRINTER_CLEANING:
    case PRINTER_AUTO_CIRCULATING:
    case PRINTER_START_FILL: // the fill moves the carriage: it stops like a clean
    case PRINTER_EXERCISE_MOTION:
        return CancelRunningOperationForLid();
    default:
        return;
    }
}
