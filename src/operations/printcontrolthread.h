#pragma once

#include "core/msgevent.h"
#include "core/qelexception.h"
#include "jobs/jobvalues.h"

#include <QString>
#include <QThread>
#include <atomic>
#include <memory>
#include <mutex>

class Carriage;
class CartridgeManager;
class Motion;
class MStation;
class PrintfileProcessor;
struct LAYER_SETTINGS_t;
struct SWATH_INFO_t;

// A job value the machine cannot print: the print refuses the job.
class JobValueRefused : public QELException
{
public:
    explicit JobValueRefused(const JobValues::Refusal& refusal)
        : QELException(refusal.detail), refusal(refusal)
    {
    }

    const JobValues::Refusal refusal;
};

// A job refused for a value, for the controller to word; its text is the log's detail.
class JobRefusedEvent : public InfoEvent
{
public:
    explicit JobRefusedEvent(const JobValues::Refusal& refusal)
        : InfoEvent(refusal.detail, true), refusal(refusal)
    {
    }

    const JobValues::Refusal refusal;
};

// The parts of the machine a print drives.
struct PrintMachine
{
    Carriage* carriage = nullptr;
    Motion* carriageMotion = nullptr;
    Motion* tableMotion = nullptr; // also owns the table laser
    MStation* station = nullptr;
    CartridgeManager* cartridges = nullptr;
};

// Where one swath sends the carriage: the print move, the move after it and the position
// firing starts from.
struct SwathMoves
{
    double printDest = 0;
    double afterDest = 0;
    double trigger = 0;
    bool bidirectional = false; // the direction changes between this swath and the next
};

// Left and right edges of a swath's printed part, in inches on the carriage axis.
struct SwathEdges
{
    double left = 0;
    double right = 0;
    bool reverse = false;
};

// Prints one copy of a stored job: reads it layer by layer and swath by swath, prepares
// the station, carriage and table for each layer, hands every swath with its moves to
// the carriage, waits until the carriage has printed everything, books the ink and
// finally rewinds the job for another copy and parks the carriage. Talks to the
// controller by posted events and by the flags it sets from the GUI thread.
class PrintControlThread : public QThread, public EventSender
{
    Q_OBJECT

public:
    PrintControlThread(const PrintMachine& machine, std::shared_ptr<PrintfileProcessor> reader,
                       QObject* eventReceiver, bool nozzlePatternPrint);
    ~PrintControlThread() override;

    // Stops the print at its next check; while swaths are read and sent, a read waiting for
    // job data and a wait for image memory give up too. Later, once the print has let go of
    // the reader and the carriage, they are left as they are for the next print.
    void CancelPrint();
    // True after a cancel and after any abnormal end of the print.
    bool PrintStoppedByUser() const { return stoppedByUser.load(); }
    // The controller clears the flag to end the wait between two layers.
    void SetLayerWaitInProgress(bool wait) { layerWaitInProgress.store(wait); }
    bool GetLayerWaitInProgress() const { return layerWaitInProgress.load(); }
    bool wasNozzlePatternPrint() const { return wasNozzlePrint; }

    // Lower or raise the station's platform, asking the operator after each failure.
    // True on success or when the operator chose Ignore.
    bool PlatformHome();
    bool PlatformEngage();

    // Decides whether a print wipes the heads first and counts the prints since the
    // last wipe in `printsWithoutWipe`.
    static bool DecideWipe(int wipeAfterPrints, bool platformEngaged, int& printsWithoutWipe);
    // The job error of a print whose swaths stopped completing on the carriage.
    static QString SwathsStalledText(const QString& jobPath);
    // Prints since the heads were last wiped before a print (process-wide, not stored).
    static int PrintCountWithoutWipe();
    static void SetPrintCountWithoutWipe(int count);

    // The moves of swath `current` followed by swath `next`; `adjustment` is the
    // right-left adjustment of reverse swaths.
    static SwathMoves MovesBetween(const SwathEdges& current, const SwathEdges& next,
                                   double adjustment);
    // The moves of the last swath of a layer.
    static SwathMoves LastSwathMoves(const SwathEdges& last, double adjustment);

protected:
    void run() override;

private:
    struct Layer;
    using SwathBuffer = std::unique_ptr<char[]>;

    bool Stopped() const { return stoppedByUser.load(); }
    // The carriage's USB device went away (and maybe came back) since the print began.
    bool CarriageLinkChanged() const;
    // The CAN bus is gone, or the carriage's link changed since the print began.
    bool MachineLost() const;
    bool StoppedOrLost();
    void ThrowIfLinkLost() const;
    void SetSendingSwaths(bool sending);
    void PrintLayers();
    void PrintLayer(Layer& layer);
    bool PrepareFirstLayer(Layer& layer);
    bool ColorLayerWait(Layer& layer);
    void WipePass();
    void SpitBeforePrint(Layer& layer);
    void LoadLayerWaveform(const Layer& layer);
    void PrintSwaths(Layer& layer);
    void SendSwath(const Layer& layer, const SwathMoves& moves, bool waitForTable);
    void SendSpit(Layer& layer);
    void PostProgress(int value);
    void ReportSwathProgress(const Layer& layer);
    void SendLastSwath(Layer& layer);
    void Drain(const Layer& layer);
    void BookInk(const Layer& layer);
    void EndOfPrint();
    void WaitForCarriageNearHome();
    bool MovePlatform(bool engage);
    SwathBuffer ReadSwath(SWATH_INFO_t& header);
    SwathEdges EdgesOf(const SWATH_INFO_t& swath, const Layer& layer) const;
    void SetCarriageSpeed(double velocity, double acceleration);
    bool MoveCarriage(double inches, unsigned long timeoutMs);

    PrintMachine machine;
    std::shared_ptr<PrintfileProcessor> fileProcessor;
    std::atomic<bool> stoppedByUser{false};
    std::atomic<bool> layerWaitInProgress{false};
    std::mutex cancelMutex;
    bool sendingSwaths = false; // under cancelMutex
    int progress = 0;
    int last_progress = 0;
    const bool wasNozzlePrint;

    // State of the running print.
    double feedFactor = 0;
    bool wipe = false;
    bool firstLayer = true;
    bool longAdvance = false;
    bool endedInLayerWait = false;
    int swathsSent = 0;
    int linkGeneration = 0; // of the carriage when the print started
};
