// Dispatch of the controller's events: information texts, printer control requests and
// job requests, the PRINT key and the colour-layer wait.
#include "controller/broadcastvalues.h"
#include "controller/datetime.h"
#include "controller/work.h"
#include "core/appsettings.h"
#include "core/logger.h"
#include "core/media.h"
#include "devices/buttons.h"
#include "devices/led.h"
#include "devices/motion.h"
#include "devices/mstation.h"
#include "operations/printcontrolthread.h"
#include "operations/rehomethread.h"
#include "platform/clock.h"
#include "platform/commandrunner.h"
#include "platform/syslog.h"
#include "platform/sysroot.h"
#include "screens/optionswidget.h"
#include "widgets/largecounttimerbox.h"
#include "widgets/messagebox.h"
#include "widgets/timerbox.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QPushButton>
#include <memory>
#include <sys/time.h>

namespace {

// An event of the controller's range that asks for nothing.
constexpr int EVENT_NOTHING = 1001;
// Failure signal of EncoderFail and PlatformFail. They pass it to blink() as on-time, count,
// off-time, so the count sits between the two durations.
constexpr int BEEPS = 3;
constexpr int BEEP_ON_MS = 200;
constexpr int BEEP_OFF_MS = 100;
constexpr int UPDATE_COUNTDOWN_S = 10;

// Marks a request as being handled for the life of the scope, so that the same request
// arriving from inside its own box is recognised.
class Handling
{
public:
    // Sets the flag without looking at it. The caller has to test the flag first: a second
    // Handling on the same flag would clear it at its own end, while the outer request is still
    // running.
    explicit Handling(bool& flag) : flag(flag) { flag = true; }
    ~Handling() { flag = false; }
    // A copy would clear the flag when it is destroyed, before the original's scope has ended.
    Handling(const Handling&) = delete;
    Handling& operator=(const Handling&) = delete;

private:
    bool& flag;
};

// Takes the payload out of a printer control or job event, so it is freed whatever way
// the handler is left.
template <typename Info> std::unique_ptr<Info> TakePayload(QEvent* e)
{
    // An event with the expected number but another class gives null here, and the callers then
    // skip the request.
    auto* event = dynamic_cast<ActionEvent<Info*>*>(e);
    if (!event)
        return nullptr;
    std::unique_ptr<Info> payload(event->value);
    // The unique_ptr is now the only owner. Taking the payload from the same event again would
    // give null.
    event->value = nullptr;
    return payload;
}

// The PRINT key's clock: monotonic, in the milliseconds the timing is written in.
qint64 KeyClockMs()
{
    // Dividing by the scale turns real time into the unit of PrintKey's constants: at a scale of
    // 0.5, 100 ms of real time count as 200. The division is done in double and cut to whole
    // milliseconds at the end.
    return qint64(double(QDeadlineTimer::current().deadline()) / Clock::Scale());
}

void LogInfo(const QString& text)
{
    logger() << Logger::info(text);
}

} // namespace

// Central switch for the controller's events. Many handlers open a modal box, whose exec() runs a
// nested event loop, so this method can be entered again before the first call has returned.
// Handlers that must not overlap with themselves guard against that with a member flag and
// Handling.
void Work::ActionEvent(QEvent* e)
{
    // The log text is built while the event is still whole; TakePayload further down empties it.
    const QString line = Logger::event_string(e);
    if (!line.isEmpty())
        logger() << line;
    switch (int(e->type())) {
    case EVENT_NOTHING:
        break;
    case EVENT_INFO:
        // A refusal arrives as values and becomes a sentence only here. An InfoEvent brings its
        // text ready made, and with jobError set that text serves both as the reason in the box
        // and as the detail in the log.
        if (auto* refused = dynamic_cast<JobRefusedEvent*>(e))
            ShowJobError(JobRefusalText(refused->refusal), refused->refusal.detail);
        else if (auto* info = dynamic_cast<InfoEvent*>(e))
            info->jobError ? ShowJobError(info->value, info->value) : ShowInformation(info->value);
        break;
    case EVENT_PRINTER_CONTROL:
        // The payload lives in this variable until the handler returns, so references into it stay
        // valid while a box is open.
        if (const auto info = TakePayload<ControlEventInfo>(e))
            HandleControlRequest(*info);
        break;
    case EVENT_PRINTER_JOB:
        if (const auto info = TakePayload<PrinterJobEventInfo>(e))
            HandleJobRequest(*info);
        break;
    default:
        LogInfo(QStringLiteral("Got unknown event: %1").arg(int(e->type())));
        break;
    }
}

