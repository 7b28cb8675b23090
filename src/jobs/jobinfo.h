#pragma once

#include <QImage>
#include <QString>

// The facts of the job shown on the main screen, and two pieces of screen state: whether
// the print-options tab has the focus and how many windows are open over the main screen.
// Main thread only.
class JobInfo
{
public:
    QString GetJobPath() const { return jobPath; }
    void SetJobPath(const QString& path) { jobPath = path; }
    int GetPrintCopies() const { return printCopies; }
    void SetPrintCopies(int copies) { printCopies = copies; }
    int GetCopiesCompleted() const { return copiesCompleted; }
    void SetCopiesCompleted(int copies) { copiesCompleted = copies; }
    double GetTopOffset() const { return topOffset; }
    void SetTopOffset(double inches) { topOffset = inches; }
    double GetLeftOffset() const { return leftOffset; }
    void SetLeftOffset(double inches) { leftOffset = inches; }
    int GetJobSize() const { return jobSize; }
    void SetJobSize(int bytes) { jobSize = bytes; }
    QString GetQualityStr() const { return qualityStr; }
    void SetQualityStr(const QString& text) { qualityStr = text; }
    QString GetDimensionsStr() const { return dimensionStr; }
    void SetDimensionsStr(const QString& text) { dimensionStr = text; }
    QString GetUnderbaseStr() const { return underbaseStr; }
    void SetUnderbaseStr(const QString& text) { underbaseStr = text; }
    QString GetDotSizeStr() const { return dotSizeStr; }
    void SetDotSizeStr(const QString& text) { dotSizeStr = text; }
    bool GetUnderbase() const { return underbase; }
    void SetUnderbase(bool on) { underbase = on; }

    const QImage& GetPreviewImage() const { return preview; }
    void SetPreviewImage(const QImage& image) { preview = image; }
    void SetNextJob(const QString& jobName, const QImage& nextimage, const QImage& nextnextimage)
    {
        nextJob = jobName;
        nextPreview = nextimage;
        nextNextPreview = nextnextimage;
    }
    void SetPrevJob(const QString& jobName, const QImage& previmage, const QImage& prevprevimage)
    {
        prevJob = jobName;
        prevPreview = previmage;
        prevPrevPreview = prevprevimage;
    }
    void ClearNextJob() { SetNextJob(QString(), QImage(), QImage()); }
    void ClearPrevJob() { SetPrevJob(QString(), QImage(), QImage()); }
    const QString& GetNextJob() const { return nextJob; }
    const QString& GetPrevJob() const { return prevJob; }
    const QImage& GetNextPreviewImage() const { return nextPreview; }
    const QImage& GetPrevPreviewImage() const { return prevPreview; }
    const QImage& GetNextNextPreviewImage() const { return nextNextPreview; }
    const QImage& GetPrevPrevPreviewImage() const { return prevPrevPreview; }

    // A job file got a new name: the shown job and its neighbours follow it.
    void JobRenamed(const QString& from, const QString& to)
    {
        for (QString* path : {&jobPath, &nextJob, &prevJob})
            if (*path == from)
                *path = to;
    }

    bool JobPresent() const { return !jobPath.isEmpty(); }
    bool NextJobPresent() const { return !nextJob.isEmpty(); }
    bool PrevJobPresent() const { return !prevJob.isEmpty(); }
    bool NextNextJobPresent() const { return !nextNextPreview.isNull(); }
    bool PrevPrevJobPresent() const { return !prevPrevPreview.isNull(); }

    bool InFocus() const { return jobMenuInFocus; }
    void SetFocus(bool focus) { jobMenuInFocus = focus; }

    // Windows open over the main screen; the count never goes below 0.
    int Overlayed() const { return overlayed; }
    void WindowOverlayed() { ++overlayed; }
    void WindowCleared()
    {
        if (overlayed > 0)
            --overlayed;
    }

    void ClearInfo() { *this = JobInfo(); }

private:
    QString jobPath;
    int printCopies = 0;
    int copiesCompleted = 0;
    double topOffset = 0.0;
    double leftOffset = 0.0;
    int jobSize = 0;
    QString dimensionStr;
    QString qualityStr;
    bool underbase = false;
    QString underbaseStr;
    QString dotSizeStr;
    QImage preview;
    QImage nextPreview;
    QImage prevPreview;
    QImage nextNextPreview;
    QImage prevPrevPreview;
    QString nextJob;
    QString prevJob;
    bool jobMenuInFocus = false;
    int overlayed = 0;
};

// Counts a window as open over the main screen for the life of the scope, whatever way
// the scope is left.
class OverlayScope
{
public:
    explicit OverlayScope(JobInfo& info) : jobInfo(info) { jobInfo.WindowOverlayed(); }
    ~OverlayScope() { jobInfo.WindowCleared(); }
    OverlayScope(const OverlayScope&) = delete;
    OverlayScope& operator=(const OverlayScope&) = delete;

private:
    JobInfo& jobInfo;
};
