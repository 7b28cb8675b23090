/*
 * Prints one copy of a job on its own thread, layer by layer, for as long as the reader yields
 * layers. Swaths are sent one behind the reader, because the moves of a swath depend on the edges
 * of the one after it. They are handed over ahead of the printing, so a layer ends with a wait
 * until the carriage's completed count has caught up. The operator's cancel, failures and lost
 * links all end in the same stop flag, and once the platform has been lowered the closing steps
 * that park the carriage run whether the print finished or stopped.
 */
#include "operations/printcontrolthread.h"

#include "core/appsettings.h"
#include "core/qelexception.h"
#include "devices/carriage.h"
#include "devices/motion.h"
#include "devices/mstation.h"
#include "jobs/jobfiles.h"
#include "jobs/jobvalues.h"
#include "jobs/printfileprocessor.h"
#include "operations/cartridgemanager.h"
#include "operations/platformmove.h"
#include "platform/clock.h"
#include "platform/syslog.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr double SLOW_SPEED = 3.0;         // in/s
constexpr double SLOW_ACCELERATION = 30.0; // in/s²
constexpr unsigned long LONG_MOVE_MS = 40000;
constexpr unsigned long SHORT_MOVE_MS = 20000;
constexpr int SLOW_SETTLE_MS = 1000;
constexpr int SPEED_SETTLE_MS = 250;
constexpr int WIPE_SETTLE_MS = 3000;
constexpr int WIPE_WITHOUT_TABLE_MOVE_MS = 7000;
constexpr int OBSTRUCTION_PAUSE_MS = 1000;
constexpr int WAVEFORM_SETTLE_MS = 200;
constexpr int LAYER_WAIT_POLL_MS = 20;
constexpr int DRAIN_POLL_MS = 200;
constexpr int DRAIN_STALL_POLLS = 100; // about 20 s without a completed swath
constexpr int HOME_POLL_MS = 500;
constexpr int SPIT_TRAY_POLLS = 20;
constexpr int SPIT_TRAY_POLL_MS = 250;
constexpr int NOZZLE_SPIT_MS = 250;
constexpr int SPIT_FREQUENCY = 3000;
constexpr int SPIT_FIRES_PER_COUNT = 100;

constexpr double SPIT_POSITION = 0.5;
constexpr double SPIT_SWATH_POSITION = 0.45;
constexpr double SPIT_TRIGGER = 0.53;
// Stands for the missing follow-up move of the last swath and of a spit swath.
constexpr double NO_MOVE = -1.0;
constexpr double NEAREST_MOVE = 0.01;
constexpr double EDGE_MARGIN = 1.0;
constexpr double WIPE_PASS_MARGIN = 3.0;
constexpr double PARK_OFFSET = 4.0;
constexpr double NEAR_HOME = 4.25;

constexpr int FULL_FRACTION_HEADS = 6;
constexpr double UNKNOWN_DROP_SIZE = 0.001;
constexpr double DEFAULT_DROP_SIZE = 7.0;

constexpr int PROGRESS_START = 5;
constexpr int PROGRESS_SPAN = 95;
constexpr int PROGRESS_MAX = 100;

constexpr double MAX_FIRE_INTERVAL = 0xFFFF; // encoder counts per dot, a 16-bit field

// Kept outside the thread object, since the count of prints since the last wipe has to carry over
// from one print thread to the next.
std::atomic<int> printCountWithoutWipe{0};

const APP_SETTINGS_CONFIG& Config()
{
    return AppSettings::Config();
}

// Expects a drop size from 1 to 5, where 3 picks the three-pulse limit. The number comes from the
// waveform name, which CheckLayer has compared with the known folders before.
int MaxFireFrequency(int dropSize)
{
    const MAX_FIRE_FREQUENCY_t& max = Config().MAX_FIRE_FREQUENCY;
    const int byDrop[] = {max.onepulse, max.twopulses, max.threepulses, max.fourpulses,
                          max.fivepulses};
    return byDrop[dropSize - 1];
}

// The ink cartridge a head draws from: its colour, the two white cartridges by head id.
QString CartridgeOf(const Printhead& head, const QString& colour)
{
    // The colour must come in lower case. A white head whose ID starts with "white1" in any letter
    // case draws from that cartridge, any other white head from "white2".
    if (colour != QLatin1String("white"))
        return colour;
    return head.ID().toLower().startsWith(QLatin1String("white1")) ? QStringLiteral("white1")
                                                                   : QStringLiteral("white2");
}

using RefusalKind = JobValues::Refusal::Kind;

// The log's detail names the value as the print computes it.
JobValueRefused OutsideMachine(RefusalKind kind, JobValues::Field field, double value,
                               JobValues::Range range, const QString& named)
{
    return JobValueRefused({kind, field, value, range,
                            QStringLiteral("Job value outside the machine: %1").arg(named)});
}

// A job that puts ink, or the table under it, outside the travel is refused; the offset
// named is the one that moves the print along that axis.
void CheckTravel(const char* what, JobValues::Field offset, double inches, double end)
{
    // Both ends of the travel are allowed. Testing for the inside also refuses a NaN, for which
    // both comparisons are false.
    if (inches >= 0 && inches <= end)
        return;
    throw OutsideMachine(RefusalKind::Travel, offset, inches, {0, end},
                         QStringLiteral("%1 %2 in (travel 0 to %3 in)")
                             .arg(QLatin1String(what))
                             .arg(inches)
                             .arg(end));
}