// The text may carry paths and names from outside: it is shown as plain text.
void Work::ShowInformation(const QString& text)
{
    Wakeup();
    MessageBox box(FindParent(__LINE__));
    box.setText(tr("Information Message"));
    box.setInformativeText(text.toHtmlEscaped());
    box.exec(0);
}

// Words a refusal for the operator. Each arg() fills the lowest-numbered marker still left, so the
// calls must follow the numbering: with value 12 and a range of 0 to 10, the Range text reads "12
// is outside 0 to 10" after the field name.
QString Work::JobRefusalText(const JobValues::Refusal& refusal)
{
    using Kind = JobValues::Refusal::Kind;
    const QString field = OptionsWidget::FieldName(refusal.field);
    switch (refusal.kind) {
    case Kind::Range:
        return tr("%1 %2 is outside %3 to %4")
            .arg(field)
            .arg(refusal.value)
            .arg(refusal.range.low)
            .arg(refusal.range.high);
    case Kind::Travel:
        return tr("%1: the print would reach %2 inches, outside the travel of %3 to %4 inches")
            .arg(field)
            .arg(refusal.value)
            .arg(refusal.range.low)
            .arg(refusal.range.high);
    case Kind::Resolution:
        return tr("The job's resolution of %1 dpi cannot be printed").arg(refusal.value);
    // Shares the sentence after the switch, which also catches a kind that matches no case.
    case Kind::Swath:
        break;
    }
    return tr("A swath of the job is damaged");
}

// The box says why in the operator's words; the log keeps the print's own detail.
void Work::ShowJobError(const QString& reason, const QString& detail)
{
    Wakeup();
    // Logged before the box opens, because critical() blocks until the operator answers. The
    // detail goes to the log unescaped; only the text for the box is escaped.
    logger() << Logger::event(tr("Job error") + ": " + detail);
    MessageBox::critical(FindParent(__LINE__), tr("Job error"),
                         tr("The job cannot be printed: %1").arg(reason.toHtmlEscaped()));
}

// The text is passed on as it is, so callers escape whatever came from outside, as SetSerialNumber
// does. The call returns once the box is closed.
void Work::ShowInfoBox(const QString& title, const QString& text)
{
    MessageBox::information(FindParent(__LINE__), title, text, QMessageBox::Ok);
}

