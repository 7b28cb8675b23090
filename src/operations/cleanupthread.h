#pragma once

#include "operations/qelrunnable.h"

#include <QPointer>
#include <QThread>
#include <functional>

class Carriage;
class MessageBox;
class Motion;

// Parks the carriage at home with slow moves and waits for the move.
class HomeAndCapCarriageRunnable : public QELRunnable
{
public:
    explicit HomeAndCapCarriageRunnable(Motion* carriageMotion) : carriageMotion(carriageMotion) {}
    void run() override;

private:
    Motion* carriageMotion;
};

// Moves the table back to its parking position at its current speed.
class BackTableRunnable : public QELRunnable
{
public:
    static constexpr double PARK_POSITION = 23.5; // inches, whatever the settings say

    explicit BackTableRunnable(Motion* tableMotion) : tableMotion(tableMotion) {}
    void run() override;

private:
    Motion* tableMotion;
};

// The last worker of the program (power-down or application update): switches the head
// amplifier off, parks carriage and table while the file systems are synced, caps the
// heads, closes the given box with the exit code and ends the application's event loop
// with it. It never waits for the operator.
class CleanUpThread : public QThread
{
    Q_OBJECT

public:
    // The caps stay on at least this long before the program ends.
    static constexpr int CAPPED_BEFORE_EXIT_MS = 5000;

    // `messageBox` may be null; it is closed on the GUI thread.
    CleanUpThread(Carriage* carriage, Motion* carriageMotion, Motion* tableMotion, int exitCode,
                  MessageBox* messageBox);

    // Runs `wait` on this thread before anything else, so that the routines stopped for
    // the exit finish their own clean-up before the machine is parked.
    void WaitFirst(std::function<void()> wait) { waitFirst = std::move(wait); }

    // How the event loop is ended (QCoreApplication::exit unless replaced); run on the
    // GUI thread.
    using ExitAction = std::function<void(int exitCode)>;
    static void SetExitAction(ExitAction action);
    // Runs the exit action with `exitCode` on the GUI thread, after what is queued there.
    static void QueueExit(int exitCode);

protected:
    void run() override;

private:
    Carriage* carriage;
    Motion* carriageMotion;
    Motion* tableMotion;
    int exitCode;
    QPointer<MessageBox> messageBox;
    std::function<void()> waitFirst;
};
