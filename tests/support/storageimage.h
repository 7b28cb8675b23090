/*
 * Builds storage block images in memory and reads back their save counter. An Image starts as
 * zeros and is filled through chained setters; sealed then adds the header and checksum to a copy,
 * and BlockFileWith lays two images out as one file, from which Newest picks. Numbers are stored
 * little-endian whatever the host.
 */
#pragma once

#include <QByteArray>
#include <QtEndian>

// Storage block files written field by field from the stored layout, for tests.
namespace StorageImage {

const int EmcBlock = 131072;
const int ImageSize = 2136;

// A block image written field by field from the stored layout.
struct Image
{
    QByteArray bytes = QByteArray(ImageSize, '\0');

    Image& u32(int offset, quint32 value)
    {
        qToLittleEndian(value, bytes.data() + offset);
        return *this;
    }
    Image& u64(int offset, quint64 value)
    {
        qToLittleEndian(value, bytes.data() + offset);
        return *this;
    }
    Image& put(int offset, const QByteArray& raw)
    {
        bytes.replace(offset, raw.size(), raw);
        return *this;
    }
    // Appends id, size and data behind the earlier units; the word at 64 counts the bytes used.
    // With 4 data bytes the first unit starts at 68 and leaves 12 used, so the next starts at 80.
    Image& unit(quint32 id, const QByteArray& data)
    {
        const quint32 used = qFromLittleEndian<quint32>(bytes.constData() + 64);
        u32(68 + int(used), id).u32(72 + int(used), quint32(data.size())).put(76 + int(used), data);
        return u32(64, used + 8 + quint32(data.size()));
    }
    Image& life(quint64 count) { return u64(32, count); }
    QByteArray sealed(qint32 counter, quint32 version = 3) const
    {
        Image image = *this;
        // The sum covers the 2104 bytes from 32 to the end, so the header is not part of it.
        quint32 sum = 0;
        for (int offset = 32; offset < ImageSize; offset += 4)
            sum += qFromLittleEndian<quint32>(bytes.constData() + offset);
        image.put(0, "TOVARNQELSTORAGE").u32(16, quint32(counter)).u32(20, version);
        return image.u32(24, 2104).u32(28, sum).bytes;
    }
};

inline QByteArray BlockFileWith(const QByteArray& block0, const QByteArray& block1)
{
    QByteArray file(2 * EmcBlock, '\0');
    file.replace(0, block0.size(), block0);
    file.replace(EmcBlock, block1.size(), block1);
    return file;
}

inline qint32 SaveCounter(const QByteArray& image)
{
    return qFromLittleEndian<qint32>(image.constData() + 16);
}

// The image of the block file's block written last.
inline QByteArray Newest(const QByteArray& file)
{
    const QByteArray block0 = file.mid(0, ImageSize);
    const QByteArray block1 = file.mid(EmcBlock, ImageSize);
    // Equal counters give block 0.
    return SaveCounter(block1) > SaveCounter(block0) ? block1 : block0;
}

} // namespace StorageImage