void CheckCarriage(const char* what, double inches)
{
    CheckTravel(what, JobValues::Field::LeftOffset, inches, JobValues::CarriageTravelEnd(Config()));
}

// The run-up and run-out beside the ink are the print's own margins: near an end of the
// travel they are shortened to it, the job is not refused for them. A move stops short of
// the travel's start, as a destination of 0 is no move.
double WithinCarriageTravel(double inches)
{
    // With a travel end of 40, a target of -0.6 becomes 0.01 and one of 41 becomes 40.
    return std::clamp(inches, NEAREST_MOVE, JobValues::CarriageTravelEnd(Config()));
}

void CheckTable(double inches)
{
    CheckTravel("table position", JobValues::Field::TopOffset, inches,
                JobValues::TableTravelEnd(Config()));
}

void CheckInk(const SwathEdges& edges)
{
    CheckCarriage("image edge", edges.left);
    CheckCarriage("image edge", edges.right);
}

// done x 95 / total + 5, saturated to an int.
int ProgressOf(qint64 done, qint64 total)
{
    // The total must not be zero, which the callers ensure. With 50 of 200 done, 50 x 95 / 200
    // gives 23 in whole numbers, and adding 5 makes 28.
    const qint64 value = done * PROGRESS_SPAN / total + PROGRESS_START;
    return int(std::clamp<qint64>(value, INT_MIN, INT_MAX));
}

// Refuses a layer whose values would divide by zero, give the heads no fire interval or
// name an unknown waveform folder.
void CheckLayer(const LAYER_SETTINGS_t& settings)
{
    // The negated tests refuse NaN along with zero and negative values.
    if (!(settings.hdpi > 0) || !(settings.vdpi > 0))
        throw QELException(QStringLiteral("Invalid layer resolution %1 x %2")
                               .arg(settings.hdpi)
                               .arg(settings.vdpi));
    const double countsPerInch = Config().ENCODER_COUNT_PER_INCH;
    const double interval = countsPerInch / settings.hdpi;
    // At 1800 counts per inch, 600 dpi gives 3 counts per dot and passes, while 3600 dpi gives 0.5
    // and is refused. The test is skipped when no positive encoder resolution is configured.
    if (countsPerInch > 0 && !(interval >= 1 && interval <= MAX_FIRE_INTERVAL))
        throw OutsideMachine(RefusalKind::Resolution, JobValues::Field::None, settings.hdpi, {},
                             QStringLiteral("hdpi %1").arg(settings.hdpi));
    // PrintLayer takes the first entry without looking, so an empty map has to end here.
    if (settings.waveforms.isEmpty())
        throw QELException("Layer names no waveform");
    for (const QString& value : settings.waveforms)
        if (!Carriage::WAVEFORM_FOLDERS.contains(value))
            throw QELException(QStringLiteral("Invalid layer waveform: %1").arg(value.left(16)));
}

} // namespace

// One layer as the print thread works through it.
struct PrintControlThread::Layer
{
    std::unique_ptr<LAYER_SETTINGS_t> settings;
    QString waveform;
    int dropSize = 0;
    double hdpi = 0;
    double vdpi = 0;
    double printSpeed = 0;
    double xOrigin = 0;
    // Where the table is sent with the next swath; it falls with each media advance.
    double tablePosition = 0;
    double carriageStart = 0;
    // Tells that the wiper is used for this layer, so a layer that ends early knows to lower it
    // again.
    bool wipes = false;
    // The swath that was read but not sent yet; the header below always belongs to it.
    SwathBuffer current;
    SWATH_INFO_t header{};
    int sent = 0;
    // The carriage counts spit swaths among the completed ones, so they are added to the totals
    // that progress is measured against.
    int spits = 0;
    // Stays true for the rest of the layer once two neighbouring swaths differ in direction.
    bool bidirectional = false;
};

PrintControlThread::PrintControlThread(const PrintMachine& parts,
                                       std::shared_ptr<PrintfileProcessor> reader,
                                       QObject* eventReceiver, bool nozzlePatternPrint)
    : EventSender(eventReceiver), machine(parts), fileProcessor(std::move(reader)),
      wasNozzlePrint(nozzlePatternPrint)
{
}

PrintControlThread::~PrintControlThread()
{
    // The thread uses this object's members, so the destructor blocks until it has ended.
    // Cancelling first keeps that from lasting until the print is finished.
    CancelPrint();
    wait();
}

void PrintControlThread::CancelPrint()
{
    // Set before the lock and whatever the phase, so a cancel outside the swath phase still stops
    // the print.
    stoppedByUser.store(true);
    std::lock_guard<std::mutex> lock(cancelMutex);
    if (!sendingSwaths)
        return;
    // The print thread may be held up in the reader or waiting for room on the carriage, where it
    // does not look at the flag; these calls release it.
    if (fileProcessor)
        fileProcessor->ReadCancel();
    machine.carriage->CancelRoomWait(true);
}

