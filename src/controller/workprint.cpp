// Print start with its pre-print checks, the end of a print, and the boxes the checks
// share with other operations: cover, cartridges, waste tank, voltages, platform.
#include "controller/work.h"

#include "core/appsettings.h"
#include "core/logger.h"
#include "core/menuaction.h"
#include "core/qelexception.h"
#include "devices/carriage.h"
#include "devices/headconfiguration.h"
#include "devices/interlockswitch.h"
#include "devices/led.h"
#include "devices/motion.h"
#include "devices/mstation.h"
#include "devices/powercontroller.h"
#include "jobs/jobvalues.h"
#include "jobs/printfileprocessor.h"
#include "operations/cartridgemanager.h"
#include "operations/printcontrolthread.h"
#include "platform/clock.h"
#include "platform/syslog.h"
#include "platform/sysroot.h"
#include "widgets/inprogress.h"
#include "widgets/messagebox.h"
#include "widgets/timedmessagebox.h"
#include "widgets/timerbox.h"

#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <cstdlib>

namespace {

// Takes a print from the operator's request to the work after it ends. StartPrintThread runs its
// checks in order, and each refusal after the printer enters the preparing state puts it back to
// idle. The thread is held locally until the last check passes, then moved into printThread and
// started; its finished signal leads to PrintDone, which reads the result, starts the delay timers
// and updates the counters. The boxes for cover, cartridges, waste tank, voltages and platform
// each turn the operator's answer into a bool that says whether to go on.
const char* const NOZZLE_PATTERN = "/nozzle/pattern.tovarn";
// Half a millimetre, in inches: a carriage farther from home is secured first.
constexpr double CARRIAGE_HOME_TOLERANCE = 0.01968503937007874;
// Bounds the call counter in UpdateCartridgeStates, which therefore runs from 0 to 21599999 and
// cannot overflow an int.
constexpr int CHECK_CARTRIDGES_WRAP = 21600000;
constexpr int POWER_CHECKS = 3;
constexpr int POWER_CHECK_WAIT_MS = 1000;
// Applies only when the cartridge box is opened with autoClose; otherwise the Ignore button gets
// 0.
constexpr int CARTRIDGE_BOX_TIMEOUT_S = 10;
constexpr int WASTE_TANK_BOX_S = 10;

} // namespace

// The pattern constant begins with a slash, so the application directory is joined as it stands:
// "/opt/app" would give "/opt/app/nozzle/pattern.tovarn".
QString Work::NozzlePatternPath()
{
    return SysRoot::AppDir() + NOZZLE_PATTERN;
}

// Work keeps ownership. The pointer is null before the first print and stops being valid when the
// next StartPrintThread resets printThread.
QThread* Work::PrintThread() const
{
    return printThread.get();
}

// Without a thread the answer is false, so callers need no check of their own.
bool Work::PrintLayerWaiting() const
{
    return printThread && printThread->GetLayerWaitInProgress();
}

void Work::EndPrintLayerWait()
{
    if (printThread)
        printThread->SetLayerWaitInProgress(false);
}

void Work::CancelPrintThread()
{
    if (printThread)
        printThread->CancelPrint();
}

// A finished thread is kept until the next start, so after a print this still tells what the last
// one was.
bool Work::PrintingNozzlePattern() const
{
    return printThread && printThread->wasNozzlePatternPrint();
}

