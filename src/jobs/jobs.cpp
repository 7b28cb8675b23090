/*
 * Keeps the list of received jobs in step with the job folder and decides which job is shown,
 * offered next and deleted. A reception passes through JobStart, JobPreviewImageReady and then
 * JobSaved or JobCanceled, while the selection methods scan the folder in time order, open a
 * reader, fill the shared JobInfo and post events to the screen. Two shared readers split the
 * work: fileProcessor belongs to the shown job and printReader to the running print, so showing
 * another job leaves a print its file. Message boxes run an event loop, so the shown job is
 * compared again after each before it is changed.
 */
#include "jobs/jobs.h"

#include "core/appsettings.h"
#include "core/logger.h"
#include "core/printerstate.h"
#include "core/qelexception.h"
#include "jobs/jobfiles.h"
#include "jobs/jobsettings.h"
#include "jobs/printfileprocessor.h"
#include "platform/syslog.h"
#include "platform/sysroot.h"
#include "widgets/messagebox.h"
#include "widgets/timerbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <vector>

#include "jobs/helper.h"
#include "jobs/ipdevicethread.h"
#include "jobs/usbdevicethread.h"

namespace {

// Atomic because listeners run as threads of their own. A new value counts only for an IP listener
// started afterwards, since StartIpListener reads it once.
std::atomic<quint16>& NetworkPort()
{
    static std::atomic<quint16> port{46947};
    return port;
}

const int transferFailureSeconds = 10;

// One file of a job list with what orders it.
struct JobEntry
{
    // In absolute form, so IndexOf can compare it directly with the result of Absolute.
    QString path;
    QString name;
    // Modification time in whole seconds; files written within the same second tie and are then
    // ordered by name.
    qint64 seconds;
};

// List order: older first; equal times in descending order of name.
bool Before(const JobEntry& a, const JobEntry& b)
{
    if (a.seconds != b.seconds)
        return a.seconds < b.seconds;
    // The operands are swapped to get descending names: of "a.tovarn" and "b.tovarn" saved in the
    // same second, "b.tovarn" comes first. Equal entries yield false both ways, which std::sort
    // requires.
    return b.name < a.name;
}

// Reads the folder afresh at each call, so the result is a snapshot that later renames and
// deletions do not change. Names reserved as empty files stay out of it until they have content.
std::vector<JobEntry> Entries(const QString& folder, const QString& pattern)
{
    QDir dir(folder);
    // Without QDir::Hidden the hidden reception marks are left out. Qt's own sorting is off
    // because Before orders the entries below.
    const QFileInfoList files =
        dir.entryInfoList(QStringList(pattern), QDir::Files, QDir::Unsorted);
    std::vector<JobEntry> entries;
    entries.reserve(size_t(files.size()));
    for (const QFileInfo& file : files) {
        if (file.size() == 0) // an empty file is no job
            continue;
        entries.push_back({file.absoluteFilePath(), file.fileName(),
                           file.fileTime(QFileDevice::FileModificationTime).toSecsSinceEpoch()});
    }
    std::sort(entries.begin(), entries.end(), Before);
    return entries;
}

std::vector<JobEntry> JobEntries(const QString& folder)
{
    // The pattern must match to the end of the name, so "logo.tovarn.temp" is not listed until
    // UpdateTempFile has given it a name ending in the job extension.
    return Entries(folder, QStringLiteral("*") + JobFiles::extension);
}

// The jobs `store` offers from `folder`: a file a receiver writes before the store was told
// of its start is no job yet.
std::vector<JobEntry> OfferedJobs(const Jobs& store, const QString& folder)
{
    // The files are listed before the marks, and this order matters. A mark is set before its file
    // is opened, so a reception starting between the two listings is missing from the entries. The
    // other way round its file would be listed with no mark known for it.
    std::vector<JobEntry> entries = JobEntries(folder);
    const QStringList marked = JobFiles::MarkedJobs(folder);
    if (marked.isEmpty())
        return entries;
    // A marked file stays in the list once JobStart has recorded its reception, which lets a job
    // be shown and chosen while it is still arriving.
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const JobEntry& entry) {
                                     return marked.contains(entry.name) &&
                                            !store.IsBeingReceived(entry.path);
                                 }),
                  entries.end());
    return entries;
}

QString Absolute(const QString& path)
{
    // An empty path stays empty, so in SamePath two missing jobs are equal and a missing one never
    // equals a real file. Symbolic links are not resolved.
    return path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
}

bool SamePath(const QString& a, const QString& b)
{
    return Absolute(a) == Absolute(b);
}

// The folder whose list holds `path`; the job folder when there is no path.
QString FolderOf(const QString& path)
{
    return path.isEmpty() ? Jobs::JobFolder() : QFileInfo(path).absolutePath();
}

int IndexOf(const std::vector<JobEntry>& entries, const QString& path)
{
    // Gives -1 for a path that is not listed, such as an empty one, a ".temp" name or a file that
    // was deleted meanwhile.
    const QString absolute = Absolute(path);
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].path == absolute)
            return int(i);
    return -1;
}

// Where `path` stands in list order; nothing when the file does not exist.
bool KeyOf(const QString& path, JobEntry& key)
{
    // The key is read from the disk and not from a list, so a job that OfferedJobs leaves out
    // still has a place among the others. `key` is unchanged when the file is missing.
    const QFileInfo file(path);
    if (!file.exists())
        return false;
    key = {file.absoluteFilePath(), file.fileName(),
           file.fileTime(QFileDevice::FileModificationTime).toSecsSinceEpoch()};
    return true;
}

QString BlackLabel(const QString& label)
{
    // The closing space keeps the label apart from the text that callers append.
    return QStringLiteral("<span style=\"background-color: black; color: white\">") + label +
           QStringLiteral("</span> ");
}