// The reader and the carriage are shared with the next print: a cancel reaches them only
// while this print reads and sends swaths.
void PrintControlThread::SetSendingSwaths(bool sending)
{
    std::lock_guard<std::mutex> lock(cancelMutex);
    sendingSwaths = sending;
    // Cleared at both ends of the swath phase, so a cancel meant for one print does not cut short
    // the waits of the next.
    machine.carriage->CancelRoomWait(false);
}

bool PrintControlThread::DecideWipe(int wipeAfterPrints, bool platformEngaged,
                                    int& printsWithoutWipe)
{
    // A setting of 0 turns wiping off. With 3 and uncapped heads, counts of 0, 1 and 2 print
    // without a wipe and become 1, 2 and 3; the fourth print finds 3 and wipes. The count restarts
    // at 1 because the wiping print counts itself.
    if (wipeAfterPrints > 0 && (platformEngaged || wipeAfterPrints <= printsWithoutWipe)) {
        printsWithoutWipe = 1;
        return true;
    }
    ++printsWithoutWipe;
    return false;
}

QString PrintControlThread::SwathsStalledText(const QString& jobPath)
{
    return tr("The carriage stopped completing the swaths of \"%1\".")
        .arg(JobFiles::JobName(jobPath));
}

int PrintControlThread::PrintCountWithoutWipe()
{
    return printCountWithoutWipe.load();
}

void PrintControlThread::SetPrintCountWithoutWipe(int count)
{
    printCountWithoutWipe.store(count);
}

// Plans the carriage for swath c from its own direction and that of the next swath n. With both
// forward, c from 5 to 15 and n starting at 5, it prints to 16, fires from 5 and returns to 4.
SwathMoves PrintControlThread::MovesBetween(const SwathEdges& c, const SwathEdges& n, double r)
{
    SwathMoves moves;
    if (!c.reverse && !n.reverse) {
        moves.printDest = c.right + EDGE_MARGIN;
        moves.afterDest = n.left - EDGE_MARGIN;
        moves.trigger = c.left;
    } else if (!c.reverse) {
        // Forward, then reverse: one move carries the carriage past both right edges, and the next
        // swath starts from there. With c.right 15, n.right 18 and r 0.1 it ends at 19.1.
        moves.printDest = std::max(c.right, n.right + r) + EDGE_MARGIN;
        moves.afterDest = moves.printDest;
        moves.trigger = c.left;
        moves.bidirectional = true;
    } else if (!n.reverse) {
        // The mirror case ends left of both left edges: c.left 5, n.left 3 and r 0.1 give min(5.1,
        // 3) - 1 = 2.
        moves.printDest = std::min(c.left + r, n.left) - EDGE_MARGIN;
        moves.afterDest = moves.printDest;
        moves.trigger = c.right + r;
        moves.bidirectional = true;
    } else {
        // Both reverse: prints to the left, then runs back to the right of the next swath without
        // firing.
        moves.printDest = c.left - EDGE_MARGIN;
        moves.afterDest = n.right + EDGE_MARGIN;
        moves.trigger = c.right;
    }
    return moves;
}

SwathMoves PrintControlThread::LastSwathMoves(const SwathEdges& last, double r)
{
    // No swath follows, so the carriage stays where the print move ends. A reverse swath from 5 to
    // 15 with r 0.1 fires from 15.1 and ends at 4.1.
    SwathMoves moves;
    if (last.reverse) {
        moves.printDest = last.left - EDGE_MARGIN + r;
        moves.trigger = last.right + r;
    } else {
        moves.printDest = last.right + EDGE_MARGIN;
        moves.trigger = last.left;
    }
    moves.afterDest = NO_MOVE;
    return moves;
}

void PrintControlThread::run()
{
    // Read once at the start; a different value later shows that the link was lost during this
    // print, even if it is back by then.
    linkGeneration = machine.carriage->LinkGeneration();
    feedFactor = Config().CALIBRATION_TABLE_FEED_FACTOR;
    int printsWithoutWipe = printCountWithoutWipe.load();
    // The platform state has to be read before PlatformHome below, as lowering it would hide that
    // the heads were capped.
    wipe = DecideWipe(Config().WIPE_AFTER_N_PRINT, machine.station->PlatformEngaged(),
                      printsWithoutWipe);
    printCountWithoutWipe.store(printsWithoutWipe);
    if (!machine.carriage->IsAmpStarted())
        machine.carriage->StartAmp();
    if (Config().OBSTRUCTION_DETECT)
        machine.tableMotion->LaserOn(true);
    // With the platform not lowered the carriage must stay put, so this return also leaves out
    // EndOfPrint and its parking moves.
    if (!PlatformHome()) {
        stoppedByUser.store(true);
        machine.tableMotion->LaserOn(false);
        return;
    }
    last_progress = 0;
    firstLayer = true;
    SetSendingSwaths(true);
    try {
        PrintLayers();
    } catch (const std::exception& error) {
        SysLog(LOG_DEBUG, "printcontrolthread run exception - %s\n", error.what());
        // The carriage told the operator of its lost link already: one box per loss.
        if (!CarriageLinkChanged()) {
            // A refused job value travels as its own event with the field and range; any other
            // error is shown as plain text.
            const auto* refused = dynamic_cast<const JobValueRefused*>(&error);
            PostEvent(refused ? new JobRefusedEvent(refused->refusal)
                              : new InfoEvent(QString::fromUtf8(error.what())));
        }
        stoppedByUser.store(true);
    }
    SetSendingSwaths(false);
    // A copy counts only when it printed something.
    if (!Stopped() && swathsSent == 0) {
        SysLog(LOG_ERR, "print ended without sending a swath\n");
        stoppedByUser.store(true);
    }
    EndOfPrint();
}