// Routes a control request to its handler. What ctrl_param1 to ctrl_param3 and ctrl_data mean
// depends on ctrl_req. Several requests are honoured only in PRINTER_IDLE; in other states they
// are dropped or, for power down and restart, answered with Wakeup().
void Work::HandleControlRequest(const ControlEventInfo& info)
{
    switch (info.ctrl_req) {
    case CTRL_MENU_ACTION:
        if (GetPrinterState() == PRINTER_IDLE)
            MenuActionEvent(info.ctrl_param1, info.ctrl_param2, info.ctrl_param3, info.ctrl_number);
        return;
    case CTRL_PRINT_PROGRESS:
        // The nozzle pattern is not a job from the store, so its progress is kept from the jobs.
        if (!PrintingNozzlePattern())
            jobs.PrintProgress(info.ctrl_param1);
        return;
    case CTRL_COLOR_LAYER_WAIT:
        return ColorLayerWait();
    case CTRL_POWER_DOWN:
        if (GetPrinterState() == PRINTER_IDLE)
            return PowerDownNow(true);
        return Wakeup();
    case CTRL_TABLE_MOTOR_OFF:
        return TableMotorOff();
    case CTRL_SET_SYSTEM_CLOCK:
        return SetSystemClock(info.ctrl_data);
    case CTRL_SET_LIFETIME_PRINT:
        return SetLifetimePrintCount(info.ctrl_data);
    case CTRL_CLEAR_PROJECT_PRINT:
        return ClearProjectPrintCount();
    case CTRL_NOZZLE_CHECK:
        if (GetPrinterState() == PRINTER_IDLE)
            NozzleCheck();
        return;
    case CTRL_ENCODER_FAIL:
        return EncoderFail();
    case CTRL_PLATFORM_FAIL:
        return PlatformFail(info.ctrl_param1, info.ctrl_param2);
    case CTRL_BUTTON_PRESS:
        // ctrl_param1 names the key and ctrl_param2 says whether it was pressed or released. Other
        // keys are ignored here.
        if (info.ctrl_param1 == Buttons::PRINT_KEY)
            PrintKeyChange(info.ctrl_param2);
        return;
    case CTRL_UPDATE:
        return OfferUpdate();
    case CTRL_EJECT_USB:
        return EjectUsb(info.ctrl_param1);
    case CTRL_SET_SERIAL_NUMBER:
    case CTRL_SET_PRODUCT_CODE:
        // Both requests share one handler, which uses the request code to decide which part of the
        // number to replace.
        return SetSerialNumber(info.ctrl_req, info.ctrl_data);
    case CTRL_RESTART_PRINTER:
        if (GetPrinterState() == PRINTER_IDLE)
            return RestartPrinter();
        return Wakeup();
    default:
        LogInfo(QStringLiteral("Unknown control event: %1").arg(info.ctrl_req));
        return;
    }
}

void Work::HandleJobRequest(const PrinterJobEventInfo& info)
{
    const QString& path = info.job_path;
    switch (info.job_req) {
    case JOB_REQ_SELECT:
        return jobs.JobSelect(path);
    case JOB_REQ_NEXT:
        return jobs.JobNext();
    case JOB_REQ_PREVIOUS:
        return jobs.JobPrev();
    case JOB_REQ_START:
        Wakeup();
        return jobs.JobStart(path);
    case JOB_REQ_CANCELED:
        // Comes before JobCanceled because it compares the path with the shown job, which the jobs
        // may change while handling the cancellation.
        JobTransferComplete(path);
        return jobs.JobCanceled(path);
    case JOB_REQ_SAVED:
        JobTransferComplete(path);
        return jobs.JobSaved(path);
    case JOB_REQ_REMOVE:
        return jobs.JobRemove(path);
    case JOB_REQ_REMOVED:
        return jobs.JobRemoved(path);
    case JOB_REQ_PRINT:
        // Otherwise the request is dropped without a message. PrintKeyReleased hands the same two
        // facts to PrintKey, so a change to this condition concerns both ways of starting a print.
        if (GetPrinterState() == PRINTER_IDLE && !Jobs::CompletedCopies())
            StartShownJobPrint();
        return;
    case JOB_REQ_PAUSE_PRINT:
        return;
    case JOB_REQ_CANCEL_PRINT:
        return CancelPrint();
    case JOB_REQ_DELETE:
        // The job of a print stays until the print has ended.
        if (jobs.PrintUses(path)) {
            LogInfo(QStringLiteral("Job not deleted while printing: %1").arg(path));
            return;
        }
        return jobs.JobDelete(path, false);
    case JOB_REQ_UNSELECT_ALL:
        return jobs.JobUnselectAll();
    case JOB_REQ_PREVIEW_READY:
        return jobs.JobPreviewImageReady(path);
    default:
        LogInfo(QStringLiteral("Unknown job event: %1").arg(info.job_req));
        return;
    }
}

