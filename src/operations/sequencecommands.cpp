/*
 * Runs maintenance scripts line by line against the station, the ink pumps and the carriage.
 * RunRoutine() opens the script, RunScript() feeds its lines to Actions(), and RunStep() sends
 * each parsed step to its helper or to the station table. A platform the operator gives up on, or
 * a cancel, ends the script, after which CleanUp() stops the pumps and parks the machine. Cancel
 * requests arrive as flags that the waits and the script loop check: one for the current step, one
 * for the script and one for the end of the program.
 */
#include "operations/sequencecommands.h"

#include "core/appsettings.h"
#include "core/msgevent.h"
#include "devices/carriage.h"
#include "devices/motion.h"
#include "devices/mstation.h"
#include "jobs/helper.h"
#include "operations/cartridgemanager.h"
#include "operations/wipepass.h"
#include "platform/clock.h"
#include "platform/syslog.h"
#include "platform/sysroot.h"

#include <QApplication>
#include <QFile>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

namespace {

constexpr int MOVE_PAUSE_MS = 500;
constexpr int CARRIAGE_MOVE_TIMEOUT_MS = 40000;
constexpr int WIPE_MOVE_TIMEOUT_MS = 10000;
constexpr int CLEANUP_MOVE_TIMEOUT_MS = 10000;
constexpr int OPERATOR_POLL_MS = 100;
constexpr int WAIT_SLICE_MS = 100;
constexpr int TIME_FIRE_MS = 500;
constexpr int PLATFORM_NOT_LOWERED = 1;
constexpr int PLATFORM_ERROR_CANCEL_SECONDS = 30;

using StationCall = bool (MStation::*)();

// One row of the station table; `second` is null for a command that needs a single call.
struct StationStep
{
    StepCommand command;
    StationCall first;
    StationCall second;
};

// Where a row has two calls they run in this order, so StartMsPump switches the CMYK pump before
// the white one. RunStationStep() does not stop at the first match: a command listed twice would
// run both rows.
const StationStep STATION_STEPS[] = {
    {StepCommand::StartMsPump, &MStation::CMYKPumpOn, &MStation::WhitePumpOn},
    {StepCommand::StopMsPump, &MStation::CMYKPumpOff, &MStation::WhitePumpOff},
    {StepCommand::StartMsCmykPump, &MStation::CMYKPumpOn, nullptr},
    {StepCommand::StopMsCmykPump, &MStation::CMYKPumpOff, nullptr},
    {StepCommand::StartMsWhitePump, &MStation::WhitePumpOn, nullptr},
    {StepCommand::StopMsWhitePump, &MStation::WhitePumpOff, nullptr},
    {StepCommand::StartMsCmykValve, &MStation::CMYKValveOn, nullptr},
    {StepCommand::StopMsCmykValve, &MStation::CMYKValveOff, nullptr},
    {StepCommand::StartMsWhiteValve, &MStation::WhiteValveOn, nullptr},
    {StepCommand::StopMsWhiteValve, &MStation::WhiteValveOff, nullptr},
    {StepCommand::WiperHome, &MStation::WiperHome, nullptr},
    {StepCommand::WiperEngage, &MStation::WiperEngage, nullptr},
};

// The top-level widget named "MainWindow"; only the GUI thread may look.
QObject* FindMainWindow()
{
    // The cast also fails in a program with a plain QCoreApplication, which has no widgets to
    // search.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) ||
        QThread::currentThread() != QCoreApplication::instance()->thread())
        return nullptr;
    const QWidgetList widgets = QApplication::topLevelWidgets();
    const auto found = std::find_if(widgets.begin(), widgets.end(), [](const QWidget* widget) {
        return widget->objectName() == QLatin1String("MainWindow");
    });
    return found == widgets.end() ? nullptr : *found;
}

} // namespace

// The window is looked up here because run() executes on another thread, where FindMainWindow()
// returns null. An object built off the GUI thread therefore keeps a null `mainWindow`.
SequenceCommands::SequenceCommands(Carriage* carriage, Motion* carriageMotion,
                                   const QList<QString>& heads, PUMP_SPEED speed)
    : carriage(carriage), carriageMotion(carriageMotion), heads(heads), speed(speed),
      mainWindow(FindMainWindow())
{
}

SequenceCommands::~SequenceCommands()
{
    // Destroying a QThread that is still running aborts the program, so this blocks until run()
    // returns. It cancels nothing itself: without an earlier cancel() it can last as long as the
    // script.
    wait();
}