void PrintControlThread::PrintLayers()
{
    while (!Stopped()) {
        Layer layer;
        // The layer owns the settings from here on. A null result is the normal end of the file.
        layer.settings.reset(fileProcessor->ReadLayer());
        if (!layer.settings)
            return;
        PrintLayer(layer);
        swathsSent += layer.sent;
    }
}

void PrintControlThread::PrintLayer(Layer& layer)
{
    const LAYER_SETTINGS_t& settings = *layer.settings;
    CheckLayer(settings);
    // The first entry of the map serves the whole layer, and its text doubles as the drop size.
    layer.waveform = settings.waveforms.constBegin().value();
    layer.dropSize = layer.waveform.toInt();
    layer.hdpi = settings.hdpi;
    layer.vdpi = settings.vdpi;
    // Fires per second divided by dots per inch gives inches per second: 12000 at 600 dpi allows
    // 20 in/s, so a configured 30 would be cut to 20.
    layer.printSpeed =
        std::min(MaxFireFrequency(layer.dropSize) / layer.hdpi, Config().CARRIAGE_PRINT_SPEED);
    const USER_SETTINGS_t* user = fileProcessor->GetUserSettings();
    layer.xOrigin = Config().CALIBRATION_X_START_POS + user->xPrintOffset;
    const double tableBase = Config().TABLE_PRINT_Y_START_POS - feedFactor * user->yPrintOffset;

    layer.current = ReadSwath(layer.header);
    if (!layer.current)
        return; // a layer without swaths is skipped
    const SWATH_INFO_t& first = layer.header;
    // Lines divided by the vertical resolution are inches: 300 blank lines at 600 dpi with a feed
    // factor of 1 shift the start by 0.5 in.
    layer.tablePosition = tableBase + first.prependBlankLines * feedFactor / layer.vdpi;
    // A reverse swath starts at its right end: 6000 fires at 600 dpi put the start 10 in right of
    // the origin.
    layer.carriageStart = layer.xOrigin + (first.reverseFlag ? first.totalFires / layer.hdpi : 0);
    // An advance of an inch or more makes the bidirectional swaths go out with the flag to wait
    // for the table.
    if (first.postPrintMediaAdvance >= layer.vdpi)
        longAdvance = true;
    // Runs before the layer moves anything and before the start is clamped: ink outside the travel
    // refuses the job, a run-up outside it is only shortened.
    CheckInk(EdgesOf(first, layer));
    CheckTable(layer.tablePosition);
    layer.carriageStart = WithinCarriageTravel(layer.carriageStart);

    const bool ready = firstLayer ? PrepareFirstLayer(layer) : ColorLayerWait(layer);
    if (!ready || Stopped()) {
        // The wiper may be up already when the preparation fails or a stop comes in.
        if (layer.wipes)
            machine.station->WiperHome();
        return;
    }
    if (layer.wipes)
        WipePass();
    SetCarriageSpeed(layer.printSpeed, Config().CARRIAGE_PRINT_ACCELERATION);
    Clock::SleepMs(SPEED_SETTLE_MS);
    // The table reaches the layer's start in one of two ways: along with the move to the spit
    // position here, or with the plain move after the waveform is loaded.
    if (Config().TIME_FIRE_COUNT_BEFORE_PRINT > 0)
        SpitBeforePrint(layer);
    LoadLayerWaveform(layer);
    if (!Stopped() && Config().TIME_FIRE_COUNT_BEFORE_PRINT <= 0 &&
        !machine.carriage->SendMotion(layer.carriageStart, layer.tablePosition, true, false, true,
                                      false))
        throw QELException("Failed to move to the print start");
    machine.carriage->AutoHeadReset(true);
    progress = PROGRESS_START;
    // Without this reset PostProgress would drop the 5 of a new layer, as the previous layer ended
    // higher.
    last_progress = 0;
    PostProgress(progress);

    PrintSwaths(layer);
    // PrintSwaths leaves the final swath unsent in the layer, because it has no successor to plan
    // its moves by.
    if (!Stopped()) {
        SendLastSwath(layer);
        Drain(layer);
    }
    // Done after a stop too, since the swaths printed until then have used ink.
    BookInk(layer);
    firstLayer = false;
}

