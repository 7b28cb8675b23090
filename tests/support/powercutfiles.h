#pragma once

#include "core/emcfiles.h"

#include <QMap>
#include <QVector>
#include <cstring>

// Files in memory that model what reaches the disk: data is lasting only once its file
// is synced, a new name or rename only once its folder is synced. The power can be cut
// after any number of changes; restarted() then gives the files a restart would find.
class PowerCutFiles : public EmcFiles
{
public:
    enum Loss
    {
        DropUnsynced, // only what was synced survives
        KeepUnsynced, // everything written survives, the write hit by the cut only half
    };

    // Lets `changes` more writes, syncs, opens or renames through, then cuts the power.
    void cutAfter(int changes) { remaining = changes; }
    // The next write fails as on an I/O error: the bytes it was to write are left unreadable
    // (0xFF), and the power stays on.
    void failNextWrite() { failWrite = true; }
    // A full disk: a write that would make a file longer fails, one inside it works.
    void fill(bool full) { diskFull = full; }
    bool isCut() const { return cut; }
    int changeCount() const { return changes; }

    PowerCutFiles restarted(Loss loss) const
    {
        PowerCutFiles after;
        after.inodes = inodes;
        after.names = loss == DropUnsynced ? syncedNames : names;
        for (Inode& inode : after.inodes)
            if (loss == DropUnsynced)
                inode.data = inode.synced;
        if (loss == KeepUnsynced && tornInode >= 0)
            Put(after.inodes[tornInode].data, tornOffset, tornBytes.constData(), tornBytes.size());
        after.syncedNames = after.names;
        for (Inode& inode : after.inodes)
            inode.synced = inode.data;
        return after;
    }

    // Lasting content put in place or read directly by a test.
    void place(const QString& path, const QByteArray& bytes)
    {
        inodes.append(Inode{bytes, bytes});
        names[path] = syncedNames[path] = inodes.size() - 1;
    }
    void remove(const QString& path)
    {
        names.remove(path);
        syncedNames.remove(path);
    }
    QByteArray content(const QString& path) const
    {
        return names.contains(path) ? inodes[names[path]].data : QByteArray();
    }

    bool exists(const QString& path) override { return !cut && names.contains(path); }

    bool readAll(const QString& path, QByteArray& content) override
    {
        if (!exists(path))
            return false;
        content = inodes[names[path]].data;
        return true;
    }

    int open(const QString& path, bool create) override
    {
        if (!change() || (!create && !names.contains(path)))
            return -1;
        if (create) {
            inodes.append(Inode());
            names[path] = inodes.size() - 1;
        }
        handles[++lastHandle] = names[path];
        return lastHandle;
    }

    bool write(int handle, qint64 offset, const char* data, qint64 size) override
    {
        if (diskFull && offset + size > inodes[handles[handle]].data.size())
            return false;
        if (failWrite && !cut) {
            failWrite = false;
            const QByteArray unreadable(int(size), '\xff');
            Put(inodes[handles[handle]].data, offset, unreadable.constData(), size);
            return false;
        }
        if (!change()) {
            if (cut && tornInode < 0 && handles.contains(handle)) {
                tornInode = handles[handle];
                tornOffset = offset;
                tornBytes = QByteArray(data, int(size / 2));
            }
            return false;
        }
        Put(inodes[handles[handle]].data, offset, data, size);
        return true;
    }

    bool sync(int handle) override
    {
        if (!change())
            return false;
        Inode& inode = inodes[handles[handle]];
        inode.synced = inode.data;
        return true;
    }

    void close(int handle) override { handles.remove(handle); }

    bool rename(const QString& from, const QString& to) override
    {
        if (!change() || !names.contains(from))
            return false;
        names[to] = names.take(from);
        return true;
    }

    bool syncFolder(const QString&) override
    {
        if (!change())
            return false;
        syncedNames = names;
        return true;
    }

private:
    struct Inode
    {
        QByteArray data;
        QByteArray synced;
    };

    static void Put(QByteArray& data, qint64 offset, const char* bytes, qint64 size)
    {
        const int oldSize = data.size();
        if (oldSize < offset + size) {
            data.resize(int(offset + size));
            if (oldSize < offset)
                std::memset(data.data() + oldSize, 0, size_t(offset - oldSize));
        }
        std::memcpy(data.data() + offset, bytes, size_t(size));
    }

    // Counts one change; false once the power is off.
    bool change()
    {
        if (cut)
            return false;
        if (remaining == 0) {
            cut = true;
            return false;
        }
        if (remaining > 0)
            --remaining;
        ++changes;
        return true;
    }

    QVector<Inode> inodes;
    QMap<QString, int> names;
    QMap<QString, int> syncedNames;
    QMap<int, int> handles;
    int lastHandle = 0;
    int remaining = -1;
    int changes = 0;
    bool cut = false;
    bool failWrite = false;
    bool diskFull = false;
    int tornInode = -1;
    qint64 tornOffset = 0;
    QByteArray tornBytes;
};