// The shown job becomes the newest in the store's time order and is printed with the
// offsets of the screen.
void Work::StartShownJobPrint()
{
    // Has to precede StartPrintThread, so that the print gets the offsets now on the screen.
    jobs.UpdateUserSettings();
    const QByteArray path = QFile::encodeName(Jobs::GetJobInfo().GetJobPath());
    // A null time argument sets the access and modification times to now. A failure costs only the
    // job's place in the time order, so it is logged and the print still starts.
    if (!path.isEmpty() && ::utimes(path.constData(), nullptr) != 0)
        SysLog(LOG_WARNING, "cannot touch the job file %s", path.constData());
    StartPrintThread(false);
}

// Feeds both edges of the PRINT key, with their times, to printKey. That object only decides; the
// timers, the advanced menu and the printing are handled here.
void Work::PrintKeyChange(int action)
{
    if (action == Buttons::BUTTON_PRESSED) {
        // Stopped before it is started again, so a second press without a release in between
        // measures its hold from the beginning. A release before HOLD_MS stops the timer before it
        // can fire.
        StopTimer(TIMER_POWER_BUTTON);
        printKey.Pressed(KeyClockMs());
        StartTimer(TIMER_POWER_BUTTON, PrintKey::HOLD_MS);
        return;
    }
    if (action != Buttons::BUTTON_RELEASED)
        return;
    StopTimer(TIMER_POWER_BUTTON);
    const PrintKey::Release release =
        printKey.Released(KeyClockMs(), AppSettings::Config().ADVANCED_MENU_PRESSES);
    // The fields of the release are independent of each other. Should both start and stop be set,
    // the timer ends up stopped, because the stop comes second.
    if (release.startLcdToggle)
        StartTimer(TIMER_TOGGLE_LCD, PrintKey::LCD_TOGGLE_MS);
    if (release.stopLcdToggle)
        StopTimer(TIMER_TOGGLE_LCD);
    if (release.toggleAdvanced) {
        advancedModeEnable = !advancedModeEnable;
        eventSender.PostEvent(new AdvancedMenuEvent(advancedModeEnable));
    }
    // Runs after every release, including one that has just toggled the advanced menu.
    PrintKeyReleased();
}

// Collects the printer's state and the shown job's flags and lets AfterRelease choose one effect,
// so the rules for the key stay in PrintKey.
void Work::PrintKeyReleased()
{
    const JobInfo& shown = Jobs::GetJobInfo();
    switch (
        PrintKey::AfterRelease({GetPrinterState(), PrintLayerWaiting(), !Jobs::CompletedCopies(),
                                shown.InFocus(), shown.Overlayed()})) {
    case PrintKey::Effect::Wake:
        return Wakeup();
    case PrintKey::Effect::StartColorLayer:
        // Accepts the box that ColorLayerWait has open; the waiting print is released there and
        // not here.
        emit colorLayerStart();
        return;
    case PrintKey::Effect::Print:
        return StartShownJobPrint();
    case PrintKey::Effect::Nothing:
        return;
    }
}

// Holds a print between two layers until the operator decides. A negative delay waits without
// limit, zero or more shows a countdown. A start ends the layer wait, and any other way out of the
// box cancels the print.
void Work::ColorLayerWait()
{
    if (colorLayerWaitOpen) {
        LogInfo(QStringLiteral("Color layer wait already open: request ignored"));
        return;
    }
    Handling handling(colorLayerWaitOpen);
    const int delay = AppSettings::Config().DELAY_TIME_BETWEEN_LAYER_PRINT;
    bool start = false;
    if (delay < 0) {
        MessageBox box(FindParent(__LINE__));
        box.setText(tr("Color Layer Wait"));
        box.setInformativeText(tr("Press Print to print color layer."));
        box.setIcon(QMessageBox::Information);
        QPushButton* print = box.addButton(tr("Print"), QMessageBox::AcceptRole);
        box.addButton(QMessageBox::Cancel);
        connect(this, &Work::colorLayerStart, &box, &QDialog::accept);
        CloseWhenPrintEnds(box);
        const int result = box.exec(0);
        // The PRINT key closes the box through accept(), which leaves no clicked button and a
        // result of 1. When the print thread ends, reject() leaves no button and 0, so start stays
        // false and CancelPrint finds the thread finished.
        start = box.clickedButton() == print || (!box.clickedButton() && result == 1);
    } else {
        LargeCountTimerBox box(FindParent(__LINE__), tr("Color Layer Wait"),
                               tr("Click OK to start now or Cancel to cancel print."), delay, false,
                               true);
        jobs.ColorLayerWaitPrinting(true);
        connect(this, &Work::colorLayerStart, &box, &QDialog::accept);
        CloseWhenPrintEnds(box);
        start = box.exec() == 1 || box.clickedButton() == QMessageBox::Ok;
    }
    // CancelPrint ends the layer wait itself if the print thread is still running.
    if (!start)
        return CancelPrint();
    EndPrintLayerWait();
    jobs.ColorLayerWaitPrinting(false);
}

