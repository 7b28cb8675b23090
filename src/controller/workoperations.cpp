/*
 * Runs the printer's longer routines (head cleaning, ink line filling, circulation, calibration
 * and amplifier cycling) and keeps the printer state in step with them. A clean or fill sets its
 * state, starts a worker thread and blocks in a countdown box until the thread has ended or been
 * cancelled, then returns to idle. Circulation instead queues one reusable task on the global
 * pool, returns at once and finishes in a completion slot. An opened lid finds the running routine
 * through the printer state and the thread pointers, so both must be set and cleared in the order
 * used here.
 */
#include "controller/work.h"

#include "core/appsettings.h"
#include "core/logger.h"
#include "core/menuaction.h"
#include "devices/carriage.h"
#include "devices/motion.h"
#include "devices/mstation.h"
#include "jobs/helper.h"
#include "operations/autocirculationthread.h"
#include "operations/calibrationthread.h"
#include "operations/cleanthread.h"
#include "operations/fillinkthread.h"
#include "platform/clock.h"
#include "platform/syslog.h"
#include "widgets/largecounttimerbox.h"
#include "widgets/messagebox.h"
#include "widgets/timerbox.h"

#include <QAbstractButton>
#include <QThreadPool>
#include <QTimer>
#include <cmath>

namespace {

// The platform error box's kind for a platform that did not go up.
constexpr int PLATFORM_NOT_ENGAGED = 2;

// Half a millimetre in inches: the carriage is secured first when it is further from home.
constexpr double CARRIAGE_HOME_TOLERANCE_IN = 0.01968503937007874;
constexpr int CLEAN_FAILED_BOX_SECONDS = 10;
constexpr int AMP_OFF_MS = 3000;
constexpr int AMP_ON_MS = 1000;
constexpr int QUIT_BOX_POLL_MS = 100;

// The inks a routine works on, as the scripts and titles name them.
enum class InkGroup
{
    All,
    White,
    Colour
};

// Sorts an ink list by two marker names. An empty list, or one with both Cyan and White1, gives
// All; Cyan without White1 gives Colour; a list without Cyan gives White, whatever else it holds.
InkGroup GroupOf(const QList<QString>& heads)
{
    if (heads.isEmpty())
        return InkGroup::All;
    if (!heads.contains(QStringLiteral("Cyan")))
        return InkGroup::White;
    return heads.contains(QStringLiteral("White1")) ? InkGroup::All : InkGroup::Colour;
}

QString GroupWord(InkGroup group)
{
    switch (group) {
    case InkGroup::White:
        return QStringLiteral("WW");
    case InkGroup::Colour:
        return QStringLiteral("CMYK");
    default:
        return QStringLiteral("CMYKWW");
    }
}

const INK_USAGE_t& InkUsage(int entry)
{
    return AppSettings::Config().INK_USAGE[entry == 0 ? 0 : 1];
}

// Switches the head amplifier off and on again.
class CycleAmpThread : public QThread
{
public:
    explicit CycleAmpThread(Carriage* carriage) : car(carriage) {}

protected:
    void run() override
    {
        car->StopAmp();
        Clock::SleepMs(AMP_OFF_MS);
        car->StartAmp();
        Clock::SleepMs(AMP_ON_MS);
    }

private:
    Carriage* car;
};

} // namespace

// Joins a prefix and the group word into a script name: a scheduled clean with an empty list gives
// auto_cleanCMYKWW, a manual one of White1 and White2 gives cleanWW. GroupWord feeds the fill
// names too, so changing it renames both sets.
QString Work::CleanScript(const QList<QString>& heads, bool scheduled)
{
    return (scheduled ? QStringLiteral("auto_clean") : QStringLiteral("clean")) +
           GroupWord(GroupOf(heads));
}

