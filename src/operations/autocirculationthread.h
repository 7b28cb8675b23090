#pragma once

#include "operations/sequencecommands.h"

#include <QRunnable>
#include <QThreadPool>
#include <atomic>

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
    // Takes a queued run back, or cancels a running one and waits for its end.
    void CancelAndWait(QThreadPool& pool);

    void run() override;

signals:
    void TaskDone();

private:
    std::atomic<bool> active{false}; // queued or running
};
