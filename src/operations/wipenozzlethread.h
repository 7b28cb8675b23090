#pragma once

#include "core/msgevent.h"

#include <QThread>
#include <atomic>

class Carriage;
class Motion;

// Wipes the heads: with the wiper raised, the platform lowered and the station pumps
// running, the carriage passes its length over the wiper and returns home; the heads are
// capped again only when the carriage got home. A platform that does not move asks the
// operator through a platform-fail event.
class WipeNozzleThread : public QThread, public EventSender
{
    Q_OBJECT

public:
    static constexpr int PUMPS_SETTLE_MS = 3000;
    static constexpr int HOME_MOVE_TIMEOUT_MS = 10000;
    static constexpr int SPEED_SETTLE_MS = 250;
    static constexpr int PASS_MOVE_TIMEOUT_MS = 10000;
    static constexpr int RETURN_MOVE_TIMEOUT_MS = 20000;

    WipeNozzleThread(Carriage* carriage, Motion* carriageMotion, QObject* eventReceiver);

    // Skips the pass over the wiper or cuts it short; the carriage still returns home.
    void cancel() { canceled = true; }
    bool IsCanceled() const { return canceled; }

protected:
    void run() override;

private:
    void PassOverWiper();

    Carriage* carriage;
    Motion* carriageMotion;
    std::atomic<bool> canceled{false};
};