QString Work::CleanTitle(const QList<QString>& heads)
{
    switch (GroupOf(heads)) {
    case InkGroup::White:
        return tr("Cleaning WW");
    case InkGroup::Colour:
        return tr("Cleaning CMYK");
    default:
        return tr("Cleaning CMYKWW");
    }
}

QString Work::FillScript(const QList<QString>& heads)
{
    const bool shortFill = AppSettings::Config().PRINTLINES_DURATION == FILLPRINT_SHORT;
    return QStringLiteral("fill") + GroupWord(GroupOf(heads)) +
           (shortFill ? QStringLiteral("short") : QStringLiteral("long"));
}

QString Work::FillTitle(const QList<QString>& heads)
{
    return tr("Fill Ink Lines") + ' ' + GroupWord(GroupOf(heads));
}

void Work::StartCleanThread(const QList<QString>& heads, PUMP_SPEED speed, bool autoClose,
                            bool scheduled)
{
    // The refusals come before the printer state or the pumps are touched, so the early returns
    // need not restore them. cleanThread stays set during the whole run, and the countdown box
    // processes events, so a second request can arrive here and is turned away.
    if (CheckOpenCover())
        return;
    if (cleanThread) {
        SysLog(LOG_ERR, "Clean already in progress!");
        return;
    }
    UpdateCartridgeStates();
    if (!CartridgesCheckDialog(autoClose))
        return;
    const int encoder = carriage->GetEncoderPos();
    const int home = carriage->GetHomePos();
    SysLog(LOG_INFO, "currentEncoderPos=%d, homePos=%d", encoder, home);
    // Half a millimetre times the counts per inch gives the limit in encoder counts, on either
    // side of home. At 600 counts per inch it is about 11.8, so 11 counts away passes and 12
    // secures the carriage first.
    if (std::abs(encoder - home) >=
        CARRIAGE_HOME_TOLERANCE_IN * AppSettings::Config().ENCODER_COUNT_PER_INCH)
        MenuActionEvent(SECURE_CARRIAGE, -1, -1, 0);

    SetPrinterState(PRINTER_CLEANING);
    SetInkPumpSpeeds(0);
    SetInkPumpSpeeds(1);
    const QString title = CleanTitle(heads);
    const INK_USAGE_t& usage = InkUsage(MStation::Instance()->GetUnit());
    // The local pointer owns the thread and cleanThread merely refers to it.
    // RunRoutineWithCountdown returns after the thread has finished, so it can be destroyed at the
    // end of this function; a QThread must not be destroyed while running.
    const auto thread =
        std::make_unique<CleanThread>(carriage.get(), carriageMotion.get(), heads, speed,
                                      scheduled ? usage.autoCleanWW : usage.cleanWW,
                                      scheduled ? usage.autoCleanCMYK : usage.cleanCMYK);
    cleanThread = thread.get();
    cleanThread->SetScript(CleanScript(heads, scheduled));
    logger() << Logger::info(tr("Perfom") + (scheduled ? " Auto " : " ") + title);
    const RoutineEnd end =
        RunRoutineWithCountdown(*cleanThread, mainwindow, title,
                                tr("The printer is doing cleaning procedure.") + "\n\n" +
                                    tr("Please wait for it to complete."));
    if (end == RoutineEnd::Failed || end == RoutineEnd::StoppedByLid)
        ShowCleanFailure(title, autoClose, end == RoutineEnd::StoppedByLid);
    cleanThread = nullptr;
    EndRoutine();
}

void Work::ShowCleanFailure(const QString& title, bool autoClose, bool byLid)
{
    // The self-closing box keeps an unattended scheduled clean from holding the printer in the
    // cleaning state: it is given 10 seconds, while a manual clean waits for OK.
    if (autoClose) {
        TimerBox failed(mainwindow, title,
                        byLid ? tr("Cleaning stopped: the cover was opened. (%1 seconds)")
                              : tr("Cleaning Failed. (%1 seconds)"),
                        CLEAN_FAILED_BOX_SECONDS, false, true);
        failed.setDefaultButton(QMessageBox::Ok);
        failed.exec();
        return;
    }
    MessageBox::warning(mainwindow, title,
                        byLid ? tr("Cleaning stopped: the cover was opened.")
                              : tr("Cleaning Failed."),
                        QMessageBox::Ok);
}

