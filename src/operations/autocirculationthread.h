#pragma once

#include "operations/sequencecommands.h"

#include <QRunnable>
#include <QThreadPool>
#include <condition_variable>
#include <mutex>

// Runs the station unit's circulation script on the global thread pool. One object serves
// every run (auto-delete off); each run forgets an earlier cancel and ends with TaskDone().
// Blank lines are passed by; no ink is booked.
class AutoCirculationThread : public SequenceCommands, public QRunnable
{
    Q_OBJECT

public:
    static constexpr const char* SCRIPT = "auto_circulation.steps";

    AutoCirculationThread(Carriage* carriage, Motion* carriageMotion, const QList<QString>& inks,
                          PUMP_SPEED speed);
    ~AutoCirculationThread() override;

    // Queues a run on `pool`.
    void StartOn(QThreadPool& pool);
    // Takes a queued run back, or stops a running one as the program ends (a wait for the
    // operator's answer included) and waits for its end.
    void StopAndWait(QThreadPool& pool);
    // Returns once no run is queued or running.
    void WaitForEnd();

    void run() override;

signals:
    void TaskDone();

private:
    void SetActive(bool active);

    std::mutex mutex;
    std::condition_variable ended;
    bool active = false; // queued or running
};