// Returns true only once the thread is running. On false no print has begun, and the step that
// refused has already dealt with the printer state, so the caller has nothing to undo.
bool Work::StartPrintThread(bool nozzlePattern)
{
    // Every print request is honoured only in the idle state: the last print has ended.
    printThread.reset();
    // Drops a cancel left over from before this request, which PrintCancelHonoured would otherwise
    // take as meant for the new print.
    ClearPrintCancel();
    // Nothing has changed state yet, so an open lid can return directly without PrintNotStarted.
    if (CheckOpenCover())
        return false;
    SecureCarriageAwayFromHome();
    if (!WaitForEntireJob())
        return false;

    // Refreshes the cartridge states so that the readiness check below judges current ones.
    UpdateCartridgeStates();
    SetPrinterState(PRINTER_PREPARING);
    if (!nozzlePattern)
        jobs.PreparingPrinting();
    const std::shared_ptr<PrintfileProcessor> jobReader = jobs.GetFileProcessor();
    logger() << Logger::info(tr("Start Print") + " " +
                             (jobReader ? jobReader->GetFileName() : QString()));
    // The nozzle pattern does not come from the job list, so it skips this check and the one on
    // the job's values.
    if (!nozzlePattern && !jobs.ShownJobWhole())
        return PrintNotStarted(nozzlePattern, false);

    if (!CartridgesCheckDialog(false)) {
        CartridgeManager::Self()->LogCartridgeStates();
        return PrintNotStarted(nozzlePattern, false);
    }
    // The boxes run their own event loops, so a cancel can arrive while one is up; the pending
    // flag is looked at again after each of them.
    if (PrintCancelHonoured(nozzlePattern))
        return false;
    if (!WasteTankFullMsg())
        return PrintNotStarted(nozzlePattern, false);
    if (PrintCancelHonoured(nozzlePattern))
        return false;

    if (!nozzlePattern && !JobValuesAccepted(jobReader))
        return PrintNotStarted(nozzlePattern, false);
    // Held in a local pointer until the checks are over: an early return destroys a thread that
    // never ran, and printThread stays empty. On null, CreatePrintThread has already set the
    // printer back to idle.
    std::unique_ptr<PrintControlThread> thread = CreatePrintThread(nozzlePattern, jobReader);
    if (!thread)
        return false;
    // Both helpers call PrintNotStarted themselves, hence the plain return.
    if (!VoltagesAccepted(nozzlePattern) || PrintCancelHonoured(nozzlePattern))
        return false;
    // The lid may have opened while the boxes were up: the print never runs with it open.
    if (CheckOpenCover())
        return PrintNotStarted(nozzlePattern, true);

    printThread = std::move(thread);
    LogPrintheadTemps();
    // Connected before start(), so that even a print that ends at once reaches PrintDone.
    connect(printThread.get(), &QThread::finished, this, &Work::PrintDone, Qt::UniqueConnection);
    SetPrinterState(PRINTER_PRINTING);
    // Stops the fan delay that PrintDone may have started for the previous print, so it cannot run
    // out during this one.
    StopTimer(TIMER_EXHAUST_FAN_DELAY);
    SetExhaustFanState();
    LogVoltages();
    printThread->start();
    LED::ready().Off();
    return true;
}

// The carriage is re-homed first when it is half a millimetre or more from home.
void Work::SecureCarriageAwayFromHome()
{
    const int position = carriage->GetEncoderPos();
    const int home = carriage->GetHomePos();
    SysLog(LOG_INFO, "currentEncoderPos=%d, homePos=%d", position, home);
    // The tolerance is in encoder counts. At 7200 counts per inch it would be about 141.7, so a
    // carriage 141 counts away stays put and one 142 away is secured, on either side of home.
    const double tolerance = AppSettings::Config().ENCODER_COUNT_PER_INCH * CARRIAGE_HOME_TOLERANCE;
    if (std::abs(position - home) >= tolerance)
        MenuActionEvent(SECURE_CARRIAGE, -1, -1, 0.0);
}

