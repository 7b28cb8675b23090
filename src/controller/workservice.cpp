// Service routines the menus start: motion exercise, table height search, head wipe and
// the platform verify dialog.
#include "controller/platformlimits.h"
#include "controller/work.h"
#include "core/appsettings.h"
#include "core/menuaction.h"
#include "devices/motion.h"
#include "operations/autotableheightthread.h"
#include "operations/exercisemotionthread.h"
#include "operations/wipenozzlethread.h"
#include "platform/syslog.h"
#include "screens/platformverifydialog.h"
#include "widgets/messagebox.h"

#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace {

// Runs the service routines behind a box that keeps the event loop alive while a thread does the
// work. ServiceActions ties menu codes to the routines. Table height search and head wipe share
// RunThreadBox, which starts the thread, closes the box when it ends and passes on a Cancel;
// motion exercise handles up to two threads itself and waits with WaitForEnds. The threads belong
// to the routine that made them, so each routine waits for their end before it returns.
constexpr int END_POLL_MS = 100;

using Request = Work::MenuActionRequest;

// Waits in a local event loop, boxes and timers still running, until every thread given
// has ended.
void WaitForEnds(const QList<QThread*>& threads)
{
    // Null entries count as ended, so callers can pass a thread they never created.
    const auto running = [&threads] {
        return std::any_of(threads.begin(), threads.end(),
                           [](QThread* thread) { return thread && !thread->isFinished(); });
    };
    QEventLoop loop;
    QTimer poll;
    // The poll also wakes the loop. A thread that finishes before its signal is connected, or
    // between the test and exec(), is noticed at the next tick of 100 ms instead of leaving the
    // loop waiting forever.
    QObject::connect(&poll, &QTimer::timeout, &loop, &QEventLoop::quit);
    for (QThread* thread : threads) {
        if (thread)
            QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    }
    poll.start(END_POLL_MS);
    while (running())
        loop.exec();
    for (QThread* thread : threads) {
        if (thread)
            thread->wait();
    }
}

// Codes without a text of their own give an empty string, and the box then shows only "Failed."
QString TableHeightFailure(AUTO_TABLE_HEIGHT_ERROR error)
{
    switch (error) {
    case ERROR_COMMUNICATION:
        return Work::tr("communication failure.");
    case ERROR_LASER_MISALIGNED:
        return Work::tr("Major obstruction detected or Obstruction Laser is misaligned. Please "
                        "clear obstruction or realign laser before retrying.");
    case ERROR_STOP_BY_USER:
        return Work::tr("stopped by user.");
    default:
        return QString();
    }
}

} // namespace

// Only the table height entry uses its request, taking info1 as the table type.
QVector<Work::MenuActionEntry> Work::ServiceActions()
{
    return {
        {MS_CHECK_LIMIT_STATE, [](Work& w, const Request&) { w.PlatformVerify(); }},
        {EXERCISE_TABLE, [](Work& w, const Request&) { w.ExerciseMotion(true, false); }},
        {EXERCISE_CARRIAGE, [](Work& w, const Request&) { w.ExerciseMotion(false, true); }},
        {EXERCISE_BOTH, [](Work& w, const Request&) { w.ExerciseMotion(true, true); }},
        {TABLE_AUTO_HEIGHT, [](Work& w, const Request& r) { w.AutoTableHeight(r.info1); }},
        {WIPE_NOZZLES, [](Work& w, const Request&) { w.WipeNozzles(); }},
    };
}

// Blocks until the box is closed, then stops whichever threads were started. The local unique_ptrs
// own them.
void Work::ExerciseMotion(bool table, bool withCarriage)
{
    if (CheckOpenCover())
        return;
    SetPrinterState(PRINTER_EXERCISE_MOTION);
    const APP_SETTINGS_CONFIG& config = AppSettings::Config();
    std::unique_ptr<ExerciseMotionThread> tableThread;
    std::unique_ptr<ExerciseMotionThread> carriageThread;
    if (table) {
        tableThread.reset(new ExerciseMotionThread(
            config.EXERCISE_TABLE_STEPS, config.EXERCISE_DELAY, tableMotion.get(), mainwindow));
        tableThread->start();
    }
    if (withCarriage) {
        carriageThread.reset(new ExerciseMotionThread(config.EXERCISE_CARRIAGE_STEPS,
                                                      config.EXERCISE_DELAY, carriageMotion.get(),
                                                      mainwindow));
        carriageThread->start();
    }
    // Lends the threads to PauseExercise, which can be called while the box runs its event loop.
    exTableThread = tableThread.get();
    exCarrThread = carriageThread.get();
    MessageBox box(FindParent());
    box.setWindowTitle(tr("Motion in progress"));
    box.setInformativeText(tr("The printer is exercising motion, press Cancel to stop it."));
    box.setStandardButtons(QMessageBox::Cancel);
    box.setIcon(QMessageBox::Information);
    box.exec();
    for (ExerciseMotionThread* thread : {exTableThread, exCarrThread}) {
        if (thread)
            thread->Stop();
    }
    // Waits in an event loop, so that events are still handled while the motions come to a stop.
    WaitForEnds({exTableThread, exCarrThread});
    // Cleared before the owners go out of scope, so PauseExercise never meets a deleted thread.
    exTableThread = exCarrThread = nullptr;
    SetPrinterState(PRINTER_IDLE);
}