// Obstruction check of the table on its way to the first swath, and the wiper raised.
bool PrintControlThread::PrepareFirstLayer(Layer& layer)
{
    layer.wipes = wipe;
    if (wipe) {
        machine.station->WiperEngage();
        SetCarriageSpeed(SLOW_SPEED, SLOW_ACCELERATION);
    }
    if (!Config().OBSTRUCTION_DETECT) {
        // No table move fills the time on this path, so the raised wiper gets a fixed 7 s instead
        // of 3 s after the move.
        if (wipe)
            Clock::SleepMs(WIPE_WITHOUT_TABLE_MOVE_MS);
        return true;
    }
    machine.tableMotion->SetDestination(float(layer.tablePosition), true);
    char reason = Motion::REASON_NOT_AWAITED;
    const bool arrived = machine.tableMotion->WaitForMotionComplete(LONG_MOVE_MS, &reason);
    machine.tableMotion->LaserOn(false);
    if (!arrived || reason != Motion::REASON_COMPLETED) {
        SysLog(LOG_ERR, "Table motion did not complete!\n");
        stoppedByUser.store(true);
        // A machine that went away saw no obstruction: its lost link is reported instead.
        if (MachineLost())
            return false;
        PostEvent(new TableMotorOffEvent(int(reason)));
        Clock::SleepMs(OBSTRUCTION_PAUSE_MS);
        return false;
    }
    if (wipe)
        Clock::SleepMs(WIPE_SETTLE_MS);
    return true;
}

// Between two layers: the heads are capped while the operator loads the next colour.
bool PrintControlThread::ColorLayerWait(Layer& layer)
{
    // With a delay setting of 0 the layers follow each other directly, without capping, wipe or
    // question.
    if (Config().DELAY_TIME_BETWEEN_LAYER_PRINT == 0)
        return true;
    layer.wipes = Config().WIPE_AFTER_N_PRINT > 0;
    SetCarriageSpeed(SLOW_SPEED, SLOW_ACCELERATION);
    Clock::SleepMs(SLOW_SETTLE_MS);
    // The heads are capped only once the carriage has arrived at home; after a failed move the
    // platform stays down.
    if (MoveCarriage(Config().CALIBRATION_HOME_POS, LONG_MOVE_MS)) {
        if (!PlatformEngage())
            stoppedByUser.store(true);
    } else {
        SysLog(LOG_ERR, "Carriage motion did not complete!\n");
    }
    if (layer.wipes)
        machine.station->WiperEngage();
    if (!Stopped()) {
        // Set before the event is posted. The other way round, a quick answer could clear the flag
        // first and be overwritten, and the wait would not end.
        layerWaitInProgress.store(true);
        PostEvent(new ColorLayerWaitEvent);
        while (layerWaitInProgress.load() && !StoppedOrLost()) {
            QThread::yieldCurrentThread();
            Clock::SleepMs(LAYER_WAIT_POLL_MS);
        }
        layerWaitInProgress.store(false);
        if (!Stopped() && !PlatformHome())
            stoppedByUser.store(true);
    }
    if (!Stopped())
        return true;
    // Lets EndOfPrint skip its wait for the carriage to come near home, as this wait has already
    // sent it there.
    endedInLayerWait = true;
    return false;
}

// The carriage passes over the raised wiper.
void PrintControlThread::WipePass()
{
    // Home at 40 in and a carriage length of 12 give a target of 25. The wiper is lowered only
    // after the wait, so that it is up during the pass.
    MoveCarriage(Config().CALIBRATION_HOME_POS - Config().CARRIAGE_LENGTH - WIPE_PASS_MARGIN,
                 SHORT_MOVE_MS);
    machine.station->WiperHome();
}

void PrintControlThread::SpitBeforePrint(Layer& layer)
{
    if (Stopped())
        return;
    Carriage& carriage = *machine.carriage;
    carriage.SendMotion(SPIT_POSITION, layer.tablePosition, true, false, true, false);
    char reason = Motion::REASON_NOT_AWAITED;
    const bool moved = machine.carriageMotion->WaitForMotionComplete(LONG_MOVE_MS, &reason);
    if (!moved || reason != Motion::REASON_COMPLETED) {
        SysLog(LOG_ERR, "Could not fire before print due to carriage position error!  reason=%d\n",
               int(reason));
    } else {
        // Allows up to 20 polls of 250 ms, about 5 s. If the tray is not reached, only the
        // spitting is skipped and the print goes on.
        int polls = 0;
        while (polls < SPIT_TRAY_POLLS && !carriage.IsCarriageAtSpitTray()) {
            ++polls;
            Clock::SleepMs(SPIT_TRAY_POLL_MS);
        }
        if (polls == SPIT_TRAY_POLLS) {
            SysLog(LOG_ERR, "Could not fire before print because carriage not over spit tray!\n");
        } else {
            if (polls > 0)
                SysLog(LOG_DEBUG, "Needed to wait %d msecs before carriage was over spit tray!\n",
                       polls * SPIT_TRAY_POLL_MS);
            for (int i = 0; i < Config().TIME_FIRE_COUNT_BEFORE_PRINT && !Stopped(); ++i)
                carriage.TimeFireNozzle(NOZZLE_SPIT_MS);
        }
    }
    if (layer.wipes)
        Clock::SleepMs(WIPE_SETTLE_MS);
    layer.carriageStart = SPIT_POSITION;
}

void PrintControlThread::LoadLayerWaveform(const Layer& layer)
{
    Carriage& carriage = *machine.carriage;
    carriage.SetDPI(layer.hdpi, layer.vdpi);
    carriage.LoadWaveform(layer.waveform);
    carriage.SendWaveform();
    Clock::SleepMs(WAVEFORM_SETTLE_MS);
    carriage.ImageReset();
}