QString Resolution(double hdpi, double vdpi, int passes)
{
    // The resolutions are cut to whole numbers: 600.0, 300.0 and 2 passes give "600x300-2".
    return QString::asprintf("%dx%d-%d", int(hdpi), int(vdpi), passes);
}

APP_SETTINGS_CONFIG& Settings()
{
    return AppSettings::Config();
}

} // namespace

Jobs::Jobs(QWidget* parent, bool startReceivers) : mainwindow(parent), event(parent)
{
    // Must run before the receivers start: it deletes marked files, and the file of a fresh
    // reception carries a mark too.
    JobFiles::RemoveUnfinished(JobFolder());
    // Jobs received whole whose name was not yet kept when the program ended.
    CheckTempFiles();
    if (!startReceivers)
        return;
    StartUsbListener(parent);
    StartIpListener(parent);
}

Jobs::~Jobs()
{
    // The receivers are stopped and waited for here, before the members of this object are
    // destroyed.
    fileProcessor.reset();
    StopListeners();
}

JobInfo& Jobs::GetJobInfo()
{
    // One record for the whole program, created at the first call and shared by all callers
    // through the reference.
    static JobInfo jobInfo;
    return jobInfo;
}

bool Jobs::CompletedCopies()
{
    // Also true when no job is shown, because cleared info holds 0 of 0 copies. Automatic advance
    // can therefore start from an empty screen.
    const JobInfo& info = GetJobInfo();
    return info.GetCopiesCompleted() >= info.GetPrintCopies();
}

QString Jobs::JobFolder()
{
    return SysRoot::Path("/media/internal");
}

QStringList Jobs::JobList(const QString& folder)
{
    // Built from JobEntries and not OfferedJobs, so files still marked as being received are
    // included.
    QStringList paths;
    for (const JobEntry& entry : JobEntries(folder))
        paths << entry.path;
    return paths;
}

// ---- receivers ------------------------------------------------------------------------

void Jobs::SetNetworkPort(quint16 port)
{
    NetworkPort() = port;
}

void Jobs::StartUsbListener(QWidget* parent)
{
    // The pointer is kept for StopListeners, which casts it back to this exact type, stops the
    // thread and deletes it.
    auto* listener = new USBDeviceThread(parent, &PrinterHelper::GetQueryInfo);
    listener->Start();
    usbListener = listener;
}

void Jobs::StartIpListener(QWidget* parent)
{
    auto* listener = new IPDeviceThread(parent, NetworkPort());
    // Moved before the start, so that queued slots and events of the listener object run in its
    // own thread and not in the caller's.
    listener->moveToThread(listener);
    listener->Start();
    ipListener = listener;
}

void Jobs::StopListeners()
{
    // Each listener is asked to stop, waited for and only then deleted, since destroying a running
    // QThread ends the program. Null pointers are skipped and both are cleared at the end, so the
    // call also works when no receiver was started or when it is repeated.
    if (auto* listener = static_cast<USBDeviceThread*>(usbListener)) {
        listener->StopListening();
        listener->wait();
        delete listener;
    }
    if (auto* listener = static_cast<IPDeviceThread*>(ipListener)) {
        listener->Stop();
        listener->wait();
        delete listener;
    }
    usbListener = ipListener = nullptr;
}

// ---- receptions -----------------------------------------------------------------------

int Jobs::ReceptionFor(const QString& path) const
{
    // Compares the text exactly, unlike SamePath, so a reception is found only under the spelling
    // that was given to JobStart.
    for (int i = 0; i < receptions.size(); ++i)
        if (receptions[i].path == path)
            return i;
    return -1;
}

bool Jobs::IsBeingReceived(const QString& path) const
{
    return !path.isEmpty() && ReceptionFor(path) >= 0;
}

QString Jobs::GetJobSaveName() const
{
    // Receptions are appended as they start, so with several running this is the one that started
    // last.
    return receptions.isEmpty() ? QString() : receptions.last().path;
}

QString Jobs::PreviewReadyReception() const
{
    // Picks a reception for a preview announcement that came without a name. With A and B both
    // unannounced and only B's preview readable the result is B; with neither readable it is A,
    // the older one. Empty when every reception has been announced.
    QString oldest;
    for (const Reception& reception : receptions) {
        if (reception.previewAnnounced)
            continue;
        if (!PrintfileProcessor::GetPreviewImage(reception.path).isNull())
            return reception.path;
        if (oldest.isEmpty())
            oldest = reception.path;
    }
    return oldest;
}

void Jobs::EndReception(const QString& path, bool success)
{
    // An unknown path removes nothing, but the outcome is recorded all the same.
    const int index = ReceptionFor(path);
    if (index >= 0)
        receptions.removeAt(index);
    printJobSaveSuccess = success;
}

bool Jobs::ReaderReads(const std::shared_ptr<PrintfileProcessor>& reader, const QString& path) const
{
    return reader && SamePath(reader->GetFileName(), path);
}

bool Jobs::PrintUses(const QString& path) const
{
    // The print takes printReader in PreparingPrinting. While a job only waits, the shown reader
    // is the one that will be printed, so it counts as in use in these three states.
    const int state = PrinterState();
    const bool printState =
        state == PRINTER_JOB_WAIT || state == PRINTER_PREPARING || state == PRINTER_PRINTING;
    return ReaderReads(printReader, path) || (printState && ReaderReads(fileProcessor, path));
}

void Jobs::JobStart(const QString& jobFilename)
{
    // Recorded before anything else, so that IsBeingReceived is already true for whatever follows.
    receptions.append({jobFilename});
    // A folder scan may have shown it before its start was told: it is not new then.
    if (SamePath(jobFilename, GetJobInfo().GetJobPath()))
        return;
    // The queue keeps the order of arrival; JobNext and the automatic advance take from its front.
    newJobs.append(jobFilename);
    SendNewJobEvent(true);
}

