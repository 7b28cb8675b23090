/*
 * Simulates a motion controller board that moves one axis of a SimMachine and answers over CAN.
 * OnFrame stores speeds, starts moves and replies to queries; StartMove hands the travel to the
 * machine and sets a timer, and FinishMove reports the end. On the table axis the board also
 * drives the table height: StartZ arms StepZ, which moves some steps per tick until StopZ reports.
 * No lock is taken here, so the text knobs reach the board through the bus's Call.
 */
#include "sim/simmotionboard.h"

#include "devices/canid.h"
#include "platform/clock.h"
#include "sim/simcontrol.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

enum Message
{
    MOTOR_ON = 0,
    SET_VEL_ACC = 1,
    SET_DESTINATION = 2,
    GET_POSITION = 10,
    MOVE_COMPLETE = 11,
    HOME = 14,
    IS_HOMED = 15,
    Z_AXIS = 24,
    Z_AXIS_STOP = 25,
    READ_AUX_ENCODER = 26,
    READ_LASER_SENSE = 27,
    LASER_ON = 28,
    Z_STOPPED = 29,
};

constexpr uint32_t OBSTRUCTION_BIT = 0x80000000u;

// Lowest byte first. `data` must hold at + 4 bytes, which OnFrame's length table ensures. The
// uint8_t cast keeps bytes from 0x80 up from sign-extending over the others.
int32_t Little32(const QByteArray& data, int at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | uint8_t(data[at + i]);
    return int32_t(value);
}

QByteArray Little32Bytes(int32_t value)
{
    QByteArray bytes;
    for (int shift = 0; shift < 32; shift += 8)
        bytes.append(char((uint32_t(value) >> shift) & 0xFF));
    return bytes;
}

// A destination's count: bits 0 to 30, sign-extended; bit 31 asks for the obstruction check.
int32_t DestinationCount(uint32_t raw)
{
    // The left shift drops bit 31 and puts bit 30 in the sign place; the signed right shift brings
    // it back down. 0x80000064 gives 100 and 0x7FFFFFFF gives -1.
    return int32_t(raw << 1) >> 1;
}

} // namespace

SimMotionBoard::SimMotionBoard(const QString& name, int device, SimMachine& machine,
                               SimMachine::Axis axis, double countsPerInch)
    : SimBoard(name, CanId::GROUP_MOTION, device), machine(machine), axis(axis),
      countsPerInch(countsPerInch)
{
}

int SimMotionBoard::CurrentCount() const
{
    return int(std::lround(machine.Position(axis) * countsPerInch));
}

void SimMotionBoard::Reply(int message, const QByteArray& data)
{
    // The short knob cuts a position reply to 7 bytes and a homed reply to none. MOVE_COMPLETE and
    // Z_STOPPED use Send directly and stay whole.
    Send(Id(message), shortReplies && !data.isEmpty() ? data.left(data.size() - 1) : data);
}

bool SimMotionBoard::OnFrame(const SimFrame& frame)
{
    if (!AddressedToMe(frame))
        return false;
    const int message = CanId::Message(frame.Id());
    const QByteArray data = frame.Data();
    // Least lengths for the messages whose bytes are read below. The check precedes the silent
    // test, so a silent board still reports short frames.
    static const std::map<int, int> lengths = {
        {MOTOR_ON, 1}, {SET_VEL_ACC, 8}, {SET_DESTINATION, 4}, {Z_AXIS, 8}};
    const auto wanted = lengths.find(message);
    if (wanted != lengths.end() && data.size() < wanted->second) {
        Violation(QString("message %1 with %2 bytes").arg(message).arg(data.size()));
        return true;
    }
    if (message == MOVE_COMPLETE || message == Z_STOPPED)
        return false; // sent by boards, never to them
    if (silent)
        return true;
    switch (message) {
    case MOTOR_ON:
        motorOn = data[0] != 0;
        return true;
    case SET_VEL_ACC:
        // 16.16 fixed point: 0x00018000 is 98304, which gives 1.5. StartMove takes velocity as
        // inches per second; acceleration does not alter its timing.
        velocity = Little32(data, 0) / 65536.0;
        acceleration = Little32(data, 4) / 65536.0;
        return true;
    case SET_DESTINATION: {
        const uint32_t raw = uint32_t(Little32(data, 0));
        StartMove(DestinationCount(raw), raw & OBSTRUCTION_BIT, velocity);
        return true;
    }
    case GET_POSITION:
        Reply(GET_POSITION, Little32Bytes(destination) + Little32Bytes(CurrentCount()));
        return true;
    case HOME:
        StartMove(0, false, HOMING_VELOCITY);
        // Must follow StartMove, which clears the flag; otherwise the finished move would not mark
        // the board homed.
        homing = true;
        return true;
    case IS_HOMED:
        Reply(IS_HOMED, QByteArray(1, char(homed ? 1 : 0)));
        return true;
    case READ_AUX_ENCODER:
        Reply(READ_AUX_ENCODER, Little32Bytes(CurrentCount()));
        return true;
    default:
        return axis == SimMachine::TABLE && OnZFrame(message, frame);
    }
}

