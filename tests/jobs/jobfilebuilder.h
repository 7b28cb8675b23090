#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QString>
#include <QtEndian>
#include <optional>

// Builds job files block by block: each block is a type byte, the data length as 32-bit
// little-endian and the data; a swath block's data start with eight 32-bit little-endian
// header fields.
namespace JobFileBuilder {

inline QByteArray Int32(qint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

inline QByteArray BlockHeader(quint8 type, qint32 length)
{
    return QByteArray(1, char(type)) + Int32(length);
}

inline QByteArray Block(quint8 type, const QByteArray& data)
{
    return BlockHeader(type, data.size()) + data;
}

struct Swath
{
    QByteArray data = QByteArray("swath-data");
    qint32 reverseFlag = 0;
    qint32 prependBlankLines = 0;
    qint32 postPrintMediaAdvance = 12;
    qint32 totalFires = 100;
    qint32 emptyFiresToBegin = 10;
    qint32 emptyFiresToEnd = 20;
    std::optional<qint32> uncompressedDataLength; // unset: the data's length
    std::optional<qint32> compressedDataLength;   // unset: the data's length
};

inline QByteArray SwathData(const Swath& swath)
{
    const qint32 length = swath.data.size();
    return Int32(swath.reverseFlag) + Int32(swath.prependBlankLines) +
           Int32(swath.postPrintMediaAdvance) + Int32(swath.totalFires) +
           Int32(swath.emptyFiresToBegin) + Int32(swath.emptyFiresToEnd) +
           Int32(swath.uncompressedDataLength.value_or(length)) +
           Int32(swath.compressedDataLength.value_or(length)) + swath.data;
}

inline QByteArray SwathBlock(const Swath& swath)
{
    return Block(5, SwathData(swath));
}

inline QByteArray UserSettingsXml(int copies = 2)
{
    return QStringLiteral("<?xml version=\"1.0\"?><UserSettings><ImageName>shirt.png</ImageName>"
                          "<XOffset>0.5</XOffset><YOffset>-1.25</YOffset>"
                          "<PrintCopies>%1</PrintCopies></UserSettings>")
        .arg(copies)
        .toUtf8();
}

inline QByteArray PrintSettingsXml()
{
    return "<?xml version=\"1.0\"?><PrintSettings><mediatype>Cotton</mediatype>"
           "<hdpi>600</hdpi><vdpi>600</vdpi><dotsize>3</dotsize>"
           "<underbase>true</underbase></PrintSettings>";
}

inline QByteArray LayerXml(int swathcount, const QString& waveform = QStringLiteral("3"),
                           const QString& hdpi = QStringLiteral("600"))
{
    return QStringLiteral("<?xml version=\"1.0\"?><LayerSettings>"
                          "<PrintModeName>Color</PrintModeName><hdpi>%1</hdpi><vdpi>300</vdpi>"
                          "<color>Cyan</color><waveform head=\"1\" value=\"%2\"/>"
                          "<swathcount>%3</swathcount>"
                          "<inkusage><Cyan one=\"1000000\" two=\"0\" three=\"0\"/></inkusage>"
                          "</LayerSettings>")
        .arg(hdpi, waveform)
        .arg(swathcount)
        .toUtf8();
}

// A preview picture: a PNG file of `width` by `height` pixels in `color`.
inline QByteArray PreviewPng(int width, int height, const QColor& color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Writes `bytes` as a stored job at `path`, last changed `age` seconds before a fixed
// moment, so that the older job sorts first.
inline void WriteJobFile(const QString& path, const QByteArray& bytes, int age = 0)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    file.flush();
    file.setFileTime(QDateTime::fromSecsSinceEpoch(1700000000 - age),
                     QFileDevice::FileModificationTime);
}

// Where block `index` of `jobFile` starts (0: the user settings); past the last block, the
// file's end.
inline int BlockStart(const QByteArray& jobFile, int index)
{
    int position = 0;
    for (int i = 0; i < index && position < jobFile.size(); ++i)
        position += 5 + qFromLittleEndian<qint32>(jobFile.constData() + position + 1);
    return position;
}

// `jobFile` with 64 bytes inverted in the middle of the first compressed image block of its
// first swath (image blocks as print streams carry them: 00000000 EEEEEEEE, length, data);
// every block and swath header stays whole.
inline QByteArray DamagedImageData(QByteArray jobFile)
{
    const int swathHeaderBytes = 32;
    const int imageHeaderBytes = 12;
    int block = 0;
    while (block < jobFile.size() && jobFile[block] != char(5))
        block += 5 + qFromLittleEndian<qint32>(jobFile.constData() + block + 1);
    const int image = block + 5 + swathHeaderBytes;
    const int packed = qFromLittleEndian<qint32>(jobFile.constData() + image + 8);
    const int from = image + imageHeaderBytes + packed / 2 - 32;
    for (int i = from; i < from + 64; ++i)
        jobFile[i] = char(jobFile[i] ^ 0xFF);
    return jobFile;
}

// The three head blocks: user settings, print settings and the preview.
inline QByteArray Head(const QByteArray& preview = QByteArray())
{
    return Block(1, UserSettingsXml()) + Block(2, PrintSettingsXml()) + Block(3, preview);
}

} // namespace JobFileBuilder