void Jobs::JobPreviewImageReady(const QString& jobFilename)
{
    const QString saving = jobFilename.isEmpty() ? PreviewReadyReception() : jobFilename;
    const int index = ReceptionFor(saving);
    if (index < 0)
        return;
    // Set so that the next announcement without a name moves on to another reception.
    receptions[index].previewAnnounced = true;
    JobInfo& jobInfo = GetJobInfo();
    if (PrinterState() == PRINTER_IDLE) {
        // The oldest new job is shown, which need not be the one whose preview has just arrived.
        // When the conditions for advancing are not met, the arriving job is only offered as the
        // next one, and only if no next job is set.
        if (!newJobs.isEmpty() && Settings().AUTO_ADVANCE_TO_NEW_JOB && CompletedCopies())
            JobSelect(newJobs.first(), false, jobInfo.JobPresent());
        else if (jobInfo.GetNextJob().isEmpty())
            OfferAsNextJob(saving);
        return;
    }
    // A printer that is not idle keeps its shown job; the new one is selected only when no reader
    // is held at all.
    if (!fileProcessor)
        JobSelect(saving);
    else if (jobInfo.GetNextJob().isEmpty())
        OfferAsNextJob(saving);
}

void Jobs::OfferAsNextJob(const QString& path)
{
    if (SamePath(path, GetJobInfo().GetJobPath())) // never its own neighbour
        return;
    // The job after the next one is left as a null image, so NextNextJobPresent is false until the
    // neighbours are read from the folder again.
    GetJobInfo().SetNextJob(path, PrintfileProcessor::GetPreviewImage(path), QImage());
    event.PostEvent(new JobViewPreviewReady(path));
}

void Jobs::JobSaved(const QString& jobFilename)
{
    // Comes first, because the status event below and UpdateTempFile both ask IsBeingReceived: the
    // event would still report saving, and the rename would be refused.
    EndReception(jobFilename, true);
    SendJobSaveInProgressEvent(jobFilename);
    JobInfo& jobInfo = GetJobInfo();
    // The file grows no further, so its readers must stop waiting for more data on a read error.
    // Either pointer may be null, or both may hold the same reader; ReaderReads covers the first
    // case and repeating the call changes nothing.
    for (const auto& reader : {fileProcessor, printReader})
        if (ReaderReads(reader, jobFilename))
            reader->SetWaitWhenReadError(false);
    // The size was set to 0 when the job was selected during its reception.
    if (ReaderReads(fileProcessor, jobFilename))
        jobInfo.SetJobSize(int(fileProcessor->GetFileSize()));
    // A whole job is listed under the name it keeps from now on.
    QString kept = jobFilename;
    // Changes `kept` to the new name if the file is renamed, so the comparison with the shown job
    // further down uses the current path.
    UpdateTempFile(kept);

    if (!Settings().AUTO_ADVANCE_TO_NEW_JOB || PrinterState() != PRINTER_IDLE)
        return;
    // A shown job with copies still to print is not replaced; 1 of 3 copies done holds the screen.
    if (jobInfo.JobPresent() && !CompletedCopies())
        return;
    if (newJobs.isEmpty() || SamePath(kept, jobInfo.GetJobPath()))
        return;
    // The first queued job may be another than the one just saved, so it gets its kept name here
    // before it is opened.
    QString entry = newJobs.first();
    UpdateTempFile(entry);
    JobSelect(entry, false, true);
}

void Jobs::JobCanceled(const QString& jobFilename)
{
    EndReception(jobFilename, false);
    SendJobSaveInProgressEvent(jobFilename);

    // A print of this job, also one waiting for the rest of it, must not wait any longer.
    const bool printed = PrintUses(jobFilename);
    // The wait is lifted before the print is cancelled, so a print blocked on missing data can get
    // to the point of stopping.
    for (const auto& reader : {fileProcessor, printReader})
        if (ReaderReads(reader, jobFilename))
            reader->SetWaitWhenReadError(false);
    if (printed)
        emit CancelPrint();

    QFile::remove(jobFilename);
    logger() << Logger::info(tr("Job removed") + ", " + jobFilename);
    // Takes effect only when no job is shown, as the empty path then equals the shown one.
    SendJobSaveInProgressEvent(QString());
    // Called after the file is deleted, so the folder scan for new neighbours cannot find it
    // again.
    ForgetJob(jobFilename);

    // Only the loss of the shown job is announced. JobDelete is then called without its warning,
    // because the file is already gone and its removal fails there; the call serves to move on to
    // a successor.
    if (!GetJobInfo().JobPresent() || !SamePath(GetJobInfo().GetJobPath(), jobFilename))
        return;
    ShowTransferFailure();
    // The box ran an event loop: act only if the failed job is still the one shown.
    if (SamePath(GetJobInfo().GetJobPath(), jobFilename))
        JobDelete(jobFilename, true);
}

void Jobs::ShowTransferFailure()
{
    TimerBox box(mainwindow, tr("Job Transfer"), tr("Job transmission failure. (%1 seconds)"),
                 transferFailureSeconds, false, true);
    box.setIcon(QMessageBox::Information);
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec(0);
}

void Jobs::JobRemove(const QString& jobFilename)
{
    if (!QFile::exists(jobFilename))
        return;
    // A job that is queued as new, shown or printing keeps its file; the request is logged and
    // dropped, not postponed.
    const bool inUse = newJobs.contains(jobFilename) ||
                       SamePath(jobFilename, GetJobInfo().GetJobPath()) ||
                       ReaderReads(printReader, jobFilename);
    if (inUse) {
        logger() << Logger::info(tr("Job not removed due to new or displayed") + ": " +
                                 jobFilename);
        return;
    }
    QFile::remove(jobFilename);
    JobFiles::SyncStorage();
    logger() << Logger::info(tr("Job removed") + ", " + jobFilename);
}

