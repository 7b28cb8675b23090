#pragma once

#include <QByteArray>
#include <QString>

// The file operations under the storage block file. Every change to the disk goes
// through here, so a test can stop the machine between any two of them.
class EmcFiles
{
public:
    virtual ~EmcFiles() = default;

    virtual bool exists(const QString& path) = 0;
    // The whole content of an existing file; false when it cannot be read.
    virtual bool readAll(const QString& path, QByteArray& content) = 0;

    // A handle for writing, or -1. `create` makes a new empty file in place of any old one.
    virtual int open(const QString& path, bool create) = 0;
    virtual bool write(int handle, qint64 offset, const char* data, qint64 size) = 0;
    // Returns once everything written through `handle` is on the disk.
    virtual bool sync(int handle) = 0;
    virtual void close(int handle) = 0;

    // Atomic replacement of `to` by `from`.
    virtual bool rename(const QString& from, const QString& to) = 0;
    // Makes the folder's entries (new names, renames) survive a power cut.
    virtual bool syncFolder(const QString& folder) = 0;

    // The machine's own file system.
    static EmcFiles& Posix();
};

// How far a whole-file replacement came; errno holds the reason it stopped.
enum class Replacement
{
    Done,
    NotOpened, // nothing was written, the old file is untouched
    NotWritten,
};

// Replaces the file at `path` by `content` through the file `fresh` beside it: written,
// synced, renamed over it and its folder synced, so a power cut leaves the old file or the
// new one.
Replacement ReplaceWholeFile(EmcFiles& files, const QString& path, const QByteArray& content,
                             const QString& fresh);
inline Replacement ReplaceWholeFile(EmcFiles& files, const QString& path, const QByteArray& content)
{
    return ReplaceWholeFile(files, path, content, path + ".new");
}

// What the reading of a damaged file fell back to.
struct FileRecovery
{
    enum Source
    {
        None,     // the file was read whole, or there was none
        LastGood, // the copy kept of the last good file
        Defaults, // the built-in values
    };
    Source source = None;
    bool keptAside = false; // the damaged file was kept for service
};