// With "wait for the entire job" set, a job still being received is printed only once it
// has arrived. False when the operator cancelled or the transfer failed.
bool Work::WaitForEntireJob()
{
    // The wait applies only if the job to print is the very one being saved and the setting asks
    // for it; in all other cases the start goes on at once.
    const std::shared_ptr<PrintfileProcessor> reader = jobs.GetFileProcessor();
    if (!reader || !jobs.JobSaveInProgress() || reader->GetFileName() != jobs.GetJobSaveName() ||
        !AppSettings::Config().JOB_TRANSFER_WAITFORSAVE)
        return true;
    SetPrinterState(PRINTER_JOB_WAIT);
    jobs.JobWaitPrinting();
    logger() << Logger::info(tr("Print Job Delayed"));
    // The box may be deleted while exec() runs its event loop. The QPointer then turns null, which
    // is counted as a cancel below.
    QPointer<MessageBox> box = getInfoMessageBox();
    box->setText(tr("Print Job Delayed"));
    box->setInformativeText(tr("Waiting for entire job to be transferred."));
    QPushButton* cancel = box->addButton(QMessageBox::Cancel);
    PrintJobDelayedBox().Hold(box);
    box->exec(0);
    const bool cancelled = !box || box->clickedButton() == cancel;
    PrintJobDelayedBox().Close(0);
    // A box that closed without Cancel is not enough: the save must have succeeded and no cancel
    // may be pending from elsewhere. Otherwise the start ends here, back in idle.
    if (!cancelled && jobs.JobSaveSuccess() && !IsPrintCancelPending())
        return true;
    ClearPrintCancel();
    logger() << Logger::event(tr("Print Canceled"));
    SetPrinterState(PRINTER_IDLE);
    jobs.StoppedPrinting();
    return false;
}

// A job whose offsets or copies lie outside what the machine prints is refused, naming
// the value.
bool Work::JobValuesAccepted(const std::shared_ptr<PrintfileProcessor>& jobReader)
{
    if (!jobReader)
        return true;
    // Holds a value only when something lies outside the range; that value supplies both the
    // refusal text and its detail.
    const auto outside =
        JobValues::OutsideRange(*jobReader->GetUserSettings(), AppSettings::Config());
    if (!outside)
        return true;
    ShowJobError(JobRefusalText(*outside), outside->detail);
    return false;
}

// A cancel that came while a box of the start was up ends the start.
bool Work::PrintCancelHonoured(bool nozzlePattern)
{
    if (!IsPrintCancelPending())
        return false;
    // The flag is consumed here, so one cancel ends one start. True tells the caller that the
    // state is already restored.
    ClearPrintCancel();
    logger() << Logger::event(tr("Print Canceled"));
    PrintNotStarted(nozzlePattern, false);
    return true;
}

// Common way out for a start that fails after the preparing state was set. It always returns
// false, so callers can return its result directly. The jobs are told only for a job print,
// matching the PreparingPrinting call they had.
bool Work::PrintNotStarted(bool nozzlePattern, bool logCancel)
{
    if (logCancel)
        logger() << Logger::event(tr("Print Canceled"));
    SetPrinterState(PRINTER_IDLE);
    if (!nozzlePattern)
        jobs.StoppedPrinting();
    return false;
}

// Builds the thread without starting it. A job print reads from the reader passed in, a pattern
// print from the processor kept in nozzlePatternProcessor. Null means the start has failed and the
// printer is idle again.
std::unique_ptr<PrintControlThread>
Work::CreatePrintThread(bool nozzlePattern, const std::shared_ptr<PrintfileProcessor>& jobReader)
{
    // These are borrowed pointers; the devices must outlive the thread.
    const PrintMachine machine{carriage.get(), carriageMotion.get(), tableMotion.get(),
                               MStation::Instance(), CartridgeManager::Self()};
    if (!nozzlePattern) {
        if (!jobReader) {
            logger() << Logger::event(tr("Print Canceled"));
            PrintNotStarted(false, false);
            return nullptr;
        }
        std::unique_ptr<PrintControlThread> thread(
            new PrintControlThread(machine, jobReader, mainwindow, false));
        // Only a job's thread is tied to the jobs, so printing the nozzle pattern leaves their
        // state alone.
        connect(thread.get(), &QThread::started, &jobs, &Jobs::StartedPrinting,
                Qt::UniqueConnection);
        connect(thread.get(), &QThread::finished, &jobs, &Jobs::StoppedPrinting,
                Qt::UniqueConnection);
        return thread;
    }
    // Once opened, the pattern is kept for later checks. A failed open leaves the pointer null, so
    // the next request tries the file again.
    if (!nozzlePatternProcessor && !OpenNozzlePattern())
        return nullptr;
    return std::unique_ptr<PrintControlThread>(
        new PrintControlThread(machine, nozzlePatternProcessor, mainwindow, true));
}

