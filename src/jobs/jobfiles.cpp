/*
 * Names job files and keeps track of which are complete. A reception reserves a free name, then
 * OpenJobFile puts a hidden mark beside the file before opening it; CommitJobFile syncs the data
 * and removes the mark, while DiscardJobFile removes both. RemoveUnfinished uses the marks left
 * behind, and empty files, to clear out interrupted receptions. The order of file and folder syncs
 * carries this scheme: a job's mark must reach the storage before its data and outlast any
 * unfinished part.
 */
#include "jobs/jobfiles.h"

#include "core/emcfiles.h"
#include "platform/commandrunner.h"
#include "platform/syslog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace JobFiles {

const char* const extension = ".tovarn";
const char* const duplicateSuffix = ".temp";

namespace {

const int maxFileNameBytes = 255;

int MaxNameBytes()
{
    // Leaves room for the extension and every duplicate suffix: 255 - 7 = 248 bytes, less 5 for
    // each ".temp" that may be added.
    return maxFileNameBytes - int(qstrlen(extension)) -
           maxDuplicateSuffixes * int(qstrlen(duplicateSuffix));
}

std::atomic<EmcFiles*> installedFiles{nullptr};

bool IsControl(uint codePoint)
{
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0);
}

enum class Reservation
{
    Made,
    Taken,
    Failed, // the receiver's own open reports it
};

// Creates `name` empty unless a file of that name exists: no other reception can take
// the name between the choice and the job file's open.
Reservation Reserve(const QString& name)
{
    // O_EXCL makes the existence check and the creation one step; a separate check would let two
    // receptions choose the same name.
    const int fd =
        ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ::close(fd);
        return Reservation::Made;
    }
    return errno == EEXIST ? Reservation::Taken : Reservation::Failed;
}

} // namespace

EmcFiles& Files()
{
    // Without an installed object the POSIX one serves.
    EmcFiles* files = installedFiles.load();
    return files ? *files : EmcFiles::Posix();
}

QString CleanJobName(const QByteArray& data)
{
    const int nul = data.indexOf('\0');
    const QString raw = QString::fromUtf8(nul < 0 ? data : data.left(nul));
    QString name;
    int bytes = 0;
    for (uint codePoint : raw.toUcs4()) {
        // A slash would make the name a path: "a/b" becomes "a_b".
        if (codePoint == '/' || IsControl(codePoint))
            codePoint = '_';
        const QString character = QString::fromUcs4(&codePoint, 1);
        // The limit is in UTF-8 bytes, not characters: "ä" counts 2. Adding whole characters means
        // the cut cannot split one.
        bytes += character.toUtf8().size();
        if (bytes > MaxNameBytes())
            break;
        name += character;
    }
    // A leading dot would make the file hidden, and the listing in RemoveUnfinished would pass it
    // over.
    if (name.startsWith('.'))
        name[0] = '_';
    return name.isEmpty() ? QStringLiteral("job") : name;
}

QString JobName(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const QLatin1String suffix(extension);
    // The name must be longer than the extension, so a file called just ".tovarn" keeps its name
    // instead of becoming empty.
    const bool named = name.size() > suffix.size() && name.endsWith(suffix, Qt::CaseInsensitive);
    return named ? name.chopped(suffix.size()) : name;
}

QString JobFilePath(const QString& folder, const QString& name)
{
    const QString path = folder + '/' + name + QLatin1String(extension);
    // An empty result tells the caller that the name would lead out of the folder.
    if (name.contains('/') ||
        QFileInfo(path).absolutePath() != QFileInfo(folder).absoluteFilePath())
        return QString();
    return path;
}

QString FreeJobFileName(const QString& path)
{
    QString name = path;
    for (int suffixes = 0; suffixes < maxDuplicateSuffixes; ++suffixes) {
        // A failed reservation also returns the name, since trying other suffixes would not help.
        // If "a.tovarn" is taken, "a.tovarn.temp" is next.
        if (Reserve(name) != Reservation::Taken)
            return name;
        name += QLatin1String(duplicateSuffix);
    }
    // With every earlier name taken, the one carrying all suffixes is reused, and a file already
    // there is deleted.
    QFile::remove(name);
    SyncStorage();
    Reserve(name);
    return name;
}

QString ReserveKeptName(const QString& path)
{
    QString base = path;
    QString tail;
    if (base.endsWith(QLatin1String(extension), Qt::CaseInsensitive)) {
        tail = base.right(int(qstrlen(extension)));
        base.chop(tail.size());
    }
    QString name = path;
    // Counts from 2: if "a.tovarn" is taken, "a (2).tovarn" and then "a (3).tovarn" are tried.
    // Only a taken name continues the loop; any other error ends it, or an unwritable folder would
    // keep it running forever.
    for (int copy = 2;; ++copy) {
        switch (Reserve(name)) {
        case Reservation::Made:
            return name;
        case Reservation::Failed:
            return QString();
        case Reservation::Taken:
            name = base + QStringLiteral(" (%1)").arg(copy) + tail;
            break;
        }
    }
}

