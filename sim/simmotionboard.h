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
    static constexpr char REASON_Z_END_OF_TRAVEL = 0;
    static constexpr char REASON_Z_STOPPED = 1;
    static constexpr char REASON_Z_LASER = 0;

    // `countsPerInch` converts board counts to the machine's inches.
    SimMotionBoard(const QString& name, int device, SimMachine& machine, SimMachine::Axis axis,
                   double countsPerInch);

    bool OnFrame(const SimFrame& frame) override;

    // Knobs (bus thread).
    void SetSilent(bool on) { silent = on; }           // answers nothing
    void SetShortReplies(bool on) { shortReplies = on; } // replies one byte short
    void SetFailNextMove(int reason) { failNextMove = reason; } // -1: none
    void SetMovesHang(bool on) { movesHang = on; }     // moves never complete
    void SetHomed(bool on) { homed = on; }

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

    // "<name> silent|short|hang on|off", "<name> fail <reason>|off", "<name> homed on|off",
    // "<name> state"; for the table also "obstruction on|off" and "garment <steps>".
    void AddCommands(SimControl& control);

    static constexpr double DEFAULT_VELOCITY = 10.0; // inches per second before any is set
    static constexpr double HOMING_VELOCITY = 5.0;

private:
    void Reply(int message, const QByteArray& data);
    void StartMove(int count, bool checkObstruction);
    void FinishMove(char reason);
    void Home();
    void StartZ(bool up, int freq, int steps);
    void StepZ();
    void StopZ(char reason);
    void CheckObstruction();
    QString Knob(const QStringList& arguments);
    QString State() const;

    SimMachine& machine;
    const SimMachine::Axis axis;
    const double countsPerInch;

    bool silent = false;
    bool shortReplies = false;
    bool movesHang = false;
    int failNextMove = -1;

    bool motorOn = false;
    bool homed = false;
    double velocity = DEFAULT_VELOCITY;
    double acceleration = 0;
    int destination = 0;
    bool obstructionCheck = false;
    int moveTimer = 0;
    int watchTimer = 0;
    bool zUp = false;
    int zFrequency = 0;
    int zStepsLeft = 0; // -1: until stopped
    int zStepsDone = 0;
    int zTimer = 0;
    int auxEncoder = 0;
};