bool SequenceCommands::Actions(const QString& step)
{
    // Reset before the step says it runs: a cancel of the step after that line counts.
    actionCanceled = false;
    const QByteArray text = step.toLatin1();
    SysLog(LOG_DEBUG, "action '%s'\n", text.constData());
    const Step parsed = Step::Parse(step);
    const bool result = RunStep(parsed);
    SysLog(LOG_DEBUG, "action '%s' (%d)\n", text.constData(), int(result));
    return result;
}

void SequenceCommands::CancelAction()
{
    SysLog(LOG_DEBUG, "Cancel Action set");
    // Ends the current step only; `canceled` stays as it is, so RunScript() goes on with the next
    // line.
    actionCanceled = true;
}

void SequenceCommands::cancel()
{
    // Set before the step's own flag: in the other order the step could end, RunScript() could
    // still see `canceled` false, and the next step would start and reset the step flag.
    canceled = true;
    CancelAction();
}

void SequenceCommands::StopForExit()
{
    // Set before cancel(), so a ClearCancel() that runs between the two lines copies true and
    // leaves the script canceled.
    exiting = true;
    cancel();
}

// An exit is never forgotten.
void SequenceCommands::ClearCancel()
{
    canceled = exiting.load();
    failCode = 0;
}

// Returns false to end the script, which only MsHome can do; every other branch returns true, even
// when its step was skipped or canceled.
bool SequenceCommands::RunStep(const Step& step)
{
    switch (step.command) {
    case StepCommand::None:
        return true;
    case StepCommand::Countdown:
        Countdown(step);
        return true;
    case StepCommand::StartCirculation:
        StartCirculation(step);
        return true;
    case StepCommand::StopCirculation:
        SetCirculationPumps(OFF, COUNTER_CLOCKWISE);
        return true;
    case StepCommand::OpenCirculationValve:
    case StepCommand::CloseCirculationValve:
        PrinterHelper::SetInkValves(step.command == StepCommand::OpenCirculationValve);
        return true;
    case StepCommand::MsHome:
        return PlatformHomeWithRetry();
    case StepCommand::MsEngage:
        // The result is not passed on, so unlike MsHome this step neither asks the operator nor
        // ends the script.
        MStation::Instance()->PlatformEngage(true);
        return true;
    case StepCommand::CarriageOut:
    case StepCommand::CarriageHome:
        SetCarriageMoveSpeed();
        Clock::SleepMs(MOVE_PAUSE_MS);
        MoveCarriage(step.command == StepCommand::CarriageOut
                         ? CARRIAGE_OUT_POS
                         : AppSettings::Config().CALIBRATION_HOME_POS,
                     CARRIAGE_MOVE_TIMEOUT_MS);
        return true;
    case StepCommand::CarriageOutAndWiperHome:
        CarriageOutAndWiperHome();
        return true;
    case StepCommand::TimeFire:
        TimeFire(step);
        return true;
    case StepCommand::Wait:
        Wait(step);
        return true;
    case StepCommand::Unknown:
        // `location` names the script line being run. An unsupported word costs just this log
        // entry, and the script continues.
        SysLog(LOG_WARNING, "%s: command '%s' not supported\n", qPrintable(location),
               step.word.toLatin1().constData());
        return true;
    default:
        return RunStationStep(step.command);
    }
}

// The results of the station calls are dropped. A command without a row matches nothing and still
// returns true.
bool SequenceCommands::RunStationStep(StepCommand command)
{
    MStation* station = MStation::Instance();
    for (const StationStep& entry : STATION_STEPS) {
        if (entry.command != command)
            continue;
        (station->*entry.first)();
        if (entry.second)
            (station->*entry.second)();
    }
    return true;
}

bool SequenceCommands::IntegerArgument(const Step& step, int& value)
{
    bool missing = false;
    const bool parsed = step.Integer(value, missing); // before `missing` is read
    return UsableArgument(step, parsed, missing, "a whole number");
}

bool SequenceCommands::DecimalArgument(const Step& step, double& value)
{
    bool missing = false;
    const bool parsed = step.Decimal(value, missing); // before `missing` is read
    return UsableArgument(step, parsed, missing, "a number");
}

// Skips the step in two ways: text that does not parse is logged with its place in the script,
// while an argument reported as missing but parsed is passed over without a warning.
bool SequenceCommands::UsableArgument(const Step& step, bool parsed, bool missing, const char* kind)
{
    if (!parsed)
        SysLog(LOG_WARNING, "%s: '%s' is not %s, step skipped\n", qPrintable(location),
               step.argument.toLatin1().constData(), kind);
    return parsed && !missing;
}

