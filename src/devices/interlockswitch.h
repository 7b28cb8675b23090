#pragma once

#include "core/msgevent.h"
#include "platform/stopsignal.h"

#include <QThread>
#include <atomic>
#include <functional>

// Polls the lid (cover) interlock and signals each change of its state.
class InterlockSwitch : public QThread, public EventSender
{
    Q_OBJECT

public:
    static constexpr int POLL_MS = 500;

    // Reads the lid state from the power board: true when the board answered.
    using LidReader = std::function<bool(bool* open)>;

    InterlockSwitch(QObject* eventReceiver, LidReader readLid);
    ~InterlockSwitch() override;

    void StartMonitor();
    // Ends the poll within one step; the caller then waits for the thread.
    void StopMonitor();
    bool LidOpen() const { return lidOpen; }

signals:
    void lidStateChange(bool open);

protected:
    void run() override;

private:
    LidReader readLid;
    std::atomic<bool> running{false};
    std::atomic<bool> lidOpen{false};
    StopSignal stopSignal;
};
