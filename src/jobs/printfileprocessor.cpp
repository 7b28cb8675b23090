#include "jobs/printfileprocessor.h"

#include "core/qelexception.h"
#include "jobs/xmlsettingshandler.h"
#include "platform/clock.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const int BlockHeaderSize = 5;
const int WaitStepMs = 1000;

// Previews are small pictures for the screen; anything larger is refused before decoding.
// They are decoded as PNG only, the format hosts write: its header holds the size the
// picture decodes to, so the check bounds what decoding allocates. Other formats may
// claim one size and decode to a larger one (a GIF's first frame inside a larger screen,
// an icon's directory entry in front of a larger embedded picture).
const char* const PreviewFormat = "png";
const int MaxPreviewSide = 8192;
const qint64 MaxPreviewPixels = qint64(4096) * 4096;

// PackBits turns at most 2 bytes into 128.
const qint64 MaxPackBitsExpansion = 64;

const char* const IncompleteJob = "Incomplete job file";

QImage LoadPreview(const char* data, int length)
{
    QByteArray bytes = QByteArray::fromRawData(data, length);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, PreviewFormat);
    reader.setAutoDetectImageFormat(false);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > MaxPreviewSide || size.height() > MaxPreviewSide ||
        qint64(size.width()) * size.height() > MaxPreviewPixels)
        return QImage();
    return reader.read();
}

bool SwathFits(const SWATH_INFO_t& swath, int blockLength)
{
    const qint64 compressed = swath.compressedDataLength;
    const qint64 uncompressed = swath.uncompressedDataLength;
    const bool lengthsFit = compressed >= 0 &&
                            compressed <= blockLength - SWATH_INFO_t::HeaderSize &&
                            uncompressed >= 0 && uncompressed <= compressed * MaxPackBitsExpansion;
    const bool firesFit =
        swath.totalFires >= 0 && swath.emptyFiresToBegin >= 0 && swath.emptyFiresToEnd >= 0 &&
        qint64(swath.emptyFiresToBegin) + swath.emptyFiresToEnd <= swath.totalFires;
    return lengthsFit && firesFit;
}

std::unique_ptr<LAYER_SETTINGS_t> ParseLayer(const char* data, int length)
{
    std::unique_ptr<LAYER_SETTINGS_t> layer(new LAYER_SETTINGS_t);
    LayerSettingsHandler(layer.get(), data, length).ParseXmlBlock();
    CheckLayerSettings(*layer);
    return layer;
}

// Reads `count` bytes at `position` of the open file `fd`, leaving its offset alone. False
// when the read fails or the file ends first.
bool ReadAt(int fd, qint64 position, void* target, qint64 count)
{
    char* next = static_cast<char*>(target);
    while (count > 0) {
        const ssize_t got = pread(fd, next, size_t(count), off_t(position));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        next += got;
        position += got;
        count -= got;
    }
    return true;
}

} // namespace

PrintfileProcessor::PrintfileProcessor(const QString& path, bool waitWhenReadError)
    : file(path), waitWhenReadError(waitWhenReadError)
{
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw QELException("Failed to open file: " + path);
    ReadHead();
}

PrintfileProcessor::~PrintfileProcessor() = default;

// The three head blocks are taken in file order, whatever their type bytes say.
void PrintfileProcessor::ReadHead()
{
    ReadBlock();
    ThrowIfReadFailed();
    UserSettingsHandler(&userSettings, currentBlockData.get(), currentBlockDataLength)
        .ParseXmlBlock();

    ReadBlock();
    ThrowIfReadFailed();
    PrintSettingsHandler(&printSettings, currentBlockData.get(), currentBlockDataLength)
        .ParseXmlBlock();

    ReadBlock();
    ThrowIfReadFailed();
    filePosAfterPreview = file.pos();
    if (currentBlockRead && currentBlockDataLength > 0)
        preview = LoadPreview(currentBlockData.get(), currentBlockDataLength);

    ReadBlock();
}

