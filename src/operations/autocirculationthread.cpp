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
    active = false;
}

void AutoCirculationThread::StartOn(QThreadPool& pool)
{
    active = true;
    pool.start(this);
}

void AutoCirculationThread::CancelAndWait(QThreadPool& pool)
{
    if (pool.tryTake(this)) {
        active = false;
        return;
    }
    cancel();
    while (active)
        QThread::msleep(10);
}
