#pragma once

#include "core/msgevent.h"
#include "jobs/jobinfo.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

class PrintfileProcessor;
class QThread;
class QWidget;
struct PRINT_SETTINGS_t;
struct USER_SETTINGS_t;

// The store of received jobs: the job files of the job folder in time order, the queue
// of newly received jobs, the job shown on the main screen (its reader and the shown-job
// record) and the two job receivers. Tells the screen areas through events what to show.
// Main thread only.
class Jobs : public QObject
{
    Q_OBJECT

public:
    // `parent` (the central widget) receives the store's events and parents its boxes.
    // With `startReceivers` the USB and network receivers are made and started.
    explicit Jobs(QWidget* parent, bool startReceivers = true);
    ~Jobs() override;

    // The record of the job shown on the main screen; one per process.
    static JobInfo& GetJobInfo();
    // All copies of the shown job printed (true when no job is shown).
    static bool CompletedCopies();

    // The job folder, "/media/internal" on the device.
    static QString JobFolder();

    // The TCP and UDP port the network receiver opens (46947); tests that build the
    // store with its receivers pick 0, a free port, so they can run side by side.
    static void SetNetworkPort(quint16 port);
    // The job files ("*.tovarn", any case) of `folder` as absolute paths: oldest first by
    // modification time to the second, equal times in descending order of name.
    static QStringList JobList(const QString& folder);

    // Reception steps reported by the receivers. A reception is known by its path, so
    // receptions over both receivers may overlap.
    void JobStart(const QString& jobFilename);
    // The head and preview of a job being received are stored. With an empty path, the
    // oldest reception not yet announced whose preview can be read (else the oldest).
    void JobPreviewImageReady(const QString& jobFilename = QString());
    void JobSaved(const QString& jobFilename);
    void JobCanceled(const QString& jobFilename);
    void JobRemove(const QString& jobFilename);
    void JobRemoved(const QString& jobFilename);

    // Operator steps.
    void JobSelect(const QString& jobFilename);
    void JobSelect(const QString& jobFilename, bool nextJob, bool prevJob);
    void JobNext();
    void JobPrev();
    void JobDelete(const QString& jobFile, bool noWarning);
    void JobUnselectAll();

    // Print steps reported by the controller.
    // Before a print: false when the shown job cannot be printed to its end (its file was
    // cut short or damaged). The operator was told then, the store's own file removed and
    // the job that deleting it would show put in its place.
    bool ShownJobWhole();
    void UpdateUserSettings();
    void OneCopyPrinted(bool stoppedByUser);
    void PrintProgress(int percent);
    void CanceledPrinting();
    void PreparingPrinting();
    void JobWaitPrinting();
    void ColorLayerWaitPrinting(bool wait);

    // The shown job's facts as texts (quality, dot range, underbase) in the language
    // installed now; called again after a language change.
    void SetShownJobTexts();

    QString GetSelected() const { return GetJobInfo().GetJobPath(); }
    bool JobSaveInProgress() const { return !receptions.isEmpty(); }
    bool IsBeingReceived(const QString& path) const;
    // True while a print of `path` is awaited, prepared, runs or is being cancelled.
    bool PrintUses(const QString& path) const;
    // The most recently started reception still running; empty when none.
    QString GetJobSaveName() const;
    bool JobSaveSuccess() const { return printJobSaveSuccess; }
    // The shown job's reader. A print keeps its own reference for as long as it reads,
    // so the store may move on to other jobs meanwhile.
    std::shared_ptr<PrintfileProcessor> GetFileProcessor() const { return fileProcessor; }
    bool ShownJobIs(const QString& path) const { return ReaderReads(fileProcessor, path); }
    void RemoveNewJob(const QString& path) { newJobs.removeOne(path); }
    QStringList NewJobs() const { return newJobs; }
    void SetHeadsCount(int count) { headsCount = count; }
    // Where the store reads the printer state (a PRINTER_STATE value).
    void SetPrinterStateSource(std::function<int()> source) { printerState = std::move(source); }

    // Display texts of the shown job (rich text where the underbase is marked).
    QString FormatQualityStr(const PRINT_SETTINGS_t* ps) const;
    static QString FormatDotSizeStr(const PRINT_SETTINGS_t* ps);
    static QString FormatDimensionStr(const USER_SETTINGS_t* us);
    static QString FormatUnderbaseStr(const PRINT_SETTINGS_t* ps);

signals:
    // The job being printed lost its reception; the controller cancels the print.
    void CancelPrint();

public slots:
    void StartedPrinting();
    void StoppedPrinting();

private:
    struct Reception
    {
        QString path;
        bool previewAnnounced = false;
    };

    // The job shown once a job is gone, and whether it has a newer and an older neighbour.
    struct Successor
    {
        QString path;
        bool nextJob = false;
        bool prevJob = false;
    };

    bool GetNextJobFiles(const QString& jobFileName, QString& next, QString& nextNext) const;
    bool GetPrevJobFiles(const QString& jobFileName, QString& prev, QString& prevPrev) const;
    void SetCurrentlySelected(const QString& next, const QString& prev, const QString& nextNext,
                              const QString& prevPrev);
    void SetNeighbours(const QString& next, const QString& prev, const QString& nextNext,
                       const QString& prevPrev);
    void ForgetJob(const QString& path);
    Successor SuccessorOf(const QString& jobFile) const;
    void ShowSuccessor(const Successor& successor);
    void RefuseSelection(const QString& jobFilename, const QString& what);
    bool ShowOpenFailure(const QString& jobFilename, const QString& what);
    void ShowTransferFailure();
    void OfferAsNextJob(const QString& path);
    void TakeNewJob(const QString& path);
    void DropDeletedNewJobs();
    void EndReception(const QString& path, bool success);
    int ReceptionFor(const QString& path) const;
    QString PreviewReadyReception() const;
    bool ReaderReads(const std::shared_ptr<PrintfileProcessor>& reader, const QString& path) const;
    void UpdateTempFile(QString& jobfile);
    void ReopenShownJob(const QString& path);
    void CheckTempFiles();
    void RemoveExpiredFiles(const QString& curFile);
    int PrinterState() const;

    void SendJobSelectedEvent();
    void SendJobViewEvent(bool nextJob, bool prevJob);
    // A swipe found no job that way: the screen shows the shown job again.
    void StayOnShownJob();
    void SendNewJobEvent(bool newJob);
    void SendJobStatusEvent(int status);
    void SendJobSaveInProgressEvent(const QString& savePath);

    void StartUsbListener(QWidget* parent);
    void StartIpListener(QWidget* parent);
    void StopListeners();

    std::shared_ptr<PrintfileProcessor> fileProcessor;
    // The reader a print uses from its preparation to its end.
    std::shared_ptr<PrintfileProcessor> printReader;
    QList<Reception> receptions;
    bool printJobSaveSuccess = false;
    QStringList newJobs;
    QString lastShownJob;
    QWidget* mainwindow;
    EventSender event;
    QThread* usbListener = nullptr;
    QThread* ipListener = nullptr;
    int headsCount = 0;
    std::function<int()> printerState;
};
