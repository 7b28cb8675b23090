/*
 * Carries out the file operations with POSIX calls and, on top of the interface, replaces whole
 * files. ReplaceWholeFile depends on its order: write, sync, close, rename, then sync the folder,
 * so the final name does not point to content that has yet to reach the disk. Handles are plain
 * descriptors that the caller must close.
 */
#include "core/emcfiles.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

class PosixFiles : public EmcFiles
{
public:
    bool exists(const QString& path) override
    {
        struct stat info;
        return ::stat(Native(path).constData(), &info) == 0;
    }

    bool readAll(const QString& path, QByteArray& content) override
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        content = file.readAll();
        // readAll() returns what it got even when reading broke off, so the error is checked
        // afterwards.
        return file.error() == QFileDevice::NoError;
    }

    int open(const QString& path, bool create) override
    {
        const int flags = O_WRONLY | O_CLOEXEC | (create ? O_CREAT | O_TRUNC : 0);
        return ::open(Native(path).constData(), flags, 0644);
    }

    bool write(int handle, qint64 offset, const char* data, qint64 size) override
    {
        // pwrite may take only a part: of 100 bytes at offset 50, 60 written leave 40 for offset
        // 110.
        while (size > 0) {
            const ssize_t done = ::pwrite(handle, data, size_t(size), off_t(offset));
            if (done < 0 && errno == EINTR)
                continue;
            // A zero result counts as failure, since retrying it could loop for ever.
            if (done <= 0)
                return false;
            data += done;
            offset += done;
            size -= done;
        }
        return true;
    }

    bool sync(int handle) override { return ::fsync(handle) == 0; }

    void close(int handle) override { ::close(handle); }

    bool rename(const QString& from, const QString& to) override
    {
        return ::rename(Native(from).constData(), Native(to).constData()) == 0;
    }

    bool syncFolder(const QString& folder) override
    {
        const int handle = ::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (handle < 0)
            return false;
        const bool synced = ::fsync(handle) == 0;
        ::close(handle);
        return synced;
    }
};

} // namespace

EmcFiles& EmcFiles::Posix()
{
    static PosixFiles files;
    return files;
}

Replacement ReplaceWholeFile(EmcFiles& files, const QString& path, const QByteArray& content,
                             const QString& fresh)
{
    const int handle = files.open(fresh, true);
    if (handle < 0)
        return Replacement::NotOpened;
    const bool written =
        files.write(handle, 0, content.constData(), content.size()) && files.sync(handle);
    // Closing may change errno, which callers read as the reason for the failure.
    const int reason = errno;
    files.close(handle);
    errno = reason;
    // NotWritten also covers a failed folder sync, when `path` already has the new content.
    if (written && files.rename(fresh, path) && files.syncFolder(QFileInfo(path).absolutePath()))
        return Replacement::Done;
    return Replacement::NotWritten;
}
