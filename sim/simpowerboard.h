#pragma once

#include "sim/machine.h"
#include "sim/simboard.h"

class SimControl;

// The simulated power board (group 4): rails as ADC counts, fan, lid lock, lid state
// from the machine model, power off, and its power-down notice. Knobs and state on the
// bus thread (Call) or through the control commands.
class SimPowerBoard : public SimBoard
{
public:
    enum Rail
    {
        RAIL_12V = 0,
        RAIL_MINUS_12V = 1,
        RAIL_24V = 2,
        RAIL_36V = 3,
        RAIL_5V = 4,
        RAIL_COUNT = 5
    };

    SimPowerBoard(int device, SimMachine& machine);

    bool OnFrame(const SimFrame& frame) override;

    // Knobs (bus thread).
    void SetSilent(bool on) { silent = on; }
    void SetShortReplies(bool on) { shortReplies = on; }
    void SetRailVolts(Rail rail, double volts);
    void SetRailCount(Rail rail, int count) { counts[rail] = count; }
    // Sends the board's power-down notice (message 5).
    void SendPowerDownNotice();

    // State (bus thread).
    bool FanOn() const { return fanOn; }
    bool LidEngaged() const { return lidEngaged; }
    bool PoweredOff() const { return poweredOff; }

    // "power silent|short on|off", "power rail 5|12|-12|24|36 <volts>", "lid open|close",
    // "power notice", "power state".
    void AddCommands(SimControl& control);

    static int VoltsToCount(double volts);

private:
    void Reply(int message, const QByteArray& data);
    QString Knob(const QStringList& arguments);
    QString State() const;

    SimMachine& machine;
    bool silent = false;
    bool shortReplies = false;
    int counts[RAIL_COUNT];
    bool fanOn = false;
    bool lidEngaged = false;
    bool poweredOff = false;
};