void Jobs::JobRemoved(const QString& jobFilename)
{
    // Called for a file that is already deleted, whereas JobRemove deletes it itself.
    logger() << Logger::info(tr("Job removed") + ", " + jobFilename);
    ForgetJob(jobFilename);
    if (!SamePath(jobFilename, GetJobInfo().GetJobPath()))
        return;
    // This also empties the neighbours, so JobNext takes a new job if there is one and otherwise
    // goes by lastShownJob. If that names the deleted file, the oldest offered job is chosen.
    GetJobInfo().ClearInfo();
    // Closed so that the file's room returns; a print holds a reader of its own.
    fileProcessor.reset();
    JobNext();
}

// A job gone from the folder is offered neither as new nor as a neighbour of the shown job.
void Jobs::ForgetJob(const QString& path)
{
    // The new-job sign is cleared only when this call took the last job from the queue.
    if (newJobs.removeOne(path) && newJobs.isEmpty())
        SendNewJobEvent(false);
    const JobInfo& jobInfo = GetJobInfo();
    if (!fileProcessor || !jobInfo.JobPresent())
        return;
    if (!SamePath(path, jobInfo.GetNextJob()) && !SamePath(path, jobInfo.GetPrevJob()))
        return;
    // These stay empty when no neighbour is found, and SetNeighbours then clears that side.
    QString next, nextNext, prev, prevPrev;
    GetNextJobFiles(jobInfo.GetJobPath(), next, nextNext);
    GetPrevJobFiles(jobInfo.GetJobPath(), prev, prevPrev);
    SetNeighbours(next, prev, nextNext, prevPrev);
    SendJobViewEvent(jobInfo.NextJobPresent(), jobInfo.PrevJobPresent());
}

// ---- selection ------------------------------------------------------------------------

bool Jobs::GetNextJobFiles(const QString& jobFileName, QString& next, QString& nextNext) const
{
    // "Next" means newer. With A, B, C from old to new, A gets B and C, while B gets C and leaves
    // `nextNext` as it was. On false neither output is written, so callers pass empty strings.
    const std::vector<JobEntry> entries = OfferedJobs(*this, FolderOf(jobFileName));
    const int i = IndexOf(entries, jobFileName);
    const int count = int(entries.size());
    if (count < 2 || i < 0 || i == count - 1)
        return false;
    next = entries[size_t(i + 1)].path;
    if (i + 2 < count)
        nextNext = entries[size_t(i + 2)].path;
    return true;
}

bool Jobs::GetPrevJobFiles(const QString& jobFileName, QString& prev, QString& prevPrev) const
{
    // Mirrors GetNextJobFiles toward older jobs: for C in A, B, C the results are B and A. The
    // oldest job and an unlisted one give false.
    const std::vector<JobEntry> entries = OfferedJobs(*this, FolderOf(jobFileName));
    const int i = IndexOf(entries, jobFileName);
    if (entries.size() < 2 || i <= 0)
        return false;
    prev = entries[size_t(i - 1)].path;
    if (i >= 2)
        prevPrev = entries[size_t(i - 2)].path;
    return true;
}

void Jobs::JobSelect(const QString& jobFilename)
{
    const std::vector<JobEntry> entries = OfferedJobs(*this, FolderOf(jobFilename));
    const QString absolute = Absolute(jobFilename);
    // The flags follow from the place in the list: the newest job has no next, the oldest no
    // previous, and a single job neither. A path missing from a list of two or more gets both.
    const bool several = entries.size() >= 2;
    JobSelect(jobFilename, several && entries.back().path != absolute,
              several && entries.front().path != absolute);
}

void Jobs::JobSelect(const QString& jobFilename, bool nextJob, bool prevJob)
{
    if (jobFilename.isEmpty()) {
        SysLog(LOG_ERR, "ERROR: JobSelect with no job.  Ignored.");
        return;
    }
    const bool receiving = IsBeingReceived(jobFilename);
    // Opened into a local first, so a file that cannot be read leaves the shown job and its reader
    // untouched.
    std::shared_ptr<PrintfileProcessor> reader;
    try {
        reader = std::make_shared<PrintfileProcessor>(jobFilename, receiving);
    } catch (const QELException& e) {
        RefuseSelection(jobFilename, QString::fromUtf8(e.what()));
        return;
    }
    // A job that has arrived is offered only when it can be printed to its end.
    const QString unprintable = receiving ? QString() : reader->CheckWhole();
    if (!unprintable.isEmpty()) {
        RefuseSelection(jobFilename, unprintable);
        return;
    }
    // Reached only after both checks, so a refused job never becomes the reference from which
    // JobNext and JobPrev continue.
    lastShownJob = jobFilename;
    TakeNewJob(jobFilename);
    // The old reader is released here unless a running print still holds it through printReader.
    fileProcessor = reader;
    // Pruned before the neighbours are chosen, so none of them is a removed file.
    RemoveExpiredFiles(jobFilename);

    // Must start empty, since the two searches below leave them unwritten when they find nothing.
    QString next, nextNext, prev, prevPrev;
    GetNextJobFiles(jobFilename, next, nextNext);
    GetPrevJobFiles(jobFilename, prev, prevPrev);
    SetCurrentlySelected(next, prev, nextNext, prevPrev);

    // Posted after JobInfo is filled, because the events carry the path that is read from it.
    SendJobViewEvent(nextJob, prevJob);
    SendJobSelectedEvent();
    if (IsBeingReceived(jobFilename))
        SendJobSaveInProgressEvent(jobFilename);

    // Done last, so a rename of the job just selected also reaches JobInfo and the reader, which
    // already hold it.
    CheckTempFiles();
}

void Jobs::TakeNewJob(const QString& path)
{
    // Unlike ForgetJob, this reports an empty queue even when `path` was not in it.
    newJobs.removeOne(path);
    if (newJobs.isEmpty())
        SendNewJobEvent(false);
}

