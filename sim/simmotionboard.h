#pragma once

#include "sim/machine.h"
#include "sim/simboard.h"

#include <QString>

class SimControl;

// A simulated motion board (group 2): the carriage axis, or the table axis with its Z
// stepper and laser. Moves and homing take the time their distance and speed give and
// then send the move-complete frame; Z runs step at their frequency and send the
// Z-stopped frame. Positions come from and go to the machine model. Knobs for faults are
// set on the bus thread (Call) or through the control commands.
class SimMotionBoard : public SimBoard
{
public:
    // Reason bytes the board sends.
    static constexpr char REASON_COMPLETED = 0;
    static constexpr char REASON_OBSTRUCTED = 2;
    static constexpr char REASON_Z_DONE = 0;    // steps done, end of travel or beam broken
    static constexpr char REASON_Z_STOPPED = 1; // stopped by command

    // `countsPerInch` converts board counts to the machine's inches.
    SimMotionBoard(const QString& name, int device, SimMachine& machine, SimMachine::Axis axis,
                   double countsPerInch);

    bool OnFrame(const SimFrame& frame) override;

    // Knobs (bus thread).
    void SetSilent(bool on) { silent = on; }                    // answers nothing
    void SetShortReplies(bool on) { shortReplies = on; }        // replies one byte short
    void SetFailNextMove(int reason) { failNextMove = reason; } // -1: none
    void SetMovesHang(bool on) { movesHang = on; }              // moves stall, never complete
    void SetHomed(bool on) { homed = on; }
    void SetFailNextZ(int reason) { failNextZ = reason; } // -1: none

    // State (bus thread).
    bool MotorEnabled() const { return motorOn; }
    double Velocity() const { return velocity; }
    double Acceleration() const { return acceleration; }
    int Destination() const { return destination; }
    bool ObstructionChecked() const { return obstructionCheck; }
    bool Homed() const { return homed; }
    bool ZRunning() const { return zTimer != 0; }
    bool ZUp() const { return zUp; }
    int ZFrequency() const { return zFrequency; }
    int CurrentCount() const;

    // "<name> silent|short|hang|homed on|off", "<name> fail|zfail <reason>|off",
    // "<name> state"; for the table also "<name> obstruction on|off" and
    // "<name> garment <steps>", "<name> ridge <steps>|off".
    void AddCommands(SimControl& control);

    static constexpr double DEFAULT_VELOCITY = 10.0; // inches per second before any is set
    static constexpr double HOMING_VELOCITY = 5.0;
    static constexpr int TICK_MS = 10; // Z steps and obstruction checks

private:
    void Reply(int message, const QByteArray& data);
    bool OnZFrame(int message, const SimFrame& frame);
    void StartMove(int count, bool checkObstruction, double speed);
    void FinishMove(char reason);
    void StopTimers();
    void StartZ(bool up, int freq, int steps);
    void StepZ();
    void StopZ(char reason);
    void WatchObstruction();
    QString Knob(const QStringList& arguments);
    QString State() const;

    SimMachine& machine;
    const SimMachine::Axis axis;
    const double countsPerInch;

    bool silent = false;
    bool shortReplies = false;
    bool movesHang = false;
    int failNextMove = -1;
    int failNextZ = -1;

    bool motorOn = false;
    bool homed = false;
    double velocity = DEFAULT_VELOCITY;
    double acceleration = 0;
    int destination = 0;
    bool obstructionCheck = false;
    bool homing = false;
    int moveTimer = 0;
    int watchTimer = 0;
    bool zUp = false;
    int zFrequency = 0;
    // Steps asked: > 0 that many; 0 until the beam breaks going up or the end of
    // travel; -1 until stopped (or the end of travel).
    int zTarget = 0;
    int zStepsDone = 0;
    int zTimer = 0;
};