void SequenceCommands::Countdown(const Step& step)
{
    int seconds = 0;
    if (IntegerArgument(step, seconds))
        emit countdownUpdate(seconds);
}

void SequenceCommands::StartCirculation(const Step& step)
{
    if (step.argument.isEmpty())
        return;
    // The match is exact and case-sensitive: "cw" turns clockwise, while other text, "CW"
    // included, turns counter-clockwise.
    SetCirculationPumps(speed,
                        step.argument == QLatin1String("cw") ? CLOCKWISE : COUNTER_CLOCKWISE);
}

void SequenceCommands::SetCirculationPumps(PUMP_SPEED pumpSpeed, PUMP_DIRECTION direction)
{
    // No listed heads means the whole machine, not nothing. With a list, switching off also
    // reaches the listed colours only.
    if (heads.isEmpty()) {
        PrinterHelper::SetInkPumps(pumpSpeed, direction);
        return;
    }
    for (const QString& colour : heads)
        PrinterHelper::SetInkPump(colour, pumpSpeed, direction);
}

// Tries until the platform is home or the operator decides. Retry loops back to PlatformHome(),
// Ignore leaves the loop with true although the platform is not home, and Quit or a program exit
// gives false, which ends the script.
bool SequenceCommands::PlatformHomeWithRetry()
{
    MStation* station = MStation::Instance();
    bool result = true;
    while (!station->PlatformHome()) {
        emit pauseCountdown(true);
        EventSender(mainWindow)
            .PostEvent(new PlatformFailEvent(PLATFORM_NOT_LOWERED, PLATFORM_ERROR_CANCEL_SECONDS));
        // Waits for an answer without a time limit of its own. Only `exiting` breaks it from this
        // side; a plain cancel() takes effect after the step.
        while (!station->DoRetryPlatformNow() && !station->DoRetryPlatformQuit() &&
               !station->DoRetryPlatformIgnore() && !exiting) {
            QThread::yieldCurrentThread();
            Clock::SleepMs(OPERATOR_POLL_MS);
        }
        if (exiting) {
            SysLog(LOG_DEBUG, "Platform failure left unanswered: the program is ending");
            result = false;
            break;
        }
        if (station->DoRetryPlatformQuit())
            result = false;
        if (!station->DoRetryPlatformNow())
            break;
    }
    // Sent on every way out of the loop, so a countdown paused by a failure resumes; it is also
    // sent when the first try succeeded.
    emit pauseCountdown(false);
    return result;
}

void SequenceCommands::SetCarriageMoveSpeed()
{
    const APP_SETTINGS_CONFIG& config = AppSettings::Config();
    carriageMotion->SetVelAndAcc(float(config.CARRIAGE_WIPE_HEAD_SPEED),
                                 float(config.CARRIAGE_PRINT_ACCELERATION));
}

void SequenceCommands::MoveCarriage(double inches, int timeoutMs)
{
    carriageMotion->SetDestination(float(inches), false);
    // Neither the wait's result nor `reason` is read, so the step counts as done however the wait
    // returns.
    char reason = Motion::REASON_NOT_AWAITED;
    carriageMotion->WaitForMotionComplete(timeoutMs, &reason);
}

void SequenceCommands::CarriageOutAndWiperHome()
{
    SetCarriageMoveSpeed();
    if (PassCarriageOverWiper(*carriage, *carriageMotion, [this] { return Canceled(); }) ==
        WipePass::TIMED_OUT)
        SysLog(LOG_WARNING, "%s: carriage did not pass the wiper in time, wiper homed\n",
               qPrintable(location));
    // The wiper is homed whatever became of the pass, canceled and timed-out ones included, so it
    // does not stay engaged in the carriage's way.
    MStation::Instance()->WiperHome();
    // The carriage may still be moving once it has passed the wiper; a canceled step does not wait
    // for the rest of the move.
    if (!Canceled()) {
        char reason = Motion::REASON_NOT_AWAITED;
        carriageMotion->WaitForMotionComplete(WIPE_MOVE_TIMEOUT_MS, &reason);
    }
}

void SequenceCommands::TimeFire(const Step& step)
{
    int count = 0;
    if (!IntegerArgument(step, count))
        return;
    // A count of zero or less fires nothing.
    for (int i = 0; i < count; ++i)
        carriage->TimeFireNozzle(TIME_FIRE_MS);
}

