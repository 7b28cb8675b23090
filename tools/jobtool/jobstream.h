#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Builds print streams as a host sends them, together with the job file the printer
// must store for each: the job's data blocks exactly as sent, nothing else.
namespace JobStream {

enum Command : quint8
{
    UserSettings = 1,
    PrintSettings = 2,
    ImagePreview = 3,
    LayerSettings = 4,
    SwathData = 5,
    Checksum = 32,
    Resync = 64,
    Query = 128,
    JobDone = 254,
    JobName = 255,
};

// Ways to break a stream, placed right after the first swath block.
enum class Fault
{
    None,
    UnknownCommand, // command 7: the stream is broken, the job aborted
    LongUnknown,    // command 200 with 2000 bytes: broken as command 7
    ShortUnknown,   // command 200 with 10 bytes: skipped, the job completes
    NegativeLength, // a swath header with length -1: dropped, the job completes
    BigChecksum,    // an 8193-byte checksum block: ignored, the job is accepted
    BadChecksum,    // a checksum that does not match: the job is cancelled
    Truncated,      // the stream stops in the middle of the second swath block
    NoJobDone,      // the job-done byte is missing
};

struct Options
{
    QString name = QStringLiteral("testjob");
    int layers = 1;
    int swathsPerLayer = 2;
    int swathFires = 64; // fire positions with data in each swath
    int heads = 2;       // fire records per fire position, head addresses 1..heads
    QByteArray preview;  // image file bytes; empty: a small generated picture
    bool noPreview = false;
    bool checksum = false; // MD5 checksum block after the job name
    bool resync = false;   // a resync block before every layer
    QStringList queries;   // query blocks before the job name
    Fault fault = Fault::None;
    quint32 seed = 1;
};

struct Job
{
    QList<QByteArray> blocks; // every block of the stream, in order
    QByteArray stream;        // the blocks joined
    QByteArray jobFile;       // what the printer stores for the job
};

Job Build(const Options& options);

// One block: command, data length as signed 32-bit little-endian, data.
QByteArray Block(quint8 command, const QByteArray& data);
QByteArray ResyncBlock();
// The compressed swath data of `fires` positions with `heads` fire records each.
QByteArray SwathPayload(int fires, int heads, quint32 seed, int* uncompressedLength);
// PackBits: literal runs of up to 128 bytes, repeat runs of 2 to 128 bytes.
QByteArray PackBits(const QByteArray& raw);
QByteArray UnpackBits(const QByteArray& packed);
QByteArray Md5Hex(const QByteArray& bytes);

// Query replies as the printer writes them on the USB gadget: the byte 0x81, the text
// length as 32-bit little-endian, the Latin-1 text. Takes every whole reply from the
// front of `received` and leaves the rest; a byte that starts no reply is dropped.
QStringList TakeQueryReplies(QByteArray* received);

bool ParseFault(const QString& text, Fault* fault);
QStringList FaultNames();

} // namespace JobStream