bool SimMotionBoard::OnZFrame(int message, const SimFrame& frame)
{
    const int parameter = CanId::Parameter(frame.Id());
    switch (message) {
    case Z_AXIS:
        StartZ(parameter == 1, Little32(frame.Data(), 0), Little32(frame.Data(), 4));
        return true;
    case Z_AXIS_STOP:
        // zTimer is 0 while the table rests, so a stop then sends nothing.
        if (zTimer != 0)
            StopZ(REASON_Z_STOPPED);
        return true;
    case READ_LASER_SENSE:
        Reply(READ_LASER_SENSE, Little32Bytes(machine.LaserLevel()));
        return true;
    case LASER_ON:
        machine.SetLaserOn(parameter == 1);
        return true;
    default:
        return false;
    }
}

void SimMotionBoard::StopTimers()
{
    Cancel(moveTimer);
    Cancel(watchTimer);
    moveTimer = watchTimer = 0;
}

// Replaces a move under way, whose MOVE_COMPLETE is then never sent.
void SimMotionBoard::StartMove(int count, bool checkObstruction, double speed)
{
    StopTimers();
    destination = count;
    homing = false;
    obstructionCheck = checkObstruction;
    const double distance =
        std::abs(count - machine.Position(axis) * countsPerInch) / countsPerInch;
    // Constant speed: 10 inches at 5 inches per second take 2000 ms. A speed of 0 or less falls
    // back to DEFAULT_VELOCITY, and a move to the present place still takes 1 ms.
    const double ms = std::max(1.0, distance / (speed > 0 ? speed : DEFAULT_VELOCITY) * 1000.0);
    // The destination is already changed, so GET_POSITION reports the new target although no
    // travel starts.
    if (movesHang)
        return; // a stalled motor: no travel, no completion
    const double to = count / countsPerInch;
    if (failNextMove >= 0) {
        const char reason = char(failNextMove);
        // Cleared at once, so one knob setting fails one move. From 0 to 4 inches it stops at 2,
        // after half the time.
        failNextMove = -1;
        // The motor gives up halfway: the carriage stops short however late the timer runs.
        machine.StartMove(axis, (machine.Position(axis) + to) / 2, ms / 2 * Clock::Scale());
        moveTimer = After(int(ms / 2), [this, reason] {
            machine.StopMove(axis);
            FinishMove(reason);
        });
        return;
    }
    machine.StartMove(axis, to, ms * Clock::Scale());
    moveTimer = After(int(std::ceil(ms)), [this] { FinishMove(REASON_COMPLETED); });
    if (checkObstruction && axis == SimMachine::TABLE)
        WatchObstruction();
}

void SimMotionBoard::WatchObstruction()
{
    // Looks once per tick and arms itself again, until it finds an obstruction or StopTimers
    // cancels it.
    watchTimer = After(TICK_MS, [this] {
        watchTimer = 0;
        if (!machine.TravelObstructed()) {
            WatchObstruction();
            return;
        }
        machine.StopMove(axis);
        // Also cancels the pending completion timer, so the move ends with a single MOVE_COMPLETE.
        FinishMove(REASON_OBSTRUCTED);
    });
}

void SimMotionBoard::FinishMove(char reason)
{
    StopTimers();
    if (reason == REASON_COMPLETED) {
        // Setting the exact end makes the count match the destination whatever the timer's delay.
        // Other reasons leave the axis where it stopped.
        machine.SetPosition(axis, destination / countsPerInch);
        // Once true, homed survives later moves, failed ones included.
        homed = homed || homing;
    }
    Send(Id(MOVE_COMPLETE), QByteArray(1, reason));
}

// Replaces a run under way without sending its Z_STOPPED. A positive `steps` is a limit; 0 runs
// until the travel ends or, going up, the beam breaks.
void SimMotionBoard::StartZ(bool up, int freq, int steps)
{
    Cancel(zTimer);
    zUp = up;
    zFrequency = std::max(1, freq);
    zTarget = steps;
    zStepsDone = 0;
    zTimer = After(TICK_MS, [this] { StepZ(); });
}