// Back in idle, a lid still open is told as after a print it stopped.
void Work::EndRoutine()
{
    SetPrinterState(PRINTER_IDLE);
    if (routineStoppedByLid)
        CheckOpenCover();
    UpdateCartridgeStates();
}

// The fill checks the cover too: it moves the carriage and fires the heads.
void Work::StartFillPrintThread(const QList<QString>& heads, PUMP_SPEED speed)
{
    if (fillInkThread) {
        SysLog(LOG_ERR, "Start Fill already in progress!");
        return;
    }
    if (CheckOpenCover())
        return;
    UpdateCartridgeStates();
    SetPrinterState(PRINTER_START_FILL);
    SetInkPumpSpeeds(0);
    SetInkPumpSpeeds(1);
    const bool shortFill = AppSettings::Config().PRINTLINES_DURATION == FILLPRINT_SHORT;
    const INK_USAGE_t& usage = InkUsage(0);
    const auto thread =
        std::make_unique<FillInkThread>(carriage.get(), carriageMotion.get(), heads, speed,
                                        shortFill ? usage.fillWWShort : usage.fillWWLong,
                                        shortFill ? usage.fillCMYKShort : usage.fillCMYKLong);
    fillInkThread = thread.get();
    fillInkThread->SetScript(FillScript(heads));
    const QString title = FillTitle(heads);
    const RoutineEnd end = RunRoutineWithCountdown(*fillInkThread, FindParent(), title,
                                                   tr("Fill Print Lines in progress."));
    if (end == RoutineEnd::Failed)
        MessageBox::critical(FindParent(), title, tr("Failed."), QMessageBox::Ok);
    else if (end == RoutineEnd::StoppedByLid)
        MessageBox::warning(FindParent(), title, tr("Stopped: the cover was opened."),
                            QMessageBox::Ok);
    fillInkThread = nullptr;
    EndRoutine();
}

// The operator's Cancel is no failure: the caller reports only a routine that failed.
Work::RoutineEnd Work::RunRoutineWithCountdown(SequenceCommands& routine, QWidget* parent,
                                               const QString& title, const QString& text)
{
    // Cleared before the thread starts, or a lid stop from an earlier routine would be reported
    // for this one. The signals are connected before start() as well, so none is lost; finished
    // comes from the worker thread and is therefore queued until the box runs its event loop.
    routineStoppedByLid = false;
    LargeCountTimerBox box(parent, title, text, -1, true, false);
    connect(&routine, &SequenceCommands::countdownUpdate, &box,
            &LargeCountTimerBox::UpdateCountdown);
    connect(&routine, &SequenceCommands::pauseCountdown, &box, &LargeCountTimerBox::PauseCountdown);
    connect(&routine, &QThread::finished, &box, &QDialog::accept);
    routine.start();
    box.exec();
    // The box ends through Cancel or through the finished signal. Without Cancel the thread is
    // joined and its result counts: 0 is Done even if the lid opened at the last moment, and a
    // nonzero result is split by the lid flag.
    if (box.clickedButton() != QMessageBox::Cancel) {
        routine.wait();
        if (routine.Result() == 0)
            return RoutineEnd::Done;
        return routineStoppedByLid ? RoutineEnd::StoppedByLid : RoutineEnd::Failed;
    }
    QuitThreadInProgress(routine, parent, title, [&routine] { routine.cancel(); });
    return RoutineEnd::Cancelled;
}