SwathEdges PrintControlThread::EdgesOf(const SWATH_INFO_t& swath, const Layer& layer) const
{
    SwathEdges edges;
    // The empty fires at both ends carry no ink and are cut off: 6000 fires with 600 empty on each
    // side, at 600 dpi and an origin of 2, put the ink from 3 to 11 in.
    edges.left = swath.emptyFiresToBegin / layer.hdpi + layer.xOrigin;
    edges.right = (swath.totalFires - swath.emptyFiresToEnd) / layer.hdpi + layer.xOrigin;
    edges.reverse = swath.reverseFlag != 0;
    return edges;
}

void PrintControlThread::PrintSwaths(Layer& layer)
{
    const double adjustment = Config().CALIBRATION_RIGHT_LEFT_ADJUSTMENT;
    while (!Stopped()) {
        SWATH_INFO_t nextHeader{};
        SwathBuffer next = ReadSwath(nextHeader);
        if (!next || Stopped())
            return;
        SwathMoves moves =
            MovesBetween(EdgesOf(layer.header, layer), EdgesOf(nextHeader, layer), adjustment);
        moves.printDest = WithinCarriageTravel(moves.printDest);
        moves.afterDest = WithinCarriageTravel(moves.afterDest);
        layer.bidirectional = layer.bidirectional || moves.bidirectional;
        // The swath's own advance is taken off before it is sent, so the position that goes with
        // it is the one for the next swath. At 600 dpi and a feed factor of 1, 300 lines are 0.5
        // in.
        layer.tablePosition -= layer.header.postPrintMediaAdvance * feedFactor / layer.vdpi;
        ++layer.sent;
        const int passCount = Config().SPIT_OPTION.passCount;
        // With a pass count of 10, one-way printing spits after swaths 10, 20 and 30,
        // bidirectional printing after 20 and 40, as two passes make one round trip.
        const bool spit =
            passCount > 0 && layer.sent % (layer.bidirectional ? 2 * passCount : passCount) == 0;
        if (spit) {
            // The follow-up move goes to the spit position instead of the next swath. A
            // bidirectional swath has no separate follow-up move, so its print move has to end
            // there.
            moves.afterDest = SPIT_SWATH_POSITION;
            if (layer.bidirectional)
                moves.printDest = SPIT_SWATH_POSITION;
        }
        SendSwath(layer, moves, layer.bidirectional && longAdvance);
        if (spit && !Stopped())
            SendSpit(layer);
        // Buffer and header move on together; the sent swath's buffer is freed by this assignment.
        layer.current = std::move(next);
        layer.header = nextHeader;
        ReportSwathProgress(layer);
    }
}

// A send the cancel cut short ends the print quietly; any other failure is an error.
void PrintControlThread::SendSwath(const Layer& layer, const SwathMoves& moves, bool waitForTable)
{
    const SWATH_INFO_t& swath = layer.header;
    // Repeated for each swath, since the check in PrintLayer covers only the first one.
    CheckInk(EdgesOf(swath, layer));
    CheckCarriage("trigger point", moves.trigger);
    CheckTable(layer.tablePosition);
    // Counts the fires between the ink's edges: 6000 with 600 empty at both ends leaves 4800.
    // Empty counts that exceed the total, or a negative sum of them, are refused below.
    const qint64 fires = qint64(swath.totalFires) - swath.emptyFiresToBegin - swath.emptyFiresToEnd;
    if (fires < 0 || fires > swath.totalFires)
        throw OutsideMachine(RefusalKind::Swath, JobValues::Field::None, double(fires), {},
                             QStringLiteral("%1 fires").arg(fires));
    const auto* data =
        reinterpret_cast<const unsigned char*>(layer.current.get() + SWATH_INFO_t::HeaderSize);
    const bool sent = machine.carriage->SendLayerSwath(
        moves.printDest, layer.tablePosition, moves.afterDest, moves.trigger, int(fires),
        swath.reverseFlag != 0, data, swath.compressedDataLength, swath.uncompressedDataLength,
        waitForTable);
    if (!sent && !Stopped())
        throw QELException("Failed to send layer swath");
    // Even an accepted send does not help if the link changed, because the swaths before it are
    // lost.
    ThrowIfLinkLost();
}

bool PrintControlThread::CarriageLinkChanged() const
{
    return machine.carriage->LinkGeneration() != linkGeneration;
}

bool PrintControlThread::MachineLost() const
{
    return CarriageLinkChanged() || machine.tableMotion->GetCan()->BusGone();
}

// A machine that went away ends the print as a stop does.
bool PrintControlThread::StoppedOrLost()
{
    if (!Stopped() && MachineLost())
        stoppedByUser.store(true);
    return Stopped();
}

// The image memory went with the device: what was sent is not printed.
void PrintControlThread::ThrowIfLinkLost() const
{
    if (CarriageLinkChanged())
        throw QELException("Lost the link to the carriage");
}

