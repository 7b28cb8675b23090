#pragma once

#include <QObject>
#include <QRunnable>

class Motion;

// Waits on the global thread pool for the end of a move of one axis and reports it.
// Deletes itself (on its own thread) after the report.
class WaitMotionRunnable : public QObject, public QRunnable
{
    Q_OBJECT

public:
    WaitMotionRunnable(Motion* motionDevice, unsigned long timeoutMs);

    void run() override;
    // Starts the wait on the global thread pool.
    void start();

signals:
    // timedOut: no move-complete report came within the time.
    void complete(bool timedOut);

private:
    Motion* motionDevice;
    unsigned long timeoutMs;
};
