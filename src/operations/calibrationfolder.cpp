/*
 * Replaces the calibration tables as a set by renaming whole folders, with all file access going
 * through FolderFiles. A calibration calls PrepareNew, then WriteNew for its tables, then Install.
 * No separate state is kept: Recover tells from which folders exist how far an earlier swap came.
 */
#include "operations/calibrationfolder.h"

#include "core/emcfiles.h"
#include "platform/syslog.h"
#include "platform/wholefile.h"

#include <QDir>

namespace {

class PosixFolderFiles : public FolderFiles
{
public:
    bool exists(const QString& path) override { return EmcFiles::Posix().exists(path); }

    QStringList fileNames(const QString& folder) override
    {
        // Hidden files are listed too, since one left behind by Empty would make the folder's
        // removal fail.
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    }

    bool makeFolder(const QString& path) override { return QDir().mkdir(path); }
    bool removeFile(const QString& path) override { return QFile::remove(path); }
    bool removeFolder(const QString& path) override { return QDir().rmdir(path); }

    bool writeFile(const QString& path, const QByteArray& content) override
    {
        return WriteWholeFile(path, content);
    }

    bool rename(const QString& from, const QString& to) override
    {
        return EmcFiles::Posix().rename(from, to);
    }

    bool syncFolder(const QString& path) override { return EmcFiles::Posix().syncFolder(path); }
};

} // namespace

FolderFiles& FolderFiles::Posix()
{
    static PosixFolderFiles files;
    return files;
}

CalibrationFolder::CalibrationFolder(const QString& appDir, FolderFiles& files)
    : appDir(appDir), files(files)
{
}

QString CalibrationFolder::Path(const char* folder) const
{
    return appDir + QLatin1Char('/') + QLatin1String(folder);
}

bool CalibrationFolder::Empty(const QString& folder)
{
    bool emptied = true;
    for (const QString& name : files.fileNames(folder))
        emptied = files.removeFile(folder + QLatin1Char('/') + name) && emptied;
    return emptied;
}

// Only once the names that replaced it are lasting.
void CalibrationFolder::RemoveBackup()
{
    const QString backup = Path(BACKUP);
    // A failure at any of these steps leaves the backup folder in place, and the next Recover()
    // tries again.
    if (files.syncFolder(appDir) && Empty(backup) && files.removeFolder(backup))
        files.syncFolder(appDir);
}

void CalibrationFolder::Recover()
{
    if (!files.exists(Path(BACKUP)))
        return;
    // With both folders present the new tables are already in place, so the backup is only a
    // leftover.
    if (files.exists(Path(CURRENT))) {
        RemoveBackup();
        return;
    }
    SysLog(LOG_WARNING, "restoring the head-voltage calibration from its backup\n");
    if (files.rename(Path(BACKUP), Path(CURRENT)))
        files.syncFolder(appDir);
}

bool CalibrationFolder::PrepareNew()
{
    const QString folder = Path(NEW);
    return files.exists(folder) ? Empty(folder) : files.makeFolder(folder);
}

bool CalibrationFolder::WriteNew(const QString& headId, const QByteArray& table)
{
    return files.writeFile(Path(NEW) + QLatin1Char('/') + headId, table);
}

bool CalibrationFolder::Install()
{
    // Clears a leftover backup first, because a folder cannot be renamed onto one that still holds
    // files.
    Recover();
    // The new folder's entries must be lasting before the renames put them in force.
    if (!files.syncFolder(Path(NEW)))
        return false;
    const bool hadCurrent = files.exists(Path(CURRENT));
    if (hadCurrent && !files.rename(Path(CURRENT), Path(BACKUP)))
        return false;
    if (!files.rename(Path(NEW), Path(CURRENT))) {
        // Puts the old tables back, so a failed second rename does not leave "calibration"
        // missing.
        if (hadCurrent)
            files.rename(Path(BACKUP), Path(CURRENT));
        return false;
    }
    if (hadCurrent)
        RemoveBackup();
    else
        files.syncFolder(appDir);
    return true;
}
