#pragma once

#include <QByteArray>
#include <QString>

class EmcFiles;

// A fixed number of fixed-size blocks in one file, "emcstorage", with a whole backup
// copy "emcstorage.bak" beside it. A write reaches the disk before it is reported done;
// files are replaced by writing a new file and renaming it, never removed first.
class Emc
{
public:
    static const int EMC_BLOCK_SIZE = 131072;
    static const int MAX_WRITES_PER_MINUTE = 99999999;
    static const char* const blockFileName;
    static const char* const DAMAGED_SUFFIX;

    // `pathName` is the folder of the block file (already resolved under the root).
    Emc(const QString& pathName, int blkcnt, EmcFiles& files);

    // Both return `size`, or -1 on failure (reported to syslog).
    int readFlashBlock(int ix, void* data, unsigned size);
    int writeFlashBlock(int ix, const void* data, unsigned size);
    // The block as the backup holds it; a missing backup reads as zero bytes, as a new
    // block file does. Changes no file.
    int readBackupBlock(int ix, void* data, unsigned size);

    // Keeps the block file, and with `withBackup` the backup too, beside it under the
    // name with DAMAGED_SUFFIX for service; false when a file present was not kept.
    bool keepAside(bool withBackup);
    // Puts a copy of the backup in the block file's place.
    bool restoreBackup();

    int MaxWritesPerMinute() const { return MAX_WRITES_PER_MINUTE; }
    int checkParams(int ix, unsigned size) const;

    bool hasBlockFile();
    QString blockPath() const;
    QString backupPath() const;

private:
    qint64 fileSize() const { return qint64(blockCount) * EMC_BLOCK_SIZE; }
    bool loadBlockFile(QByteArray& content, bool& fromBackup);
    bool recoverBackup(QByteArray& content, qint64 needed);
    bool putInPlace(const QByteArray& backup);
    bool keepFileAside(const QString& path);
    bool writeInPlace(const QByteArray& old, const QByteArray& whole, qint64 start, unsigned size);
    bool replaceFile(const QString& path, const QByteArray& content);

    QString emcPathName;
    int blockCount;
    EmcFiles& files;
};
