#pragma once

#include "core/msgevent.h"
#include "operations/qelrunnable.h"

class Carriage;
class Motion;

// Homes one axis, unless its board says it is homed since power-up, then puts it in
// place; a homing that does not end in time is reported and leaves the axis as it is.
class HomeAxisRunnable : public QELRunnable, public EventSender
{
public:
    static constexpr int HOME_TIMEOUT_MS = 60000;

    void run() override;

protected:
    HomeAxisRunnable(Motion* motion, QObject* eventReceiver, const char* runLine,
                     const char* timeoutText);
    virtual void AfterHoming(Motion& motion) = 0;

private:
    Motion* motion;
    const char* runLine;
    const char* timeoutText;
};

// The carriage: after homing, tests the encoder over a 5-inch move and gives it its count
// at the calibrated home position.
class HomeCarriageRunnable : public HomeAxisRunnable
{
public:
    static constexpr double TEST_MOVE_INCHES = 5.0;

    HomeCarriageRunnable(Carriage* carriage, Motion* carriageMotion, QObject* eventReceiver);

    // The encoder did not count during the test move.
    bool EncoderFail() const { return encoderFailure; }
    // The encoder count at the home position; -1 when it was not set.
    int EncoderHomePosition() const { return encoderHomePosition; }
    void SetCarriageEncoder(Motion& motion);

protected:
    void AfterHoming(Motion& motion) override { SetCarriageEncoder(motion); }

private:
    Carriage* carriage;
    bool encoderFailure = false;
    int encoderHomePosition = -1;
};

// The table: after homing, moves it to the load position.
class HomeTableRunnable : public HomeAxisRunnable
{
public:
    HomeTableRunnable(Motion* tableMotion, QObject* eventReceiver);

    void SetTablePosition(Motion& motion);

protected:
    void AfterHoming(Motion& motion) override { SetTablePosition(motion); }
};

// After a carriage homing: a good encoder gets its home count and the heads are capped;
// a failed one is reported to the controller and the platform stays down.
void FinishCarriageHoming(const HomeCarriageRunnable& homing, Carriage* carriage,
                          const EventSender& sender);

// Axis speeds for slow, safe parking moves of the carriage.
constexpr float PARK_SPEED = 3.0f;
constexpr float PARK_ACCELERATION = 30.0f;
