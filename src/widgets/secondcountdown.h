#pragma once

#include <QBasicTimer>

class QObject;
class QTimerEvent;

// A number of seconds counted down by one at each tick of a one-second timer. The second
// goes through the clock, so tests can run countdowns faster.
class SecondCountdown
{
public:
    explicit SecondCountdown(int seconds) : seconds(seconds) {}

    int Value() const { return seconds; }
    void Set(int value) { seconds = value; }

    // Starts the ticks on `receiver` unless they already run.
    void Start(QObject* receiver);
    bool IsTick(const QTimerEvent* event) const;
    // One tick: the count goes down by one; when it reaches 0 the ticks stop and the
    // result is true.
    bool Tick();

private:
    QBasicTimer ticker;
    int seconds;
};
