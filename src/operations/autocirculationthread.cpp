/*
 * Runs the circulation routine as a reusable pool task whose end other threads can wait for.
 * StartOn sets `active`, run clears it as its last step, and the mutex and condition variable
 * carry the change to WaitForEnd.
 */
#include "operations/autocirculationthread.h"

#include "platform/syslog.h"

AutoCirculationThread::AutoCirculationThread(Carriage* carriage, Motion* carriageMotion,
                                             const QList<QString>& inks, PUMP_SPEED speed)
    : SequenceCommands(carriage, carriageMotion, inks, speed)
{
    setAutoDelete(false);
}

AutoCirculationThread::~AutoCirculationThread() = default;

void AutoCirculationThread::run()
{
    static const RoutineTexts texts{"", "Auto circulation", "auto circulation", false,
                                    "Auto circulation was canceled."};
    const auto id = reinterpret_cast<unsigned long>(QThread::currentThreadId());
    SysLog(LOG_DEBUG, "Auto circulation thread (%#lx) run start\n", id);
    ClearCancel();
    RunRoutine(texts, true);
    emit TaskDone();
    SysLog(LOG_DEBUG, "Auto circulation thread (%#lx) run end\n", id);
    SetActive(false);
}

// Notified under the lock: a waiter that deletes the task cannot run before it is done.
void AutoCirculationThread::SetActive(bool value)
{
    const std::lock_guard<std::mutex> lock(mutex);
    active = value;
    ended.notify_all();
}

void AutoCirculationThread::StartOn(QThreadPool& pool)
{
    // Set before queuing: a quick run could otherwise clear the flag first, and WaitForEnd would
    // then wait forever.
    SetActive(true);
    pool.start(this);
}

void AutoCirculationThread::StopAndWait(QThreadPool& pool)
{
    // A run taken back never reaches run(), so the flag has to be cleared here.
    if (pool.tryTake(this))
        return SetActive(false);
    StopForExit();
    WaitForEnd();
}

void AutoCirculationThread::WaitForEnd()
{
    std::unique_lock<std::mutex> lock(mutex);
    ended.wait(lock, [this] { return !active; });
}
