#pragma once

#include "core/emcfiles.h"
#include "jobs/jobfiles.h"

#include <QFileInfo>
#include <QMutex>
#include <QStringList>
#include <QtTest>
#include <atomic>
#include <cerrno>
#include <functional>

// The machine's files with syncs that can be made to fail and a room that can be made small;
// records the syncs as "file" ("marked file" while the file's receiving mark is there) and
// "folder <path>". Job files go through it while it lives.
class SyncFaults : public EmcFiles
{
public:
    SyncFaults() { JobFiles::SetFiles(this); }
    ~SyncFaults() override { JobFiles::SetFiles(nullptr); }

    std::atomic<bool> failFile{false};
    std::atomic<bool> failFolder{false};
    // Bytes writes may still add; a write beyond fails as on a full storage. -1: no limit.
    std::atomic<qint64> spaceLeft{-1};
    // Called at each folder sync, before it: what the folder holds then is what it makes last.
    std::function<void()> atFolderSync;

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

    // Test rows: the share of the job file that fits the storage.
    static void AddRoomRows()
    {
        QTest::addColumn<double>("room");
        QTest::newRow("full at the first block") << 0.0;
        QTest::newRow("full inside a swath") << 0.8;
    }
    // Leaves the current row's share of a job file of `size` bytes as room.
    void FetchRoom(qint64 size)
    {
        QFETCH(double, room);
        spaceLeft = qint64(size * room);
    }

    // A receiver's events but the previews, which come only once a preview was stored.
    static QStringList Outcome(QStringList events)
    {
        events.removeAll("preview");
        return events;
    }
    // The outcome of job `job`, to be stored at `path`, that did not fit: each event its
    // kind, `separator` and what it names; the operator is told the file's name.
    static QStringList FullStorageOutcome(const QString& separator, const QString& job,
                                          const QString& path)
    {
        const QString told = QStringLiteral("The job storage is full: %1 was not saved. Delete "
                                            "jobs to make room.")
                                 .arg(QFileInfo(path).fileName());
        return {"start" + separator + job, "info" + separator + told, "canceled" + separator + job};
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
        const QString path =
            QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(handle)).symLinkTarget();
        record(JobFiles::IsMarked(path) ? "marked file" : "file");
        return !failFile && posix.sync(handle);
    }
    void close(int handle) override { posix.close(handle); }
    bool rename(const QString& from, const QString& to) override { return posix.rename(from, to); }
    bool syncFolder(const QString& folder) override
    {
        record("folder " + folder);
        if (atFolderSync)
            atFolderSync();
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