// The job held before stays shown and printable, and the screen shows it again (a swipe may
// have moved it toward the refused job); without one no job is shown.
void Jobs::RefuseSelection(const QString& jobFilename, const QString& what)
{
    // False means the operator's screen already shows another job, which must not be disturbed.
    if (!ShowOpenFailure(jobFilename, what))
        return;
    if (fileProcessor && GetJobInfo().JobPresent())
        StayOnShownJob();
    else
        JobUnselectAll();
}

// False when another job was shown while the box was up.
bool Jobs::ShowOpenFailure(const QString& jobFilename, const QString& what)
{
    SysLog(LOG_ERR, "Job error exception: %s", qPrintable(what));
    logger() << Logger::event(tr("Job error"));
    // Only the store's own files are removed; a file from a stick stays the user's.
    const bool ownFile = SamePath(QFileInfo(jobFilename).absolutePath(), JobFolder());
    // Names and error texts are escaped so that markup characters in them appear as plain text in
    // the box.
    QString text = jobFilename.toHtmlEscaped() + "\n" + tr("Read file exception") + " : " +
                   what.toHtmlEscaped();
    if (ownFile)
        text += "\n" + tr("File will be removed.");
    // Copied before the box opens, as JobInfo can change while it is up.
    const QString shownBefore = GetJobInfo().GetJobPath();
    MessageBox::critical(mainwindow, tr("Job error"), text, QMessageBox::Ok, QMessageBox::NoButton);
    // Asked only after the box has closed: if the file is being received by then, it is left to
    // its reception.
    if (ownFile && !IsBeingReceived(jobFilename)) {
        QFile::remove(jobFilename);
        ForgetJob(jobFilename);
    }
    // The box ran an event loop: a job shown meanwhile stays.
    return GetJobInfo().GetJobPath() == shownBefore;
}

// A receiver deletes files to make room before the store hears of each: a new job whose
// file is gone is offered no more.
void Jobs::DropDeletedNewJobs()
{
    // An empty path is not treated as deleted; it stays in the queue, and JobNext handles it by
    // showing no job.
    const auto deleted = [](const QString& path) {
        return !path.isEmpty() && !QFile::exists(path);
    };
    const auto kept = std::remove_if(newJobs.begin(), newJobs.end(), deleted);
    if (kept == newJobs.end())
        return;
    newJobs.erase(kept, newJobs.end());
    if (newJobs.isEmpty())
        SendNewJobEvent(false);
}

void Jobs::JobNext()
{
    // New jobs come first in order of arrival, then the stored next neighbour, then the first job
    // newer than the last one shown. Deleted ones are dropped beforehand so that no missing file
    // is opened.
    DropDeletedNewJobs();
    if (!newJobs.isEmpty()) {
        // Already out of the queue, so a rename by UpdateTempFile reaches only this copy, which is
        // then selected.
        QString entry = newJobs.takeFirst();
        if (newJobs.isEmpty())
            SendNewJobEvent(false);
        UpdateTempFile(entry);
        if (entry.isEmpty())
            JobUnselectAll();
        else
            JobSelect(entry, !newJobs.isEmpty(), true);
        return;
    }
    // A copy, because JobSelect rewrites the neighbours in JobInfo.
    const QString candidate = GetJobInfo().GetNextJob();
    const QString reference = candidate.isEmpty() ? lastShownJob : candidate;
    const std::vector<JobEntry> entries = OfferedJobs(*this, FolderOf(reference));
    // A stored neighbour is tried even when the folder lists nothing; JobSelect refuses it if it
    // cannot be opened.
    if (entries.empty()) {
        if (candidate.isEmpty())
            JobUnselectAll();
        else
            JobSelect(candidate, true, true);
        return;
    }
    if (!candidate.isEmpty()) {
        JobSelect(candidate, !SamePath(candidate, entries.back().path), true);
        return;
    }
    // With jobs at 100, 200 and 300 seconds and the last shown one at 200, the loop stops at 300.
    // If the last shown file is gone, the first entry matches, which is the oldest job.
    JobEntry key;
    const bool referenceExists = KeyOf(reference, key);
    for (const JobEntry& entry : entries) {
        if (!referenceExists || Before(key, entry)) {
            JobSelect(entry.path, entry.path != entries.back().path, true);
            return;
        }
    }
    // Nothing is newer, so the screen is told to show the current job again.
    StayOnShownJob();
}

void Jobs::JobPrev()
{
    // New jobs get no preference here, unlike in JobNext.
    const QString candidate = GetJobInfo().GetPrevJob();
    const QString reference = candidate.isEmpty() ? lastShownJob : candidate;
    const std::vector<JobEntry> entries = OfferedJobs(*this, FolderOf(reference));
    if (entries.empty()) {
        if (candidate.isEmpty())
            JobUnselectAll();
        else
            JobSelect(candidate, true, true);
        return;
    }
    if (!candidate.isEmpty()) {
        JobSelect(candidate, true, !SamePath(candidate, entries.front().path));
        return;
    }
    JobEntry key;
    // The search runs from new to old and takes the first entry before the key: from 200 among
    // 100, 200 and 300 it finds 100. If the last shown file is gone there is no place to step back
    // from, and the screen stays.
    if (KeyOf(reference, key)) {
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
            if (Before(*entry, key)) {
                JobSelect(entry->path, true, entry->path != entries.front().path);
                return;
            }
        }
    }
    StayOnShownJob();
}

