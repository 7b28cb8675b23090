#pragma once

#include "core/msgevent.h"

#include <QThread>
#include <atomic>

class Carriage;
class Motion;

// Re-homes the carriage after an encoder failure: lowers the platform, restarts the
// carriage motion board, homes the carriage and tests the encoder again.
class RehomeThread : public QThread, public EventSender
{
    Q_OBJECT

public:
    RehomeThread(Carriage* carriage, Motion* carriageMotion, QObject* eventReceiver);

    // The re-homing ran to its end (also when the encoder failed again).
    bool isRehomed() const { return rehomedOk.load(); }

protected:
    void run() override;

private:
    Carriage* carriage;
    Motion* carriageMotion;
    std::atomic<bool> rehomedOk{false};
};