// Cancels a thread and keeps a box without buttons up until it has stopped. On return the thread
// is finished, so the caller may destroy it. The cancel function should request the stop and
// return, since the box appears after it.
void Work::QuitThreadInProgress(QThread& thread, QWidget* parent, const QString& title,
                                const std::function<void()>& cancel)
{
    MessageBox quitting(parent);
    quitting.setWindowTitle(title);
    quitting.setInformativeText(tr("Quit in progress."));
    quitting.setStandardButtons(QMessageBox::NoButton);
    // The thread may end at any moment, even before the box runs: poll besides.
    connect(&thread, &QThread::finished, &quitting, &QDialog::accept);
    QTimer poll;
    connect(&poll, &QTimer::timeout, &quitting, [&thread, &quitting] {
        if (thread.isFinished())
            quitting.accept();
    });
    cancel();
    // A thread already finished needs no box. Otherwise the poll closes it within about 100 ms of
    // the thread's end, even if the finished signal was handled before exec() began.
    if (!thread.isFinished()) {
        poll.start(QUIT_BOX_POLL_MS);
        quitting.exec();
    }
    thread.wait();
}

void Work::CheckAutoHeadClean()
{
    cleanOneShotTimerInProcess = false;
    if (GetPrinterState() != PRINTER_IDLE || bCarriageReleased)
        return;
    if (busy.IsBusy()) {
        // Another operation keeps the printer idle: look again once it may be over.
        SysLog(LOG_DEBUG, "Automatic head clean waits for another operation");
        cleanOneShotTimerInProcess = true;
        QTimer::singleShot(Clock::Scaled(CLEAN_CHECK_AFTER_TIMER_MS), this,
                           &Work::CheckAutoHeadClean);
        return;
    }
    // One call merges both kinds into a single clean and takes one off each count used. With
    // cmykCleanCount 2, whiteCleanCount 1 and cmykCleanAllHeads false, the list holds the four
    // colours and both whites, and the counts end at 1 and 0.
    QList<QString> heads;
    if (cmykCleanCount > 0) {
        heads << "Cyan"
              << "Magenta"
              << "Yellow"
              << "Black";
        if (cmykCleanAllHeads)
            heads << "White1"
                  << "White2";
        --cmykCleanCount;
    }
    if (whiteCleanCount > 0) {
        heads << "White1"
              << "White2";
        --whiteCleanCount;
    }
    if (!heads.isEmpty())
        StartCleanThread(heads, AppSettings::Config().CIRCULATE_SPEEDS.schedule, true, true);
}

void Work::StartAutoCirculationThread(int speed)
{
    // Claims the circulation in one atomic step: 0 becomes 1 and the start goes on, while 1 means
    // another run holds it. A run that got the claim must give it back, here when cover or
    // cartridges refuse, otherwise in AutoCirculationThreadDone.
    int expected = 0;
    if (!autoCirculationInProcess.compare_exchange_strong(expected, 1, std::memory_order_acquire)) {
        SysLog(LOG_ERR, "Auto circulation already in progress!");
        return RefuseAutoCirculation();
    }
    if (CheckOpenCover() || !CartridgesCheckDialog(true)) {
        autoCirculationInProcess.store(0, std::memory_order_release);
        return RefuseAutoCirculation();
    }
    SetPrinterState(PRINTER_AUTO_CIRCULATING);
    if (!autoCirculationThread)
        CreateAutoCirculation(PUMP_SPEED(speed));
    // Texts and the Cancel button are set at each start, because the box is reused and an earlier
    // cancel leaves it with the quitting text and no button.
    autoCirculationMbox->setWindowTitle(tr("Auto Circulation"));
    autoCirculationMbox->setInformativeText(MStation::Instance()->GetWasteTankState() == 0
                                                ? "\n\n" + tr("Waste Tank is FULL.Please empty it.")
                                                : tr("The printer is doing auto circulation.") +
                                                      "\n\n" +
                                                      tr("Please wait for it to complete."));
    autoCirculationMbox->setStandardButtons(QMessageBox::Cancel);
    autoCirculationThread->StartOn(*QThreadPool::globalInstance());
    autoCirculationMbox->show();
    SysLog(LOG_DEBUG, "Auto Circulation Dialog show() called\n");
    eventSender.PostEvent(new ButtonEnableEvent(false));
}