// The next older job, or the next newer one when `jobFile` is the oldest.
Jobs::Successor Jobs::SuccessorOf(const QString& jobFile) const
{
    // Has to be called while the file still exists, because the place in the list is lost with it.
    const std::vector<JobEntry> entries = OfferedJobs(*this, FolderOf(jobFile));
    const int count = int(entries.size());
    int i = IndexOf(entries, jobFile);
    // An unlisted job is treated as standing behind the newest, so the newest becomes the
    // successor. With an empty list the index is 0 and the path stays empty.
    if (i < 0)
        i = count;
    Successor successor;
    if (i == 0 && count > 1)
        successor.path = entries[1].path;
    else if (i > 0)
        successor.path = entries[size_t(i - 1)].path;
    // Deleting the newest of three (index 2) gives entry 1 with no next job but a previous one;
    // deleting the oldest (index 0) gives entry 1 with a next job only.
    successor.nextJob = i < count - 1;
    successor.prevJob = i != 0;
    return successor;
}

void Jobs::ShowSuccessor(const Successor& successor)
{
    if (successor.path.isEmpty())
        JobUnselectAll();
    else
        JobSelect(successor.path, successor.nextJob, successor.prevJob);
}

void Jobs::JobDelete(const QString& jobFile, bool noWarning)
{
    const Successor successor = SuccessorOf(jobFile);
    logger() << Logger::info(tr("Job deleted") + ", " + jobFile);
    const QString shownBefore = GetJobInfo().GetJobPath();
    // JobCanceled relies on `noWarning` here: it has removed the file itself, and the failed
    // removal must still lead on to the successor.
    if (!QFile::remove(jobFile) && !noWarning) {
        MessageBox::warning(mainwindow, tr("Fail to delete job"), jobFile.toHtmlEscaped(),
                            QMessageBox::Ok, QMessageBox::NoButton);
        // The box ran an event loop: a job shown meanwhile stays.
        if (GetJobInfo().GetJobPath() != shownBefore)
            return;
    }
    if (newJobs.removeOne(jobFile) && newJobs.isEmpty())
        SendNewJobEvent(false);
    if (SamePath(jobFile, GetJobInfo().GetJobPath()))
        GetJobInfo().ClearInfo();
    ShowSuccessor(successor);
}

void Jobs::JobUnselectAll()
{
    // Cleared before the events are posted, so the view event carries an empty path.
    GetJobInfo().ClearInfo();
    fileProcessor.reset();
    SendJobStatusEvent(JobStatusEvent::JOB_STATUS_NOJOBSELECTED);
    SendJobViewEvent(false, false);
    SendNewJobEvent(false);
}

void Jobs::SetCurrentlySelected(const QString& next, const QString& prev, const QString& nextNext,
                                const QString& prevPrev)
{
    JobInfo& jobInfo = GetJobInfo();
    if (!fileProcessor) {
        jobInfo.ClearInfo();
        return;
    }
    // Both pointers lead into the reader's own settings and are valid only as long as
    // fileProcessor holds it.
    const USER_SETTINGS_t* us = fileProcessor->GetUserSettings();
    const PRINT_SETTINGS_t* ps = fileProcessor->GetPrintSettings();
    jobInfo.SetJobPath(fileProcessor->GetFileName());
    jobInfo.SetPrintCopies(us->copies);
    jobInfo.SetLeftOffset(us->xPrintOffset);
    jobInfo.SetTopOffset(us->yPrintOffset);
    // A job still arriving has no size yet; it is set when its reception completes.
    jobInfo.SetJobSize(IsBeingReceived(jobInfo.GetJobPath()) ? 0
                                                             : int(fileProcessor->GetFileSize()));
    jobInfo.SetUnderbase(ps->underbase);
    SetShownJobTexts();
    // Selecting a job restarts its count, also when the same job is selected again.
    jobInfo.SetCopiesCompleted(0);
    jobInfo.SetPreviewImage(*fileProcessor->GetPreview());
    SetNeighbours(next, prev, nextNext, prevPrev);
}

void Jobs::SetShownJobTexts()
{
    // Works from the reader alone, so the texts can be set again without touching the offsets or
    // the copy count.
    if (!fileProcessor)
        return;
    JobInfo& jobInfo = GetJobInfo();
    const PRINT_SETTINGS_t* ps = fileProcessor->GetPrintSettings();
    jobInfo.SetDimensionsStr(FormatDimensionStr(fileProcessor->GetUserSettings()));
    jobInfo.SetQualityStr(FormatQualityStr(ps));
    jobInfo.SetUnderbaseStr(FormatUnderbaseStr(ps));
    jobInfo.SetDotSizeStr(FormatDotSizeStr(ps));
}

void Jobs::SetNeighbours(const QString& next, const QString& prev, const QString& nextNext,
                         const QString& prevPrev)
{
    JobInfo& jobInfo = GetJobInfo();
    // An empty path gives a null image, by which JobInfo tells that there is no job two steps
    // away.
    const auto previewOf = [](const QString& path) {
        return path.isEmpty() ? QImage() : PrintfileProcessor::GetPreviewImage(path);
    };
    if (next.isEmpty())
        jobInfo.ClearNextJob();
    else
        jobInfo.SetNextJob(next, previewOf(next), previewOf(nextNext));
    if (prev.isEmpty())
        jobInfo.ClearPrevJob();
    else
        jobInfo.SetPrevJob(prev, previewOf(prev), previewOf(prevPrev));
}

// ---- printing -------------------------------------------------------------------------

bool Jobs::ShownJobWhole()
{
    // Held in a copy so that the reader outlives the message box, and so that its address can show
    // afterwards whether it is still the current one.
    const std::shared_ptr<PrintfileProcessor> reader = fileProcessor;
    if (!reader || IsBeingReceived(reader->GetFileName()))
        return true;
    const QString unprintable = reader->CheckWhole();
    if (unprintable.isEmpty())
        return true;
    const QString path = reader->GetFileName();
    // Found before the failure is shown, since ShowOpenFailure may delete the file.
    const Successor successor = SuccessorOf(path);
    ShowOpenFailure(path, unprintable);
    // The box ran an event loop: a job shown meanwhile stays.
    if (fileProcessor == reader) {
        // Released first: should the successor be refused too, RefuseSelection then finds no
        // reader and clears the screen instead of staying on the broken job.
        fileProcessor.reset();
        ShowSuccessor(successor);
    }
    return false;
}