// Does nothing for a motion that is not being exercised, as its pointer is null.
void Work::PauseExercise()
{
    for (ExerciseMotionThread* thread : {exTableThread, exCarrThread}) {
        if (thread)
            thread->Pause();
    }
}

void Work::AutoTableHeight(int tableType)
{
    int idle = 0;
    // Swaps 0 for 1 in one step. The event loop of the box can deliver the same menu action again;
    // that second call finds 1 and returns without starting another search.
    if (!autoTableHeightInProcess.compare_exchange_strong(idle, 1)) {
        SysLog(LOG_DEBUG, "Table Auto Height in process already\n");
        return;
    }
    AutoTableHeightThread search(tableMotion.get(), tableType);
    const QString title = tr("Table Height Adjustment");
    RunThreadBox(search, title,
                 tr("The printer is doing automatic table height adjustment.") + "\n\n" +
                     tr("Please wait for it to complete."),
                 [&search] { search.Quit(); });
    // Read after RunThreadBox has waited for the thread, so the result is final. A stop by the
    // user is reported here too.
    if (search.Failed() != ERROR_OK)
        MessageBox::critical(FindParent(), title,
                             tr("Failed.") + "\n" + TableHeightFailure(search.Failed()),
                             QMessageBox::Ok);
    // Released only after the failure box is closed, so a new search is refused while that is
    // still up.
    autoTableHeightInProcess = 0;
}

// The box can be left: a Cancel cuts the pass over the wiper short, and the carriage
// still goes home and is capped.
void Work::WipeNozzles()
{
    // With a full waste tank the wipe starts only if the operator answers Yes.
    if (!WasteTankFullMsg())
        return;
    WipeNozzleThread wipe(carriage.get(), carriageMotion.get(), mainwindow);
    RunThreadBox(wipe, tr("Wipe heads"),
                 tr("The printer is wiping print heads.") + "\n\n" +
                     tr("Please wait for it to complete."),
                 [&wipe] { wipe.cancel(); });
}

void Work::PlatformVerify()
{
    // Exists only as long as the dialog is open.
    platformLimits = std::make_unique<PlatformLimits>(*MStation::Instance());
    PlatformVerifyDialog dialog(FindParent());
    connect(&dialog, &PlatformVerifyDialog::platformHome, this, &Work::PlatformVerifyPlatformDown);
    connect(&dialog, &PlatformVerifyDialog::platformEngage, this, &Work::PlatformVerifyPlatformUp);
    // The direct connection runs the slot inside the emit, so it has finished before the dialog's
    // code continues.
    connect(&dialog, &PlatformVerifyDialog::platformLimitStates, this,
            &Work::PlatformVerifyUpdateLimits, Qt::DirectConnection);
    dialog.exec();
    platformLimits.reset();
}

// The thread may live on the caller's stack: the final wait() makes sure it has ended before this
// returns.
void Work::RunThreadBox(QThread& thread, const QString& title, const QString& text,
                        const std::function<void()>& cancel)
{
    MessageBox box(FindParent());
    box.setWindowTitle(title);
    box.setInformativeText(text);
    box.setStandardButtons(QMessageBox::Cancel);
    box.setIcon(QMessageBox::Information);
    // Connected before the start. The signal comes from the running thread and is queued to the
    // box, so even an immediate end closes it once exec() runs.
    connect(&thread, &QThread::finished, &box, &QDialog::accept);
    thread.start();
    box.exec();
    // When the thread's end closed the box, no button was clicked and cancel is not called.
    if (box.standardButton(box.clickedButton()) == QMessageBox::Cancel)
        QuitThreadInProgress(thread, FindParent(), title, cancel);
    thread.wait();
}