// A missing file and one whose loading throws both end in the same box and the idle state; the
// exception text goes to the system log only.
bool Work::OpenNozzlePattern()
{
    const QString path = NozzlePatternPath();
    try {
        if (QFile::exists(path)) {
            nozzlePatternProcessor = std::make_shared<PrintfileProcessor>(path, false);
            return true;
        }
    } catch (const QELException& error) {
        SysLog(LOG_ERR, "nozzle check pattern: %s", error.what());
    }
    logger() << Logger::event(tr("Nozzle check error"));
    MessageBox::critical(FindParent(), tr("Nozzle check error"),
                         tr("Nozzle check file does not exist") + ":\n" + path.toHtmlEscaped());
    SetPrinterState(PRINTER_IDLE);
    return false;
}

// Retry checks again, Ignore goes on as if the voltages were good, Cancel ends the start.
bool Work::VoltagesAccepted(bool nozzlePattern)
{
    QString message;
    // The first flag allows an amplifier cycle and, after it, a recalibration, so each Retry
    // repeats the whole recovery sequence.
    while (!CheckVoltageLevels(message, true, false)) {
        const QMessageBox::StandardButton answer = MessageBox::warning(
            FindParent(), tr("Voltage Error"), message,
            QMessageBox::Retry | QMessageBox::Cancel | QMessageBox::Ignore, QMessageBox::Retry);
        if (answer == QMessageBox::Ignore)
            return true;
        // Anything but Retry, including a box closed without a choice, counts as Cancel.
        if (answer != QMessageBox::Retry)
            return PrintNotStarted(nozzlePattern, true);
        // CheckVoltageLevels appends to the text, so old failures would otherwise show again.
        message.clear();
    }
    return true;
}

// Without an interlock switch the lid counts as closed. The box is put up only when none is open,
// so repeated checks do not stack boxes.
bool Work::CheckOpenCover()
{
    if (!interlockSwitch)
        return false;
    const bool open = interlockSwitch->LidOpen();
    if (open && !lidOpenMessageBox.IsOpen())
        PostLidOpenBox();
    return open;
}

// Asks until the cartridges are ready or the operator decides. Ignore returns true and Cancel
// false. With autoClose, the box running out of time also counts as Ignore.
bool Work::CartridgesCheckDialog(bool autoClose)
{
    if (AppSettings::Config().SKIP_CARTRIDGE_CHECK_WARNING)
        return true;
    for (;;) {
        if (CartridgeManager::Self()->IsCartridgesReady())
            return true;
        logger() << Logger::event(tr("Not all ink cartridges in ready state!"));
        PWM::buzzer().blink(200, 3, 100);
        TimedMessageBox box(FindParent());
        box.setWindowTitle(tr("Please Check Ink Cartridge(s)"));
        box.setInformativeText(tr("One or more ink carts are not in a ready state. Please address "
                                  "issue(s) and then press Retry or choose another option."));
        box.setIcon(QMessageBox::Critical);
        QPushButton* retry = box.addButton(QMessageBox::Retry);
        box.addButton(QMessageBox::Cancel);
        QPushButton* ignore = box.addButton(tr("Ignore"), QMessageBox::ApplyRole,
                                            autoClose ? CARTRIDGE_BOX_TIMEOUT_S : 0);
        box.setDefaultButton(retry);
        box.exec(0);
        if (box.clickedButton() == retry) {
            // Reads the cartridges again before the loop tests them, or Retry would judge the old
            // states.
            UpdateCartridgeStates();
            continue;
        }
        return box.clickedButton() == ignore || (autoClose && box.timedOut());
    }
}

// Checks cartridges only while idle or preparing, and calls SafeMode in the cartridge safe mode;
// other states, printing among them, touch nothing. The counter advances in every state, and
// CheckCartridges gets true only when it has wrapped to 0.
void Work::UpdateCartridgeStates()
{
    checkCartridgesCount = (checkCartridgesCount + 1) % CHECK_CARTRIDGES_WRAP;
    CartridgeManager* cartridges = CartridgeManager::Self();
    switch (GetPrinterState()) {
    case PRINTER_IDLE:
    case PRINTER_PREPARING:
        cartridges->CheckCartridges(checkCartridgesCount == 0);
        eventSender.PostEvent(new InkLabelEvent(cartridges->GetInkStates()));
        return;
    case PRINTER_CARTSAFEMODE:
        return cartridges->SafeMode();
    default:
        return;
    }
}