// The task keeps the speed of its first run; its box lives with the main window.
void Work::CreateAutoCirculation(PUMP_SPEED speed)
{
    autoCirculationThread.reset(
        new AutoCirculationThread(carriage.get(), carriageMotion.get(), {}, speed));
    autoCirculationThread->SetScript(AutoCirculationThread::SCRIPT);
    // Connected here, where the task is made, and not at each start: repeated connections would
    // run the slot several times per circulation.
    connect(autoCirculationThread.get(), &AutoCirculationThread::TaskDone, this,
            &Work::AutoCirculationThreadDone);
    QWidget* window = mainwindow->parentWidget() ? mainwindow->parentWidget() : mainwindow;
    autoCirculationMbox = new MessageBox(window);
    autoCirculationMbox->setModal(false);
    autoCirculationMbox->setIcon(QMessageBox::Information);
    connect(autoCirculationMbox, &QMessageBox::buttonClicked, this,
            &Work::AutoCirculationMessageboxButtonClicked);
}

// A circulation the idle timer started out of standby goes back to standby.
void Work::RefuseAutoCirculation()
{
    if (idleWasInStandby)
        EnterStandby();
}

void Work::AutoCirculationThreadDone()
{
    SysLog(LOG_DEBUG, "AutoCirculationThreadDone called\n");
    autoCirculationMbox->done(0);
    ++autoCirculationCount;
    // Only the circulation's own state goes back: a state set meanwhile stays.
    if (GetPrinterState() == PRINTER_AUTO_CIRCULATING) {
        SetPrinterState(PRINTER_IDLE);
        eventSender.PostEvent(new ButtonEnableEvent(true));
        if (idleWasInStandby)
            EnterStandby();
    }
    // Released last, so a new circulation can't be claimed while this one is still settling the
    // state and the standby.
    autoCirculationInProcess.store(0, std::memory_order_release);
}

void Work::AutoCirculationMessageboxButtonClicked(QAbstractButton* button)
{
    SysLog(LOG_DEBUG, "AutoCirculationMessageboxButtonClicked (%s) called\n",
           button ? qPrintable(button->text()) : "");
    // The click hides the box; it is shown again with the quitting text, and
    // AutoCirculationThreadDone closes it once the task has stopped.
    autoCirculationMbox->setInformativeText(tr("Quit in progress."));
    autoCirculationMbox->setStandardButtons(QMessageBox::NoButton);
    autoCirculationThread->cancel();
    autoCirculationMbox->show();
}

void Work::CirculationTaskDeleter::operator()(AutoCirculationThread* task) const
{
    task->StopAndWait(*QThreadPool::globalInstance());
    delete task;
}

void Work::SetCirculateState(const QString& color, bool on, PUMP_SPEED runSpeed)
{
    if (GetPrinterState() != PRINTER_IDLE)
        return;
    bool ignored = false;
    if (on) {
        if (circulateColors.contains(color))
            return;
        PrinterHelper::SetInkValves(true);
        if (!PlatformHome(ignored) && !ignored)
            return;
        circulateColors.append(color);
        PrinterHelper::SetInkPump(color, runSpeed, CLOCKWISE);
        return;
    }
    if (!circulateColors.removeOne(color))
        return;
    PrinterHelper::SetInkPump(color, OFF, CLOCKWISE);
    // Valves and platform serve the inks together, so they go back when the last one stops. With
    // Cyan and Black on, stopping Cyan ends its pump alone; stopping Black also closes the valves
    // and engages the platform.
    if (!circulateColors.isEmpty())
        return;
    PrinterHelper::SetInkValves(false);
    PlatformEngage(ignored);
}

