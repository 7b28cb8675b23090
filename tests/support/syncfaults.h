#pragma once

#include "core/emcfiles.h"
#include "jobs/jobfiles.h"

#include <QMutex>
#include <QStringList>
#include <QtTest>
#include <atomic>
#include <cerrno>

// The machine's files with syncs that can be made to fail and a room that can be made small;
// records the syncs as "file" and "folder <path>". Job files go through it while it lives.
class SyncFaults : public EmcFiles
{
public:
    SyncFaults() { JobFiles::SetFiles(this); }
    ~SyncFaults() override { JobFiles::SetFiles(nullptr); }

    std::atomic<bool> failFile{false};
    std::atomic<bool> failFolder{false};
    // Bytes writes may still add; a write beyond fails as on a full storage. -1: no limit.
    std::atomic<qint64> spaceLeft{-1};

    // Test rows: both syncs succeed, the file's fails, the folder's fails.
    static void AddRows()
    {
        QTest::addColumn<bool>("failFile");
        QTest::addColumn<bool>("failFolder");
        QTest::newRow("synced") << false << false;
        QTest::newRow("file sync fails") << true << false;
        QTest::newRow("folder sync fails") << false << true;
    }
    // Takes the failures of the current row; true when a sync is to fail.
    bool FetchRow()
    {
        QFETCH(bool, failFile);
        QFETCH(bool, failFolder);
        this->failFile = failFile;
        this->failFolder = failFolder;
        return failFile || failFolder;
    }

    QStringList syncs()
    {
        QMutexLocker lock(&mutex);
        return recorded;
    }

    bool exists(const QString& path) override { return posix.exists(path); }
    bool readAll(const QString& path, QByteArray& content) override
    {
        return posix.readAll(path, content);
    }
    int open(const QString& path, bool create) override { return posix.open(path, create); }
    bool write(int handle, qint64 offset, const char* data, qint64 size) override
    {
        if (spaceLeft >= 0 && spaceLeft.fetch_sub(size) < size) {
            spaceLeft = 0;
            errno = ENOSPC;
            return false;
        }
        return posix.write(handle, offset, data, size);
    }
    bool sync(int handle) override
    {
        record("file");
        return !failFile && posix.sync(handle);
    }
    void close(int handle) override { posix.close(handle); }
    bool rename(const QString& from, const QString& to) override { return posix.rename(from, to); }
    bool syncFolder(const QString& folder) override
    {
        record("folder " + folder);
        return !failFolder && posix.syncFolder(folder);
    }

private:
    void record(const QString& what)
    {
        QMutexLocker lock(&mutex);
        recorded << what;
    }

    EmcFiles& posix = EmcFiles::Posix();
    QMutex mutex;
    QStringList recorded;
};
