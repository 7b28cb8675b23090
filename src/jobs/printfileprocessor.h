#pragma once

#include "jobs/jobsettings.h"

#include <QFile>
#include <QImage>
#include <QString>
#include <atomic>
#include <memory>

// Block types of a job file; the same numbers as the print stream's commands.
enum BLOCK_TYPE_t : unsigned char
{
    USER_SETTINGS = 1,
    PRINT_SETTINGS = 2,
    IMAGE_PREVIEW = 3,
    LAYER_SETTINGS = 4,
    SWATH_DATA = 5,
    NO_BLOCK = 255,
};

// The header at the start of every swath block (all little-endian); the compressed swath
// data, compressedDataLength bytes, follow at offset HeaderSize.
struct SWATH_INFO_t
{
    static constexpr int HeaderSize = 32;

    qint32 reverseFlag;
    qint32 prependBlankLines;
    qint32 postPrintMediaAdvance;
    qint32 totalFires;
    qint32 emptyFiresToBegin;
    qint32 emptyFiresToEnd;
    qint32 uncompressedDataLength;
    qint32 compressedDataLength;
};
static_assert(sizeof(SWATH_INFO_t) == SWATH_INFO_t::HeaderSize, "swath header is 32 bytes");

// Reads one stored job file: its head (user settings, print settings, preview) when made,
// then its layers and, within each, its swaths, always one block ahead. A job still being
// received can be read with waiting on: a read then waits, in one-second steps, for bytes
// not yet written, until the waiting is switched off or the job file is removed. Errors are
// QELException; a file cut short is "Incomplete job file".
class PrintfileProcessor
{
public:
    PrintfileProcessor(const QString& file, bool waitWhenReadError);
    ~PrintfileProcessor();
    PrintfileProcessor(const PrintfileProcessor&) = delete;
    PrintfileProcessor& operator=(const PrintfileProcessor&) = delete;

    // A new layer record (the caller deletes it) when a layer starts here, else null.
    LAYER_SETTINGS_t* ReadLayer();
    // A new buffer (the caller frees it with delete[]) of a swath header and its
    // compressed data when the current layer has another swath, else null.
    char* ReadSwath();
    // The header at the start of a buffer ReadSwath returned.
    static SWATH_INFO_t SwathHeader(const char* swath);
    // Back to the first layer for another copy; throws "File not exist" when the file is gone.
    void RewindToPrint();
    // Goes through the layers as ReadLayer and ReadSwath will, reading only the block
    // headers and the layer settings: what those reads would meet, empty when nothing. A
    // job that cannot be printed to its end is known before its first swath, and a file
    // cut short is told without an exception. Leaves the reader where it was; checks the
    // file as it is now, without waiting for bytes still to come.
    QString CheckWhole() const;

    // Both may be called from another thread; a waiting read notices within a second.
    void ReadCancel();
    void SetWaitWhenReadError(bool enable);

    USER_SETTINGS_t* GetUserSettings() { return &userSettings; }
    const PRINT_SETTINGS_t* GetPrintSettings() const { return &printSettings; }
    const QImage* GetPreview() const { return &preview; }
    qint64 GetFileSize() const { return file.size(); }
    QString GetFileName() const { return file.fileName(); }

    // The preview picture of a job file without reading anything else; null when none.
    static QImage GetPreviewImage(const QString& jobFilePath);

private:
    enum class ReadResult
    {
        Complete,
        Short,
        Failed,
        Canceled
    };

    void ReadHead();
    void ReadBlock();
    bool Succeeded(ReadResult result, const char* failure);
    ReadResult ReadExactly(char* target, qint64 count);
    bool WaitForBytes(qint64 position, qint64 count);
    bool Waiting() const;
    void ClearBlock();
    bool HasBlock(BLOCK_TYPE_t type) const;
    void ThrowIfReadFailed() const;
    void ThrowIfSwathsMissing() const;

    USER_SETTINGS_t userSettings;
    PRINT_SETTINGS_t printSettings;
    QImage preview;
    QFile file;
    unsigned char currentBlockType = NO_BLOCK;
    int currentBlockDataLength = 0;
    std::unique_ptr<char[]> currentBlockData;
    bool currentBlockRead = false;
    qint64 filePosAfterPreview = 0;
    std::atomic<bool> waitWhenReadError;
    std::atomic<bool> readCanceled{false};

    // What the read ahead found wrong, reported when the caller reaches that block.
    QString readFailure;
    int swathsLeftInLayer = 0;
};