// A print that ended by itself (its machine went away) has no layer left to wait for.
void Work::CloseWhenPrintEnds(QDialog& box)
{
    // Without a print thread there is nothing to watch. The connection goes away with the box, so
    // a thread that finishes later does not reach a destroyed object.
    if (QThread* thread = PrintThread())
        connect(thread, &QThread::finished, &box, &QDialog::reject);
}

void Work::TableMotorOff()
{
    LogInfo(tr("Print Job Cancelled"));
    MessageBox::warning(FindParent(__LINE__), tr("Print Job Cancelled"),
                        tr("Obstruction Detected!") + "\n" +
                            tr("Please clear obstruction and then press Print."));
}

void Work::SetSystemClock(const QByteArray& data)
{
    const auto clock = BroadcastValues::ClockOf(data);
    if (!clock) {
        SysLog(LOG_WARNING, "clock broadcast refused: not a plausible date");
        return;
    }
    // The casts rely on ClockOf having refused fields out of range: a value of 300 would wrap to
    // 44.
    DateTime::SetDateTime(clock->year, uchar(clock->month), uchar(clock->day), uchar(clock->hour),
                          uchar(clock->minute), uchar(clock->second));
    ShowInfoBox(tr("Set System Clock"),
                DateTime::DateText(clock->year, clock->month, clock->day, clock->hour,
                                   clock->minute, clock->second));
}

void Work::SetLifetimePrintCount(const QByteArray& data)
{
    const auto count = BroadcastValues::LifetimeCountOf(data);
    if (!count) {
        SysLog(LOG_WARNING, "lifetime print count broadcast refused: %d bytes", data.size());
        return;
    }
    // The count is kept twice, in the settings in memory and in the storage. Both are set
    // together, or the value would differ after a restart.
    AppSettings::Config().LIFETIME_PRINTCOUNT = *count;
    storage.setLifePrintCount(*count);
    // Requested before the box, which holds this method until it is closed.
    RefreshMenus();
    ShowInfoBox(tr("Set Lifetime Print Count"), QString::number(*count));
}

void Work::ClearProjectPrintCount()
{
    AppSettings::Config().PROJECT_PRINTCOUNT = 0;
    storage.clrPrintCount();
    RefreshMenus();
}

// Product code and serial number share one stored string, with the product code in its first
// PRODUCT_CODE_CHARS characters. Each request builds a new string from the current one, and the
// result replaces the value in the settings and in the storage.
void Work::SetSerialNumber(int request, const QByteArray& data)
{
    const auto text = BroadcastValues::TextOf(data);
    if (!text) {
        SysLog(LOG_WARNING, "serial number broadcast refused: not printable text");
        return;
    }
    const QString current = AppSettings::Config().SERIAL_NUMBER;
    const bool product = request == CTRL_SET_PRODUCT_CODE;
    const QString serial = product ? BroadcastValues::WithProductCode(current, *text)
                                   : BroadcastValues::WithSerial(current, *text);
    AppSettings::Config().SERIAL_NUMBER = serial;
    storage.setSerialNumber(serial);
    if (product)
        ShowInfoBox(tr("Set Product Code"),
                    serial.left(BroadcastValues::PRODUCT_CODE_CHARS).toHtmlEscaped());
    else
        ShowInfoBox(tr("Set Serial Number"), serial.toHtmlEscaped());
}