QString KeepJobFile(const QString& tempPath)
{
    const QString suffix = QLatin1String(duplicateSuffix);
    QString path = tempPath;
    // Strips all suffixes, so "a.tovarn.temp.temp" aims for "a.tovarn". A path without a suffix
    // finds its own file holding the name and moves to "a (2).tovarn".
    while (path.endsWith(suffix))
        path.chop(suffix.size());
    const QString kept = ReserveKeptName(path);
    if (kept.isEmpty())
        return QString();
    // Replaces only the empty file that holds the name.
    if (::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(kept).constData()) == 0)
        return kept;
    // The rename failed, so the empty placeholder goes; otherwise it would block the name and look
    // like a job.
    QFile::remove(kept);
    return QString();
}

QString ReserveCopyName(const QString& folder, const QString& source)
{
    const QString path = JobFilePath(folder, CleanJobName(QFile::encodeName(JobName(source))));
    return path.isEmpty() ? QString() : ReserveKeptName(path);
}

namespace {

const char markSuffix[] = ".receiving";

QString MarkOf(const QString& path)
{
    // "/jobs/a.tovarn" gets the mark "/jobs/.a.tovarn.receiving".
    const QFileInfo file(path);
    return file.absolutePath() + "/." + file.fileName() + QLatin1String(markSuffix);
}

bool SyncFolderOf(const QString& path)
{
    return Files().syncFolder(QFileInfo(path).absolutePath());
}

bool Mark(const QString& path)
{
    const int handle = Files().open(MarkOf(path), true);
    if (handle < 0)
        return false;
    Files().close(handle);
    // A mark whose folder entry could not be synced counts as not made.
    return SyncFolderOf(path);
}

} // namespace

int OpenJobFile(const QString& path)
{
    // The mark comes first: a power cut after the open then finds a marked file. If marking fails,
    // the job file is not opened.
    return Mark(path) ? Files().open(path, true) : -1;
}

bool CommitJobFile(const QString& path)
{
    const int handle = Files().open(path, false);
    if (handle < 0)
        return false;
    const bool synced = Files().sync(handle);
    Files().close(handle);
    const QString mark = MarkOf(path);
    // The mark goes only after the data is synced; if that sync fails it stays, and
    // RemoveUnfinished will delete the job. A mark that is already gone is no error, so a job can
    // be committed twice.
    return synced && (QFile::remove(mark) || !QFile::exists(mark)) && SyncFolderOf(path);
}

bool IsMarked(const QString& path)
{
    return QFileInfo::exists(MarkOf(path));
}

// The mark goes only once the job file's removal is on the storage: a power cut before
// leaves a marked part, which the next start removes, never an unmarked one.
void DiscardJobFile(const QString& path)
{
    QFile::remove(path);
    if (SyncFolderOf(path))
        QFile::remove(MarkOf(path));
}

QStringList MarkedJobs(const QString& folder)
{
    const QString mark = QLatin1String(markSuffix);
    // Hidden is needed because the marks start with a dot.
    QStringList names = QDir(folder).entryList(QStringList("." + QStringLiteral("*") + mark),
                                               QDir::Files | QDir::Hidden);
    for (QString& name : names)
        name = name.mid(1, name.size() - 1 - mark.size());
    return names;
}

// Must not run during a reception: the open job is marked and would be deleted.
void RemoveUnfinished(const QString& folder)
{
    const QDir dir(folder);
    const QStringList marked = MarkedJobs(folder);
    QStringList unfinished = marked;
    const QStringList jobs = dir.entryList(
        {QStringLiteral("*") + extension, QStringLiteral("*") + duplicateSuffix}, QDir::Files);
    for (const QString& name : jobs)
        if (QFileInfo(dir.filePath(name)).size() == 0)
            unfinished << name;
    for (const QString& name : unfinished)
        if (QFile::remove(dir.filePath(name)))
            SysLog(LOG_ERR, "removed unfinished job %s", qPrintable(dir.filePath(name)));
    // Syncs the removals before the marks are dropped, the same order as in DiscardJobFile.
    Files().syncFolder(folder);
    for (const QString& name : marked)
        QFile::remove(MarkOf(dir.filePath(name)));
}

void SetFiles(EmcFiles* files)
{
    // Only the pointer is kept: the object must outlive its use here, and nullptr brings back the
    // POSIX one.
    installedFiles = files;
}

bool IsNoSpace(int error)
{
    // An exhausted disk quota counts as full storage too.
    return error == ENOSPC || error == EDQUOT;
}

QString StorageFullText(const QString& path)
{
    return QCoreApplication::translate("JobFiles",
                                       "The job storage is full: %1 was not saved. Delete jobs "
                                       "to make room.")
        .arg(QFileInfo(path).fileName());
}

void SyncStorage()
{
    Command sync;
    sync.program = QStringLiteral("/bin/sync");
    CommandRunner::Instance().Run(sync);
}

} // namespace JobFiles
