#pragma once

#include "sim/simboard.h"

#include <QByteArray>

class SimControl;

// The node that broadcasts the system values (group 15, device 1): clock, lifetime
// print count, serial number and product code. It expects no frame. Any thread.
class SimSystemBoard : public SimBoard
{
public:
    SimSystemBoard();

    bool OnFrame(const SimFrame&) override { return false; }

    // Fields go out as given, so out-of-range values can be tried too.
    void BroadcastClock(int year, int month, int day, int hour, int minute, int second);
    void BroadcastLifetimePrints(quint32 count);
    // Text padded with NULs to the field's size (8 and 3 bytes), cut when longer.
    void BroadcastSerialNumber(const QByteArray& text);
    void BroadcastProductCode(const QByteArray& text);

    // "broadcast clock|lifetime|serial|product ..."
    void AddCommands(SimControl& control);

private:
    QString Broadcast(const QStringList& arguments);
};