void Jobs::UpdateUserSettings()
{
    if (!fileProcessor)
        return;
    // Writes into the settings held by the reader, the reverse of what SetCurrentlySelected does.
    // Changed offsets reach the reader only through this call.
    USER_SETTINGS_t* us = fileProcessor->GetUserSettings();
    us->xPrintOffset = GetJobInfo().GetLeftOffset();
    us->yPrintOffset = GetJobInfo().GetTopOffset();
}

void Jobs::OneCopyPrinted(bool stoppedByUser)
{
    JobInfo& jobInfo = GetJobInfo();
    if (!stoppedByUser)
        jobInfo.SetCopiesCompleted(jobInfo.GetCopiesCompleted() + 1);
    SendJobStatusEvent(JobStatusEvent::JOB_STATUS_ONECOPYDONE);
    // Requiring at least one copy keeps cleared info (0 of 0) from counting as finished. With 3
    // copies ordered, the advance comes after the third.
    if (Settings().AUTO_ADVANCE_TO_NEW_JOB && jobInfo.GetPrintCopies() >= 1 && CompletedCopies() &&
        !newJobs.isEmpty())
        JobNext();
}

void Jobs::PrintProgress(int percent)
{
    event.PostEvent(new PrintingProgressEvent(percent));
}

void Jobs::StartedPrinting()
{
    // Keeps the reader taken in PreparingPrinting, even if another job has been selected since
    // then.
    if (!printReader)
        printReader = fileProcessor;
    event.PostEvent(new PrintingStatusEvent(true));
    SendJobStatusEvent(JobStatusEvent::JOB_STATUS_PRINTING);
    event.PostEvent(new PrintingProgressEvent(0));
    event.PostEvent(new ButtonEnableEvent(false));
}

void Jobs::StoppedPrinting()
{
    // The move leaves printReader empty, which UpdateTempFile needs: it refuses to rename a file
    // that the print's reader still reads.
    const std::shared_ptr<PrintfileProcessor> printed = std::move(printReader);
    // A job printed while it arrived takes the name it keeps once the print lets it go.
    if (printed) {
        QString path = printed->GetFileName();
        UpdateTempFile(path);
    }
    event.PostEvent(new PrintingStatusEvent(false));
    SendJobStatusEvent(JobStatusEvent::JOB_STATUS_COMPLETE);
    event.PostEvent(new PrintingProgressEvent(-1));
    event.PostEvent(new ButtonEnableEvent(true));
}

void Jobs::CanceledPrinting()
{
    SendJobStatusEvent(JobStatusEvent::JOB_STATUS_CANCELING);
}

void Jobs::PreparingPrinting()
{
    // Shares the reader of the shown job, so the print keeps its file when the screen moves on.
    printReader = fileProcessor;
    SendJobStatusEvent(JobStatusEvent::JOB_STATUS_PREPARING);
}

void Jobs::JobWaitPrinting()
{
    SendJobStatusEvent(JobStatusEvent::JOB_STATUS_JOB_WAIT);
}

void Jobs::ColorLayerWaitPrinting(bool wait)
{
    SendJobStatusEvent(wait ? JobStatusEvent::JOB_STATUS_COLORLAYERWAIT
                            : JobStatusEvent::JOB_STATUS_PRINTING);
}

int Jobs::PrinterState() const
{
    return printerState ? printerState() : -1;
}

// ---- file upkeep ----------------------------------------------------------------------

void Jobs::UpdateTempFile(QString& jobfile)
{
    // `jobfile` receives the new name on success and is unchanged otherwise, so callers can go on
    // using it in both cases.
    const QString suffix = QLatin1String(JobFiles::duplicateSuffix);
    // A job still arriving, also one whose start the store has not heard of yet, and a
    // running print keep their file and its name.
    if (!jobfile.endsWith(suffix) || IsBeingReceived(jobfile) || JobFiles::IsMarked(jobfile) ||
        ReaderReads(printReader, jobfile))
        return;
    const QString finalName = JobFiles::KeepJobFile(jobfile);
    if (finalName.isEmpty())
        return;
    // The file is already moved at this point, so every place that holds the old path has to
    // follow: the queue, the last shown job, JobInfo and the reader.
    const int queued = newJobs.indexOf(jobfile);
    if (queued >= 0)
        newJobs[queued] = finalName;
    if (lastShownJob == jobfile)
        lastShownJob = finalName;
    JobInfo& jobInfo = GetJobInfo();
    // Read before JobRenamed, which replaces the path compared here.
    const bool shown = jobInfo.GetJobPath() == jobfile;
    jobInfo.JobRenamed(jobfile, finalName);
    // The shown job's reader must know its file by the new name to print it again.
    if (ReaderReads(fileProcessor, jobfile))
        ReopenShownJob(finalName);
    if (shown)
        StayOnShownJob();
    // Assigned last, because the steps above still search by the old name.
    jobfile = finalName;
}

// The shown job's file has a new name: a reader of it by that name, with the operator's
// offsets kept.
void Jobs::ReopenShownJob(const QString& path)
{
    try {
        // Throws when the file cannot be opened; the old reader then stays in place. The settings
        // are copied before the readers are exchanged.
        auto reader = std::make_shared<PrintfileProcessor>(path, false);
        *reader->GetUserSettings() = *fileProcessor->GetUserSettings();
        fileProcessor = reader;
    } catch (const QELException& e) {
        SysLog(LOG_ERR, "Job error exception: %s", e.what());
    }
}

