#pragma once

#include <QRunnable>
#include <atomic>

// A task for the global thread pool whose run() sets its done flag as its last action.
// The thread that starts it keeps it (automatic deletion off), polls the flag and deletes
// it afterwards; run() touches nothing of the object once the flag is set.
class QELRunnable : public QRunnable
{
public:
    static constexpr int POLL_MS = 200;

    QELRunnable() { setAutoDelete(false); }

    bool IsDone() const { return done.load(); }
    // Polls the flag every POLL_MS until it is set.
    void WaitDone() const;

protected:
    void SetDone() { done.store(true); }

private:
    std::atomic<bool> done{false};
};