LAYER_SETTINGS_t* PrintfileProcessor::ReadLayer()
{
    if (readCanceled)
        return nullptr;
    ThrowIfReadFailed();
    if (HasBlock(SWATH_DATA))
        return nullptr;
    ThrowIfSwathsMissing();
    if (!HasBlock(LAYER_SETTINGS))
        return nullptr;

    std::unique_ptr<LAYER_SETTINGS_t> layer =
        ParseLayer(currentBlockData.get(), currentBlockDataLength);
    swathsLeftInLayer = qMax(0, layer->swathcount);
    ReadBlock();
    return layer.release();
}

char* PrintfileProcessor::ReadSwath()
{
    if (readCanceled)
        return nullptr;
    ThrowIfReadFailed();
    if (!HasBlock(SWATH_DATA)) {
        ThrowIfSwathsMissing();
        return nullptr;
    }
    if (currentBlockDataLength < SWATH_INFO_t::HeaderSize ||
        !SwathFits(SwathHeader(currentBlockData.get()), currentBlockDataLength))
        throw QELException("Invalid swath data");

    // The caller takes the block's own buffer; the next block is read into a new one.
    char* swath = currentBlockData.release();
    if (swathsLeftInLayer > 0)
        --swathsLeftInLayer;
    ReadBlock();
    return swath;
}

void PrintfileProcessor::RewindToPrint()
{
    readCanceled = false;
    if (!QFile::exists(file.fileName()))
        throw QELException("File not exist");
    if (filePosAfterPreview <= 0)
        return;
    file.seek(filePosAfterPreview);
    swathsLeftInLayer = 0;
    ReadBlock();
}

QString PrintfileProcessor::CheckWhole() const
{
    const QString incomplete = QString::fromLatin1(IncompleteJob);
    const int fd = file.handle();
    const qint64 size = file.size();
    qint64 position = filePosAfterPreview;
    if (position > size) // cut since the head was read
        return incomplete;
    bool inLayer = false;
    int swathsLeft = 0;
    while (position < size) {
        uchar header[BlockHeaderSize];
        if (size - position < BlockHeaderSize)
            return incomplete;
        if (!ReadAt(fd, position, header, BlockHeaderSize))
            return QStringLiteral("Failed to read block data length");
        const qint32 length = qFromLittleEndian<qint32>(header + 1);
        if (length < 0)
            return QStringLiteral("Invalid block length");
        position += BlockHeaderSize;
        if (length > size - position)
            return incomplete;
        if (header[0] == SWATH_DATA && inLayer) {
            swathsLeft = qMax(0, swathsLeft - 1);
            position += length;
            continue;
        }
        if (swathsLeft > 0)
            return incomplete;
        if (header[0] != LAYER_SETTINGS) // the job ends at any other block
            return QString();
        std::unique_ptr<char[]> layer(new char[qMax(length, 1)]);
        if (!ReadAt(fd, position, layer.get(), length))
            return QStringLiteral("Failed to read block data");
        try {
            swathsLeft = qMax(0, ParseLayer(layer.get(), length)->swathcount);
        } catch (const QELException& e) {
            return QString::fromUtf8(e.what());
        }
        inLayer = true;
        position += length;
    }
    return swathsLeft > 0 ? incomplete : QString();
}

void PrintfileProcessor::ReadCancel()
{
    readCanceled = true;
}

void PrintfileProcessor::SetWaitWhenReadError(bool enable)
{
    waitWhenReadError = enable;
}

// Reads the next block into the current one. Never throws: what went wrong is kept in
// readFailure and reported when the caller reaches the block. A cancelled read leaves
// the block without data.
void PrintfileProcessor::ReadBlock()
{
    ClearBlock();
    unsigned char type = NO_BLOCK;
    const ReadResult typeRead = ReadExactly(reinterpret_cast<char*>(&type), 1);
    if (typeRead == ReadResult::Short)
        return; // the job file ends here
    if (!Succeeded(typeRead, "Failed to read block type"))
        return;
    currentBlockType = type;

    uchar length[4];
    if (!Succeeded(ReadExactly(reinterpret_cast<char*>(length), 4),
                   "Failed to read block data length"))
        return;
    currentBlockDataLength = qFromLittleEndian<qint32>(length);
    if (currentBlockDataLength < 0) {
        readFailure = QStringLiteral("Invalid block length");
        return;
    }

    // Nothing is allocated for bytes the file does not hold.
    const qint64 position = file.pos();
    if (!WaitForBytes(position, currentBlockDataLength))
        return;
    if (file.size() - position < currentBlockDataLength) {
        readFailure = QString::fromLatin1(IncompleteJob);
        return;
    }
    currentBlockData.reset(new char[qMax(currentBlockDataLength, 1)]);
    currentBlockRead = Succeeded(ReadExactly(currentBlockData.get(), currentBlockDataLength),
                                 "Failed to read block data");
    if (!currentBlockRead)
        currentBlockData.reset();
}