void SimMotionBoard::StepZ()
{
    zTimer = 0;
    // Tested before moving, so the failing tick adds no steps.
    if (failNextZ >= 0) {
        const char reason = char(failNextZ);
        failNextZ = -1;
        StopZ(reason);
        return;
    }
    // At least one step, or a low frequency would round to 0 and the table would never move. The
    // last tick is cut to the remainder: 95 of 100 done leaves 5.
    int steps = std::max(1, zFrequency * TICK_MS / 1000);
    if (zTarget > 0)
        steps = std::min(steps, zTarget - zStepsDone);
    const int height = machine.TableHeight();
    // Steps left before the end of travel. Going down from height 3 with 10 due moves 3, and the
    // shortfall marks the end.
    const int room = zUp ? SimMachine::Z_TOP_STEPS - height : height;
    const int moved = std::min(steps, room);
    machine.SetTableHeight(height + (zUp ? moved : -moved));
    zStepsDone += moved;
    const bool endOfTravel = moved < steps;
    const bool countDone = zTarget > 0 && zStepsDone >= zTarget;
    const bool beamBroken = zTarget == 0 && zUp && machine.BeamBroken();
    if (endOfTravel || countDone || beamBroken)
        StopZ(REASON_Z_DONE);
    else
        zTimer = After(TICK_MS, [this] { StepZ(); });
}

void SimMotionBoard::StopZ(char reason)
{
    Cancel(zTimer);
    zTimer = 0;
    // Five bytes: the reason, then the steps really moved, which are fewer than asked if the
    // travel ended early.
    Send(Id(Z_STOPPED), QByteArray(1, reason) + Little32Bytes(zStepsDone));
}

void SimMotionBoard::AddCommands(SimControl& control)
{
    control.Add(Name(),
                Name() + " silent|short|hang|homed on|off | " + Name() +
                    " fail|zfail <reason>|off | " + Name() + " obstruction on|off | " + Name() +
                    " garment <steps> | " + Name() + " ridge <steps>|off | " + Name() + " state",
                [this](const QStringList& arguments) {
                    QString reply;
                    // The reply is captured by reference, so this relies on Call running Knob
                    // before it returns.
                    Bus()->Call([&] { reply = Knob(arguments); });
                    return reply;
                });
}

QString SimMotionBoard::Knob(const QStringList& arguments)
{
    const QString knob = arguments.value(0);
    const QString value = arguments.value(1);
    if (knob == "state" && arguments.size() == 1)
        return State();
    if (arguments.size() != 2)
        return SimControl::Error("usage: " + Name() + " <knob> <value>");
    long long number = 0;
    if (knob == "fail" || knob == "zfail") {
        const bool off = value == "off";
        // 0 is a valid reason, so -1 stands for off.
        if (!off && !SimControl::ParseNumber(value, 0, 255, &number))
            return SimControl::Error("bad reason " + value);
        (knob == "fail" ? failNextMove : failNextZ) = off ? -1 : int(number);
        return SimControl::Ok();
    }
    if (knob == "garment" || knob == "ridge") {
        // Only ridge can be off; "garment off" is refused as a bad height.
        const bool off = knob == "ridge" && value == "off";
        if (!off && !SimControl::ParseNumber(value, 0, SimMachine::Z_TOP_STEPS, &number))
            return SimControl::Error("bad height " + value);
        if (knob == "garment")
            machine.SetGarmentHeight(int(number));
        else
            machine.SetRidgeHeight(off ? SimMachine::NO_RIDGE : int(number));
        return SimControl::Ok();
    }
    if (value != "on" && value != "off")
        return SimControl::Error("value must be on or off");
    const bool on = value == "on";
    // The homed knob sets the flag without a move. Obstruction is set on the machine and noticed
    // only by a table move that asked for the check.
    if (knob == "silent")
        silent = on;
    else if (knob == "short")
        shortReplies = on;
    else if (knob == "hang")
        movesHang = on;
    else if (knob == "homed")
        homed = on;
    else if (knob == "obstruction")
        machine.SetObstructed(on);
    else
        return SimControl::Error("unknown knob " + knob);
    return SimControl::Ok();
}

// Position and count come from the machine, while destination is what the last move asked for, so
// they can differ.
QString SimMotionBoard::State() const
{
    return QString("position %1 in, count %2, destination %3, velocity %4, acceleration %5, "
                   "motor %6, homed %7, table height %8, laser %9")
        .arg(machine.Position(axis))
        .arg(CurrentCount())
        .arg(destination)
        .arg(velocity)
        .arg(acceleration)
        .arg(motorOn ? "on" : "off")
        .arg(homed ? "yes" : "no")
        .arg(machine.TableHeight())
        .arg(machine.LaserLevel());
}