void Jobs::CheckTempFiles()
{
    const std::vector<JobEntry> temps =
        Entries(JobFolder(), QStringLiteral("*") + JobFiles::duplicateSuffix);
    if (temps.empty())
        return;
    for (const JobEntry& temp : temps) {
        // A copy, as UpdateTempFile writes the new name into it. Files it declines to rename are
        // tried again at the next call.
        QString path = temp.path;
        UpdateTempFile(path);
    }
    // One sync covers all renames of the loop, and none is run when there was no ".temp" file.
    JobFiles::SyncStorage();
}

void Jobs::RemoveExpiredFiles(const QString& curFile)
{
    const std::vector<JobEntry> entries = OfferedJobs(*this, JobFolder());
    const int limit = Settings().JOB_TRANSFER_STORAGELIMIT;
    // With 12 jobs and a limit of 10, two are to go, taken from the oldest end of the list.
    int toRemove = int(entries.size()) - limit;
    if (toRemove <= 0)
        return;
    for (const JobEntry& entry : entries) {
        if (toRemove == 0)
            break;
        // Jobs kept here do not lower the number to remove, so newer ones go in their place. If
        // too few are removable, the folder stays above the limit.
        const bool keep = newJobs.contains(entry.path) || IsBeingReceived(entry.path) ||
                          SamePath(entry.path, curFile) || ReaderReads(printReader, entry.path);
        if (keep)
            continue;
        QFile::remove(entry.path);
        logger() << Logger::info(tr("Job removed") + ": " + entry.path);
        --toRemove;
    }
    JobFiles::SyncStorage();
}

// ---- events and texts -----------------------------------------------------------------

void Jobs::SendJobSelectedEvent()
{
    event.PostEvent(new JobSelectedEvent(GetJobInfo().GetJobPath()));
}

void Jobs::SendJobViewEvent(bool nextJob, bool prevJob)
{
    event.PostEvent(
        new JobViewEvent(new JobViewEventInfo(GetJobInfo().GetJobPath(), nextJob, prevJob)));
}

void Jobs::StayOnShownJob()
{
    // Changes nothing in the selection; it only posts the shown job again with the neighbours
    // known so far.
    const JobInfo& info = GetJobInfo();
    SendJobViewEvent(info.NextJobPresent(), info.PrevJobPresent());
}

void Jobs::SendNewJobEvent(bool newJob)
{
    event.PostEvent(new JobNewEvent(newJob));
}

void Jobs::SendJobStatusEvent(int status)
{
    // The same status goes out twice, because the job menu and the job view each have an event
    // type of their own.
    event.PostEvent(new JobMenuStatusEvent(status));
    event.PostEvent(new JobViewStatusEvent(status));
}

void Jobs::SendJobSaveInProgressEvent(const QString& savePath)
{
    // Receptions of jobs that are not shown cause no status. Whether start or end is reported
    // depends on the reception list, so that list has to be updated before the call.
    if (GetJobInfo().GetJobPath() != savePath)
        return;
    SendJobStatusEvent(IsBeingReceived(savePath) ? JobStatusEvent::JOB_STATUS_SAVEJOBSTART
                                                 : JobStatusEvent::JOB_STATUS_SAVEJOBDONE);
}

QString Jobs::FormatQualityStr(const PRINT_SETTINGS_t* ps) const
{
    // Fewer than seven heads double the passes of every quality step: the steps are 2, 4, 8 and
    // 16, otherwise 1, 2, 4 and 8. At 600x600, 8 passes read "Fine" with four heads but "Super
    // Fine" with eight.
    const int base = headsCount < 7 ? 2 : 1;
    const int p1 = base, p2 = base * 2, p3 = base * 4, p4 = base * 8;
    QString text;
    // The underbase has its own table of resolutions and passes, and its label stands in front of
    // the colour quality.
    if (ps->underbase) {
        const double h = ps->underbaseHdpi, v = ps->underbaseVdpi;
        const int passes = ps->underbasePasses;
        if (h == 1200 && v == 600 && passes == p2)
            text = BlackLabel(tr("Draft"));
        else if (h == 1200 && v == 1200 && passes == p3)
            text = BlackLabel(tr("Speed"));
        else if (h == 600 && v == 600 && passes == p4)
            text = BlackLabel(tr("Fine"));
        else
            text = BlackLabel(Resolution(h, v, passes));
    }
    const double h = ps->hdpi, v = ps->vdpi;
    const int passes = ps->passes;
    if (h == 600 && v == 300 && passes == p1)
        return text + tr("Draft");
    if (h == 600 && v == 600 && passes == p2)
        return text + tr("Speed");
    if (h == 600 && v == 600 && passes == p3)
        return text + tr("Fine");
    if (h == 600 && v == 600 && passes == p4)
        return text + tr("Super Fine");
    // A combination outside the table is shown as numbers, for example "600x300-4" when the base
    // is 2.
    return text + Resolution(h, v, passes);
}

QString Jobs::FormatDotSizeStr(const PRINT_SETTINGS_t* ps)
{
    const auto name = [](int code) {
        switch (code) {
        case 1:
            return tr("Small");
        case 3:
            return tr("Narrow");
        case 5:
            return tr("Wide");
        default:
            // A code without a name is shown as its number, so 2 reads "2".
            return QString::number(code);
        }
    };
    // An underbase code of 1 with a dot size of 5 gives "Small" on black, followed by "Wide".
    const QString underbase = ps->underbase ? BlackLabel(name(ps->underbaseDotSize)) : QString();
    return underbase + name(ps->dotSize);
}

QString Jobs::FormatDimensionStr(const USER_SETTINGS_t* us)
{
    // Two decimals are written even for whole values: 12 by 16.5 becomes "12.00x16.50".
    return QString::asprintf("%0.2fx%0.2f", us->width, us->height);
}

QString Jobs::FormatUnderbaseStr(const PRINT_SETTINGS_t* ps)
{
    return ps->underbase ? tr("Dark Color Garment") : tr("Light Color Garment");
}
