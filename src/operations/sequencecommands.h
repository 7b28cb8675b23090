#pragma once

#include "core/pumpsensortext.h"
#include "operations/stepscript.h"

#include <QList>
#include <QString>
#include <QThread>
#include <atomic>

class Carriage;
class Motion;

// Interpreter of one step line of the cleaning, fill and circulation scripts, and the
// common base of the routines that run them. It drives the maintenance station, the ink
// circulation pumps and valves, the carriage and timed firing, and feeds a countdown box
// through its two signals.
//
// Build it on the GUI thread: it resolves there the window that hears of a platform that
// would not lower. Steps run on the routine's own thread; cancel() may come from any.
class SequenceCommands : public QThread
{
    Q_OBJECT

public:
    // What a routine writes to the system log.
    struct RoutineTexts
    {
        const char* folder;      // below the station unit's folder, or empty
        const char* scriptName;  // "... script filename not set!"
        const char* fileWord;    // "Failed to open ... file"
        bool logOpened;          // "Using open ... file"
        const char* canceledLog; // after a cancel or a failed step
    };

    // `heads` are the ink colour ids the routine works on; empty means all inks. `speed`
    // is the pump speed of "start_circulation".
    SequenceCommands(Carriage* carriage, Motion* carriageMotion, const QList<QString>& heads,
                     PUMP_SPEED speed);
    ~SequenceCommands() override;

    // Runs one step line; false only when an "ms_home" step was given up by the operator.
    bool Actions(const QString& step);
    // Ends a running "wait" or "carriage_out_and_wiper_home" step early.
    void CancelAction();
    // Pumps and valves off, wiper home, then the platform lowered and, when it did, the
    // carriage home and the heads capped again.
    void CleanUp();
    // Books the routine's ink to the heads' cartridges, or to all of them.
    void ConsumeInk(double whiteInkUsage, double colorInkUsage);

    // The routine's script, by name; the routine knows its folder.
    void SetScript(const QString& name) { scriptFile = name; }
    // Ends the running step early and the script after it.
    void cancel();
    // As cancel(), and also gives up a wait for the operator's answer to a platform that
    // did not lower: the program is ending and nobody will answer.
    void StopForExit();
    // 0 when the script ran to its end, 1 when it could not run, failed or was cancelled.
    int Result() const { return failCode; }

signals:
    void countdownUpdate(int seconds);
    void pauseCountdown(bool pause);

protected:
    // Runs the named script of the unit's `texts.folder` to its end, a failed step or a
    // cancel, then cleans up after the last two. Returns whether the script was opened.
    bool RunRoutine(const RoutineTexts& texts, bool skipBlankLines);
    void ClearCancel();

    int failCode = 0;

private:
    // Runs the script at `path` (opened) step by step; false when it was stopped.
    bool RunScript(QIODevice& script, const QString& path, bool skipBlankLines);
    bool Canceled() const { return actionCanceled || canceled; }

    bool RunStep(const Step& step);
    bool RunStationStep(StepCommand command);
    void Countdown(const Step& step);
    void StartCirculation(const Step& step);
    void SetCirculationPumps(PUMP_SPEED pumpSpeed, PUMP_DIRECTION direction);
    bool PlatformHomeWithRetry();
    void SetCarriageMoveSpeed();
    void MoveCarriage(double inches, int timeoutMs);
    void CarriageOutAndWiperHome();
    void TimeFire(const Step& step);
    void Wait(const Step& step);
    bool IntegerArgument(const Step& step, int& value);
    bool DecimalArgument(const Step& step, double& value);
    // Reports an argument that did not parse; true when there is one to use.
    bool UsableArgument(const Step& step, bool parsed, bool missing, const char* kind);

    std::atomic<bool> actionCanceled{false};
    std::atomic<bool> canceled{false};
    std::atomic<bool> exiting{false};
    Carriage* carriage;
    Motion* carriageMotion;
    QList<QString> heads;
    PUMP_SPEED speed;
    QObject* mainWindow; // resolved on the GUI thread at construction; outlives routines
    QString scriptFile;
    QString location = QStringLiteral("step"); // of the running step, for reports
};

// A routine that books its ink after its script, even when the script failed or was
// cancelled (not when it could not run at all).
class InkRoutineThread : public SequenceCommands
{
    Q_OBJECT

protected:
    InkRoutineThread(Carriage* carriage, Motion* carriageMotion, const QList<QString>& inks,
                     PUMP_SPEED speed, double whiteInkUsage, double colorInkUsage,
                     const RoutineTexts& texts);
    void run() override;

private:
    double whiteInkUsage;
    double colorInkUsage;
    const RoutineTexts& texts;
};
