#pragma once

#include "core/emcfiles.h"

#include <QMap>
#include <QVector>
#include <cstring>

// Files in memory whose buffers of one size serve input after input. The sanitizer maps
// every large allocation afresh, which costs more than all else a storage input does. A
// buffer a reader still holds is never written: what readAll gave stays unchanged.
class RecycledFiles : public EmcFiles
{
public:
    // Keeps buffers of `size` bytes, the size of a whole file.
    explicit RecycledFiles(int size) : recycledSize(size) { spares.reserve(MaxSpares); }

    // Makes `path` a file of `size` zero bytes, to be filled in.
    char* place(const QString& path, int size)
    {
        const int inode = emptyInode();
        names[path] = inode;
        resize(inode, size);
        return inodes[inode].data();
    }

    // Removes every file. An input that ends so frees all it allocated but the buffers kept.
    void removeAll()
    {
        names.clear();
        handles.clear();
        for (QByteArray& content : inodes)
            release(content);
        inodes.clear();
    }

    bool exists(const QString& path) override { return names.contains(path); }

    bool readAll(const QString& path, QByteArray& content) override
    {
        if (!exists(path))
            return false;
        content = inodes[names[path]];
        return true;
    }

    int open(const QString& path, bool create) override
    {
        if (create) {
            const int replaced = names.value(path, -1);
            names[path] = emptyInode();
            dropUnused(replaced);
        } else if (!exists(path)) {
            return -1;
        }
        handles[++lastHandle] = names[path];
        return lastHandle;
    }

    bool write(int handle, qint64 offset, const char* data, qint64 size) override
    {
        const int inode = handles[handle];
        resize(inode, int(qMax(offset + size, qint64(inodes[inode].size()))));
        std::memcpy(inodes[inode].data() + offset, data, size_t(size));
        return true;
    }

    bool sync(int) override { return true; }

    void close(int handle) override
    {
        const int inode = handles.value(handle, -1);
        handles.remove(handle);
        dropUnused(inode);
    }

    bool rename(const QString& from, const QString& to) override
    {
        if (!exists(from))
            return false;
        const int replaced = names.value(to, -1);
        names[to] = names.take(from);
        dropUnused(replaced);
        return true;
    }

    bool syncFolder(const QString&) override { return true; }

private:
    static const int MaxSpares = 16;

    bool inUse(int inode) const
    {
        return names.key(inode, QString()) != QString() || handles.key(inode, 0) != 0;
    }

    int emptyInode()
    {
        for (int inode = 0; inode < inodes.size(); ++inode)
            if (inodes[inode].isEmpty() && !inUse(inode))
                return inode;
        inodes.append(QByteArray());
        return inodes.size() - 1;
    }

    // Frees the content of an inode no name or handle refers to any more.
    void dropUnused(int inode)
    {
        if (inode >= 0 && !inUse(inode))
            release(inodes[inode]);
    }

    // Empties `content`, keeping its buffer when it is of the recycled size.
    void release(QByteArray& content)
    {
        if (content.size() == recycledSize && spares.size() < MaxSpares)
            spares.append(content);
        content = QByteArray();
    }

    // A buffer of `size` bytes no one else holds.
    QByteArray take(int size)
    {
        for (int i = 0; size == recycledSize && i < spares.size(); ++i) {
            if (spares[i].isDetached()) {
                QByteArray buffer;
                buffer.swap(spares[i]);
                spares.remove(i);
                return buffer;
            }
        }
        return QByteArray(size, Qt::Uninitialized);
    }

    // Makes the content of `inode` `size` bytes and writable without a copy: its bytes are
    // kept, new ones are zero.
    void resize(int inode, int size)
    {
        QByteArray& content = inodes[inode];
        if (content.size() == size && content.isDetached())
            return;
        QByteArray fresh = take(size);
        const int kept = qMin(size, content.size());
        std::memcpy(fresh.data(), content.constData(), size_t(kept));
        std::memset(fresh.data() + kept, 0, size_t(size - kept));
        release(content);
        content.swap(fresh);
    }

    const int recycledSize;
    QVector<QByteArray> spares; // some may still be held by readers
    QVector<QByteArray> inodes; // an empty one is free
    QMap<QString, int> names;
    QMap<int, int> handles;
    int lastHandle = 0;
};