bool PrintfileProcessor::Succeeded(ReadResult result, const char* failure)
{
    switch (result) {
    case ReadResult::Complete:
        return true;
    case ReadResult::Short:
        readFailure = QString::fromLatin1(IncompleteJob);
        return false;
    case ReadResult::Failed:
        readFailure = QString::fromLatin1(failure);
        return false;
    case ReadResult::Canceled:
        break;
    }
    return false;
}

// Short: the file ended before `count` bytes (waiting off). Failed: the read stopped
// short before the end of the file.
PrintfileProcessor::ReadResult PrintfileProcessor::ReadExactly(char* target, qint64 count)
{
    const qint64 start = file.pos();
    for (;;) {
        if (!WaitForBytes(start, count))
            return ReadResult::Canceled;
        const qint64 got = file.read(target, count);
        if (got == count)
            return ReadResult::Complete;
        if (!Waiting())
            return got >= 0 && file.pos() >= file.size() ? ReadResult::Short : ReadResult::Failed;
        Clock::SleepMs(WaitStepMs);
        file.seek(start);
    }
}

// With waiting on, waits until `count` bytes lie beyond `position`, waiting is switched
// off or the read is cancelled. False when cancelled.
bool PrintfileProcessor::WaitForBytes(qint64 position, qint64 count)
{
    while (Waiting() && !readCanceled && file.size() - position < count)
        Clock::SleepMs(WaitStepMs);
    return !readCanceled;
}

// A reception that ends without the rest of its job removes the job file: nothing more
// can arrive then, also when nobody could switch the waiting off.
bool PrintfileProcessor::Waiting() const
{
    struct stat status;
    const bool removed = fstat(file.handle(), &status) == 0 && status.st_nlink == 0;
    return waitWhenReadError && !removed;
}

void PrintfileProcessor::ClearBlock()
{
    currentBlockType = NO_BLOCK;
    currentBlockDataLength = 0;
    currentBlockData.reset();
    currentBlockRead = false;
    readFailure.clear();
}

bool PrintfileProcessor::HasBlock(BLOCK_TYPE_t type) const
{
    return currentBlockRead && currentBlockType == type;
}

void PrintfileProcessor::ThrowIfReadFailed() const
{
    if (!readFailure.isEmpty())
        throw QELException(readFailure);
}

// A layer that ends before all the swaths it announced were read belongs to a job cut short.
void PrintfileProcessor::ThrowIfSwathsMissing() const
{
    if (swathsLeftInLayer > 0)
        throw QELException(IncompleteJob);
}

SWATH_INFO_t PrintfileProcessor::SwathHeader(const char* swath)
{
    qint32 fields[8];
    for (int i = 0; i < 8; ++i)
        fields[i] = qFromLittleEndian<qint32>(swath + 4 * i);
    SWATH_INFO_t header;
    std::memcpy(&header, fields, sizeof header);
    return header;
}

QImage PrintfileProcessor::GetPreviewImage(const QString& jobFilePath)
{
    QFile job(jobFilePath);
    if (!job.open(QIODevice::ReadOnly))
        return QImage();
    const qint64 size = job.size();
    qint64 position = 0;
    while (size - position > BlockHeaderSize) {
        uchar header[BlockHeaderSize];
        if (job.read(reinterpret_cast<char*>(header), BlockHeaderSize) != BlockHeaderSize)
            break;
        const qint32 length = qFromLittleEndian<qint32>(header + 1);
        position += BlockHeaderSize;
        if (length < 0 || length > size - position)
            break;
        if (header[0] == IMAGE_PREVIEW) {
            const QByteArray data = job.read(length);
            return data.size() == length ? LoadPreview(data.constData(), length) : QImage();
        }
        position += length;
        if (!job.seek(position))
            break;
    }
    return QImage();
}