// Prints the nozzle pattern behind a box that closes itself when the print thread ends. If the
// print cannot be started, no box appears.
void Work::NozzleCheck()
{
    if (!StartPrintThread(true))
        return;
    QThread* thread = PrintThread();
    MessageBox box(FindParent(__LINE__));
    box.setText(tr("Nozzle Check"));
    box.setInformativeText(tr("Printing in progress."));
    box.setStandardButtons(QMessageBox::Cancel);
    if (thread) {
        // Connected before isFinished() is asked. In the other order, a thread ending between the
        // two steps would go unnoticed and the box would stay open.
        connect(thread, &QThread::finished, &box, &QDialog::accept);
        if (thread->isFinished())
            return;
    }
    box.exec(0);
    // No clicked button means the thread's end closed the box. The thread is looked up again
    // because it may have gone while the box was open.
    if (box.clickedButton() && PrintThread())
        CancelPrintThread();
}

void Work::EncoderFail()
{
    if (encoderFailOpen) {
        LogInfo(QStringLiteral("Encoder failure already handled: request ignored"));
        return;
    }
    Handling handling(encoderFailOpen);
    PWM::buzzer().blink(BEEP_ON_MS, BEEPS, BEEP_OFF_MS);
    // Closing the box in another way than Retry, with Escape for instance, brings it up again,
    // since the carriage must not be re-homed before the operator has confirmed. The open flag
    // stays set through the re-homing too, so repeated failures are ignored until it is over.
    while (MessageBox::critical(FindParent(__LINE__), tr("Encoder Failure"),
                                tr("Check encoder strip is in place."),
                                QMessageBox::Retry) != QMessageBox::Retry) {
    }
    RehomeCarriage(tr("Rehoming Carriage"));
}

// The carriage counts as released until a re-homing succeeds.
void Work::RehomeCarriage(const QString& title)
{
    MessageBox box(FindParent(__LINE__));
    box.setText(title);
    box.setInformativeText(tr("The printer is doing homing routine.") + "\n\n" +
                           tr("Please wait for it to complete."));
    // There is no button to press, since the box is meant to last as long as the homing.
    box.setStandardButtons(QMessageBox::NoButton);
    RehomeThread rehome(carriage.get(), carriageMotion.get(), mainwindow);
    // Connected before start(), so that even a very short run closes the box.
    connect(&rehome, &QThread::finished, &box, &QDialog::accept);
    rehome.start();
    box.exec(0);
    // The box may close before the thread has ended. Destroying a running QThread aborts the
    // program, and the outcome read below is final only after the wait.
    rehome.wait();
    bCarriageReleased = !rehome.isRehomed();
}

// Asks the operator how to go on after a platform failure. Every path beyond the duplicate check
// ends in exactly one Retry call on the station; keep that when adding a branch.
void Work::PlatformFail(int kind, int cancelTimeout)
{
    if (platformFailOpen) {
        LogInfo(QStringLiteral("Platform failure already handled: request ignored"));
        return;
    }
    Handling handling(platformFailOpen);
    ClearInProgress();
    PWM::buzzer().blink(BEEP_ON_MS, BEEPS, BEEP_OFF_MS);
    MStation* station = MStation::Instance();
    bool ignored = false;
    if (PlatformErrorDialog(kind, ignored, cancelTimeout))
        return station->RetryPlatformNow();
    if (ignored)
        return station->RetryPlatformIgnore();
    // Once initialisation is done, the sensors are not diagnosed and the station quits at once.
    // During initialisation the diagnosis decides: powered off means quit, other findings fall
    // through to ignore.
    if (initDone || DiagnosePlatformSensors() == PLATFORM_DIAGNOSIS_POWERED_OFF)
        return station->RetryPlatformQuit();
    station->RetryPlatformIgnore();
}