void Work::StartCalibrateThread(bool recal)
{
    const WorkBusy::Scope working(busy);
    CalibrationThread* thread = NewCalibrationThread();
    // WorkerThreadDone also sets the printer idle; a recalibration goes through
    // BackgroundThreadDone, which leaves the state as it is.
    connect(thread, &QThread::finished, this,
            recal ? &Work::BackgroundThreadDone : &Work::WorkerThreadDone, Qt::UniqueConnection);
    thread->start();
    logger() << Logger::info(tr("Calibratiing head voltages"));
    SysLog(LOG_DEBUG, "Calibrating head voltages...");
    ShowThreadBox(tr("Calibration"), tr("The printer is calibrating head drive voltages.") +
                                         "\n\n" + tr("Please wait for it to complete."));
}

void Work::CycleAmp()
{
    const WorkBusy::Scope working(busy);
    auto* thread = new CycleAmpThread(carriage.get());
    connect(thread, &QThread::finished, this, &Work::BackgroundThreadDone, Qt::UniqueConnection);
    thread->start();
    logger() << Logger::info(tr("Cycling amp power..."));
    SysLog(LOG_DEBUG, "Cycling amp power...");
    ShowThreadBox(tr("Cycle Amp"), tr("The printer is power cycling the Amp.") + "\n\n" +
                                       tr("Please wait for it to complete."));
}

// The information box a worker thread's completion slot closes.
void Work::ShowThreadBox(const QString& title, const QString& text)
{
    auto* box = new MessageBox(FindParent());
    box->setWindowTitle(title);
    box->setInformativeText(text);
    box->setStandardButtons(QMessageBox::NoButton);
    infoMessageBox.Hold(box);
    // The box can be closed, replaced or deleted while exec() runs. The guarded pointer turns null
    // on deletion, and the comparison keeps this call from closing a newer box in the slot.
    const QPointer<MessageBox> running(box);
    box->exec();
    if (running && infoMessageBox.Get() == running.data())
        infoMessageBox.Close(1);
}

void Work::WorkerThreadDone()
{
    BackgroundThreadDone();
    SetPrinterState(PRINTER_IDLE);
}

void Work::BackgroundThreadDone()
{
    // sender() is the finished thread, also when WorkerThreadDone calls this directly, since that
    // call is still inside the same signal. deleteLater postpones the delete until the event loop
    // is back in control.
    if (QObject* thread = sender())
        thread->deleteLater();
    infoMessageBox.Close(1);
}

// The pointer tests cover the time after the state is set and before the routine object exists.
// Circulation is cancelled without the lid flag, as it does not go through
// RunRoutineWithCountdown. States not listed are left alone.
void Work::CancelRunningOperationForLid()
{
    switch (GetPrinterState()) {
    case PRINTER_CLEANING:
        if (cleanThread)
            StopRoutineForLid(*cleanThread);
        return;
    case PRINTER_START_FILL:
        if (fillInkThread)
            StopRoutineForLid(*fillInkThread);
        return;
    case PRINTER_AUTO_CIRCULATING:
        if (autoCirculationThread)
            autoCirculationThread->cancel();
        return;
    case PRINTER_EXERCISE_MOTION:
        return PauseExercise();
    default:
        return;
    }
}

void Work::StopRoutineForLid(SequenceCommands& routine)
{
    routineStoppedByLid = true;
    routine.cancel();
}

// Timer-driven work waits while the box is up.
void Work::RetryPlatformEngage()
{
    const WorkBusy::Scope asking(busy);
    bool ignored = false;
    // Each round asks first and tries second. The loop ends when the platform engages or when the
    // dialog returns false.
    while (PlatformErrorDialog(PLATFORM_NOT_ENGAGED, ignored, 0)) {
        if (MStation::Instance()->PlatformEngage(true))
            return;
    }
}
