#pragma once

#include "operations/sequencecommands.h"

#include <QRunnable>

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

    void run() override;

signals:
    void TaskDone();
};