// A failed reading counts as not full: the print goes on.
bool Work::WasteTankFullMsg()
{
    const int tank = MStation::Instance()->GetWasteTankState();
    if (tank < 0)
        SysLog(LOG_ERR, "waste tank state unreadable; taken as not full");
    // Zero means full; a positive reading, like a failed one, lets the caller go on.
    if (tank != 0)
        return true;
    logger() << Logger::event(tr("Waste Tank Full"));
    PWM::buzzer().blink(80, 2, 40);
    TimerBox box(FindParent(), tr("Attention"),
                 tr("The waste tank is full. Please Empty.") + "<br>" +
                     tr("Do you want to continue anyway (%1 seconds)?"),
                 WASTE_TANK_BOX_S, false, true);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    box.exec(0);
    // Only Yes continues despite the full tank. WipeNozzles relies on this answer too.
    return box.clickedButton() == box.button(QMessageBox::Yes);
}

// Checks supply voltages and then head voltages, as configured, and appends failures to errStr.
// Bad heads lead to recovery by recursion: with (true, false) the amplifier is cycled and the
// check repeated as (false, true), then a calibration is started and the check repeated as (false,
// false), whose failure is final. That makes at most three head checks. Bad supply voltages alone
// trigger no recovery.
bool Work::CheckVoltageLevels(QString& errStr, bool cycleAmp, bool recalibrate)
{
    const APP_SETTINGS_CONFIG& config = AppSettings::Config();
    bool result = true;
    if (config.PREPRINT_VOLTAGE_CHECK)
        result = PowerLevelsGood(errStr);
    const bool colour = config.PREPRINT_HEAD_CHECK_COLOR;
    const bool white = config.PREPRINT_HEAD_CHECK_WHITE;
    if (!colour && !white)
        return result;
    const HeadConfiguration::CheckVoltageType type = colour && white ? HeadConfiguration::CHECK_ALL
                                                     : colour ? HeadConfiguration::CHECK_COLOR_ONLY
                                                              : HeadConfiguration::CHECK_WHITE_ONLY;
    QString failing;
    // Good heads do not hide a bad supply: the result of the power check is returned.
    if (headConfig->CheckVoltages(failing, type))
        return result;
    const QString title = tr("Head voltages out of tolerance");
    if (!errStr.isEmpty())
        errStr += "\n";
    errStr += title + "\n" + failing;
    logger() << Logger::event(title + ": " + failing);
    SysLog(LOG_DEBUG, "%s %s", qPrintable(title), qPrintable(failing));
    if (cycleAmp) {
        CycleAmp();
        // The repeated check covers the supply voltages again as well, so the text starts afresh
        // and nothing is listed twice.
        errStr.clear();
        return CheckVoltageLevels(errStr, false, true);
    }
    if (recalibrate) {
        StartCalibrateThread(true);
        errStr.clear();
        return CheckVoltageLevels(errStr, false, false);
    }
    return false;
}

// The power board's supply voltages, checked up to three times.
bool Work::PowerLevelsGood(QString& errStr)
{
    QString failing;
    for (int check = 0; check < POWER_CHECKS; ++check) {
        // Keeps only the latest reading's failures, so the message describes the third check and
        // not all three together.
        failing.clear();
        if (PowerController().CheckPowerLevels(failing))
            return true;
        InProgress::ShowWait(FindParent(), POWER_CHECK_WAIT_MS);
    }
    const QString title = tr("Power voltages out of tolerance");
    errStr += title + "\n" + failing;
    logger() << Logger::event(title + ": " + failing);
    SysLog(LOG_DEBUG, "%s:\n%s", qPrintable(title), qPrintable(failing));
    return false;
}