void SequenceCommands::Wait(const Step& step)
{
    double seconds = 0;
    if (!DecimalArgument(step, seconds))
        return;
    // Slices shorter than the second the step counts in, so a cancel ends it soon.
    double remainingMs = seconds * 1000;
    // For 0.25 the remainder runs 250, 150, 50, 0, with sleeps of 100, 100 and 50 ms. A zero or
    // negative time does not enter the loop.
    while (remainingMs > 0 && !Canceled()) {
        const double slice = std::min<double>(remainingMs, WAIT_SLICE_MS);
        // Rounded up because truncation would turn a slice below 1 ms into no sleep at all.
        Clock::SleepMs(int(std::ceil(slice)));
        remainingMs -= slice;
    }
}

void SequenceCommands::CleanUp()
{
    SetCirculationPumps(OFF, COUNTER_CLOCKWISE);
    MStation* station = MStation::Instance();
    station->StopPumpsAndValves();
    station->WiperHome();
    // The carriage moves only once the platform reports home; otherwise it stays where it is and
    // the platform is not engaged. No operator is asked here.
    if (!station->PlatformHome())
        return;
    MoveCarriage(AppSettings::Config().CALIBRATION_HOME_POS, CLEANUP_MOVE_TIMEOUT_MS);
    station->PlatformEngage(true);
}

void SequenceCommands::ConsumeInk(double whiteInkUsage, double colorInkUsage)
{
    if (heads.isEmpty())
        CartridgeManager::Self()->ConsumeInk(whiteInkUsage, colorInkUsage);
    else
        CartridgeManager::Self()->ConsumeInk(heads, whiteInkUsage, colorInkUsage);
}

// False means the script was not named or could not be opened. A script that was stopped midway
// still returns true, and `failCode` 1 tells it apart from a complete run.
bool SequenceCommands::RunRoutine(const RoutineTexts& texts, bool skipBlankLines)
{
    if (scriptFile.isEmpty()) {
        SysLog(LOG_ERR, "%s script filename not set!", texts.scriptName);
        failCode = 1;
        return false;
    }
    QString relative = QStringLiteral("/MS%1/").arg(MStation::Instance()->GetUnit());
    // An empty folder text adds no level: unit 2 then gives "/MS2/" plus the script name. The
    // pointer is dereferenced, so it must not be null.
    if (*texts.folder)
        relative += QLatin1String(texts.folder) + '/';
    const QString path = SysRoot::AppDir() + relative + scriptFile;
    QFile script(path);
    if (!script.open(QIODevice::ReadOnly)) {
        SysLog(LOG_ERR, "Failed to open %s file %s\n", texts.fileWord, qPrintable(path));
        failCode = 1;
        return false;
    }
    if (texts.logOpened)
        SysLog(LOG_DEBUG, "Using open %s file %s\n", texts.fileWord, qPrintable(path));
    if (!RunScript(script, relative + scriptFile, skipBlankLines)) {
        SysLog(LOG_DEBUG, "%s", texts.canceledLog);
        CleanUp();
        failCode = 1;
    }
    return true;
}

bool SequenceCommands::RunScript(QIODevice& script, const QString& path, bool skipBlankLines)
{
    StepScriptReader reader(script, path);
    bool stepDone = true;
    QString line;
    while (reader.Next(line)) {
        // When blank lines are not skipped, they pass through Actions() like a step and are logged
        // there.
        if (skipBlankLines && line.isEmpty())
            continue;
        location = reader.Where();
        stepDone = Actions(line);
        // `canceled` is checked after each step, because a canceled step itself still returns
        // true.
        if (!stepDone || canceled)
            break;
    }
    // Steps run outside a script must not be logged under the last script line.
    location = QStringLiteral("step");
    return stepDone && !canceled;
}

InkRoutineThread::InkRoutineThread(Carriage* carriage, Motion* carriageMotion,
                                   const QList<QString>& inks, PUMP_SPEED speed,
                                   double whiteInkUsage, double colorInkUsage,
                                   const RoutineTexts& texts)
    : SequenceCommands(carriage, carriageMotion, inks, speed), whiteInkUsage(whiteInkUsage),
      colorInkUsage(colorInkUsage), texts(texts)
{
}

void InkRoutineThread::run()
{
    // Ink is booked for every script that was opened, in the full amounts given to the
    // constructor, even when the run was canceled partway. A script that could not be opened books
    // none.
    if (RunRoutine(texts, false))
        ConsumeInk(whiteInkUsage, colorInkUsage);
}