void PrintControlThread::SendSpit(Layer& layer)
{
    Carriage& carriage = *machine.carriage;
    carriage.SetTimeFireFrequency(SPIT_FREQUENCY);
    // Counted only when accepted; otherwise Drain would wait for a completed swath that does not
    // come. A configured fire count of 5 asks for 500 fires.
    if (carriage.SendSpitSwath(char(0xFF), Config().SPIT_OPTION.fireCount * SPIT_FIRES_PER_COUNT,
                               true, SPIT_TRIGGER, SPIT_SWATH_POSITION, NO_MOVE))
        ++layer.spits;
}

void PrintControlThread::PostProgress(int value)
{
    progress = value;
    // Only a rising value is posted, so the display does not go back within a layer and repeats
    // cause no events.
    if (value <= last_progress)
        return;
    PostEvent(new PrintProgressEvent(value));
    last_progress = value;
}

void PrintControlThread::ReportSwathProgress(const Layer& layer)
{
    const int swathcount = layer.settings->swathcount;
    if (swathcount > 0) {
        const int completed = machine.carriage->GetSwathCompleted();
        // With 95 swaths, 5 spits and 40 completed, 40 x 95 / 100 + 5 gives 43.
        const int value = ProgressOf(completed, qint64(swathcount) + layer.spits);
        if (value > PROGRESS_MAX)
            SysLog(LOG_ERR,
                   "Bad progress calculation, ignored: progress=%d swathCompleted=%d "
                   "swathcount=%d splitSwathCount=%d\n",
                   value, completed, swathcount, layer.spits);
        else
            PostProgress(value);
        return;
    }
    // Without a swath count from the job the value rises by one for every ten swaths sent: 200
    // give 25. From 960 on the result passes 100 and is only logged.
    if (layer.sent % 10 != 0)
        return;
    const int value = layer.sent / 10 + PROGRESS_START;
    if (value > PROGRESS_MAX)
        SysLog(LOG_ERR, "Bad progress calculation, ignored: progress=%d swathSent=%d\n", value,
               layer.sent);
    else
        PostProgress(value);
}

void PrintControlThread::SendLastSwath(Layer& layer)
{
    SwathMoves moves =
        LastSwathMoves(EdgesOf(layer.header, layer), Config().CALIBRATION_RIGHT_LEFT_ADJUSTMENT);
    // Only the print target is clamped. Clamping the follow-up target as well would turn NO_MOVE
    // into a real move to 0.01 in.
    moves.printDest = WithinCarriageTravel(moves.printDest);
    SendSwath(layer, moves, false);
    ++layer.sent;
    layer.current.reset();
    SysLog(LOG_ERR,
           "Starting progress check loop %d swathCompleted=%d swathSent=%d spitSwathCount=%d\n",
           progress, machine.carriage->GetSwathCompleted(), layer.sent, layer.spits);
}

// Waits until the carriage has printed every swath sent. When no swath completes for
// DRAIN_STALL_POLLS polls the print stops with a job error.
void PrintControlThread::Drain(const Layer& layer)
{
    Carriage& carriage = *machine.carriage;
    const int total = layer.sent + layer.spits;
    int completed = carriage.GetSwathCompleted();
    // Holds the count at its last change, while the other variable holds the latest reading.
    int counted = completed;
    int stalls = 0;
    while (!Stopped()) {
        const int blocks = carriage.GetDramFullBlocks();
        const int value = ProgressOf(completed, total);
        if (value > PROGRESS_MAX)
            SysLog(LOG_ERR,
                   "Bad progress calculation, ignored: progress=%d swathCompleted=%d "
                   "swathSent=%d spitSwathCount=%d\n",
                   value, completed, layer.sent, layer.spits);
        else if (value > last_progress)
            PostProgress(value);
        // Each newly completed swath restarts the stall count. At 200 ms a poll, the 101st poll in
        // a row without a change ends the print.
        if (completed != counted) {
            counted = completed;
            stalls = 0;
        } else if (++stalls > DRAIN_STALL_POLLS) {
            SysLog(LOG_ERR,
                   "Print progress stopped at %d swathCompleted=%d swathSent=%d "
                   "spitSwathCount=%d, dramData=%d\n",
                   progress, completed, layer.sent, layer.spits,
                   blocks * Carriage::DRAM_BLOCK_BYTES);
            stoppedByUser.store(true);
            PostEvent(new InfoEvent(SwathsStalledText(fileProcessor->GetFileName()), true));
            return;
        }
        // Tested after the progress report, so that the final 100 is posted before the return.
        if (completed >= total)
            return;
        // Ends a lost link at once with its own error, where the stall count would take about 20 s
        // and blame the swaths.
        ThrowIfLinkLost();
        Clock::SleepMs(DRAIN_POLL_MS);
        completed = carriage.GetSwathCompleted();
    }
}

