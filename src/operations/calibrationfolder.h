#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The file operations behind the calibration folders, so a test can cut the power
// between any two of them.
class FolderFiles
{
public:
    virtual ~FolderFiles() = default;

    virtual bool exists(const QString& path) = 0;
    // The plain files of a folder, sorted by name without regard to case.
    virtual QStringList fileNames(const QString& folder) = 0;
    virtual bool makeFolder(const QString& path) = 0;
    virtual bool removeFile(const QString& path) = 0;
    // Removes an empty folder.
    virtual bool removeFolder(const QString& path) = 0;
    // Puts the whole content on the disk under `path` (through a temporary file).
    virtual bool writeFile(const QString& path, const QByteArray& content) = 0;
    virtual bool rename(const QString& from, const QString& to) = 0;
    // Makes the folder's entries survive a power cut.
    virtual bool syncFolder(const QString& path) = 0;

    // The machine's own file system.
    static FolderFiles& Posix();
};

// The head-voltage tables of the application folder. A calibration writes its tables to
// "calibration_new"; Install() then swaps that folder in through a backup, so that a
// power cut at any point leaves the old or the new set whole in "calibration" (once
// Recover() has settled the swap).
class CalibrationFolder
{
public:
    static constexpr const char* CURRENT = "calibration";
    static constexpr const char* NEW = "calibration_new";
    static constexpr const char* BACKUP = "calibration_old";

    explicit CalibrationFolder(const QString& appDir, FolderFiles& files = FolderFiles::Posix());

    QString Path(const char* folder) const;
    // Finishes a swap that was cut short: puts the backup back when "calibration" is
    // missing, else removes it.
    void Recover();
    // Empties "calibration_new", making it when missing.
    bool PrepareNew();
    bool WriteNew(const QString& headId, const QByteArray& table);
    // Replaces "calibration" by "calibration_new". False leaves the old tables in force.
    bool Install();

private:
    bool Empty(const QString& folder);
    void RemoveBackup();

    QString appDir;
    FolderFiles& files;
};