// Runs when the print thread has finished, whether the print was completed or stopped. printThread
// must still be held here, because the result is read from it.
void Work::PrintDone()
{
    const APP_SETTINGS_CONFIG& config = AppSettings::Config();
    LogVoltages();
    // Seconds become milliseconds in 64 bits, so a long delay cannot overflow an int: 300 gives
    // 300000.
    StartTimer(TIMER_CAP_HEAD_DELAY, qint64(config.CAP_PRINT_HEADS_DELAY_IN_SECONDS) * 1000);
    SetPrinterState(PRINTER_IDLE);
    bCarriageReleased = false;
    StopTimer(TIMER_EXHAUST_FAN_DELAY);
    // A delay of 0 starts no timer. The fan state is set afterwards, once the timer is settled
    // either way.
    if (config.EXHAUST_FAN_OFF_DELAY != 0)
        StartTimer(TIMER_EXHAUST_FAN_DELAY, qint64(config.EXHAUST_FAN_OFF_DELAY) * 1000);
    SetExhaustFanState();

    const bool stopped = printThread->PrintStoppedByUser();
    const bool pattern = printThread->wasNozzlePatternPrint();
    // Only a job that ran to its end raises the print counters; stopped prints and nozzle patterns
    // do not.
    if (!stopped) {
        logger() << Logger::info(tr("Print Done"));
        CartridgeManager::Self()->LogCartridgeStates();
        if (!pattern) {
            storage.incPrintCount();
            APP_SETTINGS_CONFIG& counters = AppSettings::Config();
            ++counters.PROJECT_PRINTCOUNT;
            ++counters.LIFETIME_PRINTCOUNT;
            RefreshMenus();
        }
    }
    if (!pattern)
        jobs.OneCopyPrinted(stopped);
    // A print stopped by the lid: back in idle the operator learns why.
    if (stopped)
        CheckOpenCover();
    // Must come after the idle state is set, since UpdateCartridgeStates does no check while
    // printing.
    UpdateCartridgeStates();
    if (CheckCurrentMemoryUsage())
        eventSender.PostEvent(
            new PrinterControlEvent(new ControlEventInfo(CTRL_RESTART_PRINTER, -1, -1, -1)));
}

// Returns true for Retry. On false, ignored tells Ignore apart from Cancel or Diagnose. Kind 1 is
// a failed lowering; any other kind is a failed engage, whose text depends on whether the carriage
// is home.
bool Work::PlatformErrorDialog(int kind, bool& ignored, int cancelTimeout)
{
    ignored = false;
    TimedMessageBox box(FindParent());
    box.setWindowTitle(tr("**************************\n") + tr("Platform Error") +
                       tr("\n**************************"));
    QString body;
    if (kind == 1)
        body = tr("Maintenance Station did not lower.");
    else if (carriage->IsCarriageAtHome())
        body = tr("Maintenance Station did not engage.");
    else
        body = tr("Carriage is not home.");
    box.setInformativeText(body);
    box.setIcon(QMessageBox::Critical);
    QPushButton* retry = box.addButton(QMessageBox::Retry);
    // Until initialisation is done, Diagnose takes the place of Cancel, and cancelTimeout has no
    // effect.
    if (initDone)
        box.addButton(QMessageBox::Cancel, cancelTimeout);
    else
        box.addButton(tr("Diagnose"), QMessageBox::AcceptRole);
    QPushButton* ignore = box.addButton(tr("Ignore"), QMessageBox::ApplyRole);
    box.setDefaultButton(retry);
    box.exec(0);
    if (box.clickedButton() == retry)
        return true;
    ignored = box.clickedButton() == ignore;
    return false;
}

// Repeats the move until it works or the operator gives up. If the first try succeeds, ignored
// keeps the value the caller gave it, as only the dialog writes it.
bool Work::PlatformHome(bool& ignored)
{
    while (!MStation::Instance()->PlatformHome())
        if (!PlatformErrorDialog(1, ignored, 0))
            return false;
    return true;
}

bool Work::PlatformEngage(bool& ignored)
{
    while (!MStation::Instance()->PlatformEngage(true))
        if (!PlatformErrorDialog(2, ignored, 0))
            return false;
    return true;
}
