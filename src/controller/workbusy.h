#pragma once

// Counts machine operations that run while the printer state stays idle (a print start
// before its state changes, a menu routine, a power-down or restart box). Timer-driven
// work (automatic circulation, head clean, capping) waits while the count is above 0.
class WorkBusy
{
public:
    bool IsBusy() const { return count > 0; }
    int Count() const { return count; }

    // Held for the life of one such operation.
    class Scope
    {
    public:
        explicit Scope(WorkBusy& busy) : busy(busy) { ++busy.count; }
        ~Scope() { --busy.count; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        WorkBusy& busy;
    };

private:
    int count = 0; // GUI thread only
};