void Work::OfferUpdate()
{
    // The seconds marker in the text is left unfilled here, for the box to count down in.
    TimerBox box(FindParent(__LINE__), tr("Update"),
                 "<p align='center'>" + tr("Updating in %1 seconds") + "</p>", UPDATE_COUNTDOWN_S,
                 false, true);
    const int result = box.exec(0);
    if (result != 1 && box.clickedButton() != box.button(QMessageBox::Ok))
        return;
    // Set before the update begins, so that requests allowed only in PRINTER_IDLE are turned away
    // from here on.
    SetPrinterState(PRINTER_UPDATEAPP);
    UpdateNow();
}

void Work::EjectUsb(int device)
{
    QString path;
    if (device == USB_DEVICE_FRONT)
        path = Media::FrontStick();
    else if (device == USB_DEVICE_BACK)
        path = QString::fromLatin1(Media::BACK_STICK);
    if (!path.isEmpty()) {
        // The shown job must not stay selected when its file is about to disappear with the stick.
        if (SysRoot::IsInside(Jobs::GetJobInfo().GetJobPath(), SysRoot::Path(path)))
            jobs.JobUnselectAll();
        // Flushes pending writes before the unmount is attempted.
        RunSync();
        UnmountUsbDevice(path);
    }
    ShowInfoBox(tr("Eject USB"), tr("It is safe to remove the media now."));
}

// Cancels a print at whatever stage it has reached. While it still waits for its job or prepares,
// the pending flag is set and the delay box is closed with 0, where a finished transfer closes it
// with 1. The method then goes on: without a running thread the jobs are told that printing
// stopped, otherwise the thread is cancelled.
void Work::CancelPrint()
{
    const PRINTER_STATE state = GetPrinterState();
    if (state == PRINTER_JOB_WAIT || state == PRINTER_PREPARING) {
        printCancelPending = true;
        printJobDelayedBox.Close(0);
    }
    QThread* thread = PrintThread();
    if (!thread || thread->isFinished())
        return jobs.StoppedPrinting();
    EndPrintLayerWait();
    CancelPrintThread();
    jobs.CanceledPrinting();
}

// Only the end of the transfer a print start waits for closes its box: another job's end
// says nothing of the shown job.
void Work::JobTransferComplete(const QString& path)
{
    if (printJobDelayedBox.IsOpen() && jobs.ShownJobIs(path))
        printJobDelayedBox.Close(1);
}

void Work::RefreshMenus()
{
    eventSender.PostEvent(new RefreshMenusEvent(0));
}

// The argument is ignored, so the menus are refreshed whichever value it brings.
void Work::SarventeRegistered(bool)
{
    RefreshMenus();
}

// Picks the parent for a new box: the active modal widget if its class name ends in "dialog" in
// any case, otherwise the main window. QDialog matches, QMessageBox does not, so a box opened over
// another box belongs to the main window. The site is the caller's line and serves only the log.
QWidget* Work::FindParent(int site) const
{
    QWidget* parent = mainwindow;
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && QString::fromLatin1(modal->metaObject()->className())
                     .endsWith(QLatin1String("dialog"), Qt::CaseInsensitive))
        parent = modal;
    SysLog(LOG_INFO, "line %d FindCorretParent() class %s\n", site,
           parent ? parent->metaObject()->className() : "none");
    return parent;
}

// The box is created on the heap and belongs to its parent, which deletes it at the latest when it
// is destroyed itself.
MessageBox* Work::getInfoMessageBox()
{
    auto* box = new MessageBox(FindParent(__LINE__));
    box->setIcon(QMessageBox::Information);
    return box;
}

// Acts on the infoMessageBox member, which getInfoMessageBox does not set.
void Work::putInfoMessageBox()
{
    infoMessageBox.Close(0);
}
