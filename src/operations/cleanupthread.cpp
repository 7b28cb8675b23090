/*
 * Brings the machine to rest and ends the program: amplifier off, station home, carriage and table
 * parked at the same time while the disks are synced, then the station engaged for a minimum time.
 * The exit itself is queued to the main thread, since run() works on another.
 */
#include "operations/cleanupthread.h"

#include "core/appsettings.h"
#include "devices/carriage.h"
#include "devices/motion.h"
#include "devices/mstation.h"
#include "operations/homerunnables.h"
#include "platform/clock.h"
#include "platform/commandrunner.h"
#include "widgets/messagebox.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThreadPool>

namespace {

const int ParkSettleMs = 250;
const int ParkMoveTimeoutMs = 15000;

// A function-local static, so the action exists before its first use and SetExitAction can replace
// it.
CleanUpThread::ExitAction& Exit()
{
    static CleanUpThread::ExitAction action = [](int code) { QCoreApplication::exit(code); };
    return action;
}

} // namespace

void HomeAndCapCarriageRunnable::run()
{
    carriageMotion->SetVelAndAcc(PARK_SPEED, PARK_ACCELERATION);
    Clock::SleepMs(ParkSettleMs);
    carriageMotion->SetDestination(float(AppSettings::Config().CALIBRATION_HOME_POS), false);
    carriageMotion->WaitForMotionComplete(ParkMoveTimeoutMs, nullptr);
    SetDone();
}

void BackTableRunnable::run()
{
    tableMotion->SetDestination(float(PARK_POSITION), false);
    tableMotion->WaitForMotionComplete(ParkMoveTimeoutMs, nullptr);
    SetDone();
}

CleanUpThread::CleanUpThread(Carriage* carriage, Motion* carriageMotion, Motion* tableMotion,
                             int exitCode, MessageBox* messageBox)
    : carriage(carriage), carriageMotion(carriageMotion), tableMotion(tableMotion),
      exitCode(exitCode), messageBox(messageBox)
{
}

void CleanUpThread::SetExitAction(ExitAction action)
{
    Exit() = std::move(action);
}

void CleanUpThread::QueueExit(int exitCode)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [exitCode] { Exit()(exitCode); }, Qt::QueuedConnection);
}

void CleanUpThread::run()
{
    if (waitFirst)
        waitFirst();
    carriage->StopAmp();
    MStation& station = *MStation::Instance();
    station.PlatformHome();
    // Both live on this stack while pool threads use them, so run() must not return before both
    // are done.
    HomeAndCapCarriageRunnable park(carriageMotion);
    BackTableRunnable back(tableMotion);
    QThreadPool::globalInstance()->start(&park);
    QThreadPool::globalInstance()->start(&back);
    Command sync;
    sync.program = QStringLiteral("/bin/sync");
    CommandRunner::Instance().Run(sync);
    park.WaitDone();
    // The platform may engage only once the carriage has finished parking.
    station.PlatformEngage(true);
    QElapsedTimer capped;
    capped.start();
    while (!back.IsDone() || capped.elapsed() < Clock::Scaled(CAPPED_BEFORE_EXIT_MS))
        Clock::SleepMs(QELRunnable::POLL_MS);
    // The box may be gone now or by the time the queued call runs, hence two checks. Its call is
    // queued before the exit so that it gets its result first.
    if (MessageBox* box = messageBox.data()) {
        QPointer<MessageBox> held = box;
        const int code = exitCode;
        QMetaObject::invokeMethod(
            box,
            [held, code] {
                if (held)
                    held->done(code);
            },
            Qt::QueuedConnection);
    }
    QueueExit(exitCode);
}