void PrintControlThread::BookInk(const Layer& layer)
{
    double fraction = 1.0;
    if (Stopped()) {
        machine.tableMotion->LaserOn(false);
        const int completed = machine.carriage->GetSwathCompleted();
        const int swathcount = layer.settings->swathcount;
        const int denominator = swathcount > 0 ? swathcount : layer.sent;
        // A stopped layer books only its printed share: 30 of 120 swaths give 0.25. The clamp is
        // needed because the completed count includes spit swaths and can pass the denominator.
        fraction = denominator > 0 ? std::clamp(double(completed) / denominator, 0.0, 1.0) : 0.0;
    }
    const QHash<QString, double>& usage = layer.settings->inkusage;
    if (usage.isEmpty())
        return;
    const QVector<Printhead*>& heads = machine.carriage->GetHeads();
    // Usage is kept per colour but booked per head, so a colour found on two heads would count
    // twice without the halving.
    if (heads.size() > FULL_FRACTION_HEADS)
        fraction /= 2;
    QList<QString> names;
    QList<double> amounts;
    for (const Printhead* head : heads) {
        const QString colour = head->Color().toLower();
        const auto found = usage.constFind(colour);
        if (found == usage.constEnd())
            continue;
        // A drop size of practically zero counts as unknown and is replaced by 7.0; a usage of 2.0
        // at a fraction of 0.5 then books 7.0.
        const double drop =
            head->DropSize() <= UNKNOWN_DROP_SIZE ? DEFAULT_DROP_SIZE : head->DropSize();
        names.append(CartridgeOf(*head, colour));
        amounts.append(found.value() * drop * fraction);
    }
    machine.cartridges->ConsumeInk(names, amounts, false);
}

void PrintControlThread::EndOfPrint()
{
    Carriage& carriage = *machine.carriage;
    // Drops the swaths still waiting in the image memory and uncaps heads that a stopped layer
    // wait left capped. As the stop flag is set, a failing platform gets one attempt and no
    // question.
    if (Stopped()) {
        carriage.ImageReset();
        PlatformHome();
    }
    if (!machine.station->PlatformEngaged())
        carriage.SendMotion(Config().CALIBRATION_HOME_POS - PARK_OFFSET, Config().TABLE_LOAD_POS,
                            false, false, Stopped(), false);
    try {
        // A failed rewind is logged and turned into a request to unselect the jobs; it is caught
        // here so that the parking below still runs.
        fileProcessor->RewindToPrint();
    } catch (const std::exception& error) {
        SysLog(LOG_ERR, "fileProcessor->RewindToPrint() exception - %s\n", error.what());
        PostEvent(
            new PrinterJobEvent(new PrinterJobEventInfo(JOB_REQ_UNSELECT_ALL, QString(), 0, 0)));
    }
    if (!endedInLayerWait)
        WaitForCarriageNearHome();
    machine.tableMotion->LaserOn(false);
    SetCarriageSpeed(SLOW_SPEED, SLOW_ACCELERATION);
    Clock::SleepMs(SPEED_SETTLE_MS);
    MoveCarriage(Config().CALIBRATION_HOME_POS, SHORT_MOVE_MS);
}

// Until the carriage is near home or has stopped moving.
void PrintControlThread::WaitForCarriageNearHome()
{
    // Without a positive resolution the counts cannot be turned into inches, so there is nothing
    // to wait by.
    const double countsPerInch = Config().ENCODER_COUNT_PER_INCH;
    if (countsPerInch <= 0)
        return;
    int previous = machine.carriage->GetEncoderPos();
    for (;;) {
        // The limit of 4.25 in is a little wider than the 4 in park offset, so a carriage that has
        // reached the park position counts as near.
        if (std::abs(previous / countsPerInch - Config().CALIBRATION_HOME_POS) <= NEAR_HOME)
            return;
        Clock::SleepMs(HOME_POLL_MS);
        const int now = machine.carriage->GetEncoderPos();
        // The same count after half a second means the carriage stands still, which also ends the
        // wait for one that did not start.
        if (now == previous)
            return;
        previous = now;
    }
}

bool PrintControlThread::PlatformHome()
{
    return MovePlatform(false);
}

bool PrintControlThread::PlatformEngage()
{
    return MovePlatform(true);
}

// The operator is asked only while the thread waits for the answer; a stop or a machine
// that went away gives up.
bool PrintControlThread::MovePlatform(bool engage)
{
    // A platform already in the wanted state gets no command. Otherwise an ignored failure counts
    // as success, and only a quit returns false.
    if (machine.station->PlatformEngaged() == engage)
        return true;
    return MovePlatformWithRetry(*machine.station,
                                 engage ? PlatformMove::ENGAGE : PlatformMove::LOWER, *this,
                                 [this] { return StoppedOrLost(); }) != PlatformOutcome::QUIT;
}

PrintControlThread::SwathBuffer PrintControlThread::ReadSwath(SWATH_INFO_t& header)
{
    // The header is written only when there is a swath; at the end of the layer it keeps its old
    // content.
    SwathBuffer buffer(fileProcessor->ReadSwath());
    if (buffer)
        header = PrintfileProcessor::SwathHeader(buffer.get());
    return buffer;
}

void PrintControlThread::SetCarriageSpeed(double velocity, double acceleration)
{
    machine.carriageMotion->SetVelAndAcc(float(velocity), float(acceleration));
}

// True when the move completed in time.
bool PrintControlThread::MoveCarriage(double inches, unsigned long timeoutMs)
{
    machine.carriageMotion->SetDestination(float(inches), false);
    char reason = Motion::REASON_NOT_AWAITED;
    return machine.carriageMotion->WaitForMotionComplete(timeoutMs, &reason) &&
           reason == Motion::REASON_COMPLETED;
}
