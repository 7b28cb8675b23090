#pragma once

#include "jobs/jobevents.h"

#include <QByteArray>
#include <QFileInfo>
#include <QList>
#include <QString>

// Commands of the print stream; the values are fixed by the wire format.
enum _cmd : quint8
{
    CMD_UNKNOWN = 0,
    CMD_JOB_USER_SETTINGS = 1,
    CMD_JOB_PRINT_SETTINGS = 2,
    CMD_JOB_IMAGE_PREVIEW = 3,
    CMD_JOB_LAYER_SETTINGS = 4,
    CMD_JOB_SWATH_DATA = 5,
    CMD_JOB_CHECKSUM = 32,
    CMD_RESYNC = 64,
    CMD_QUERY_INFO = 128,
    CMD_JOB_DONE = 254,
    CMD_JOB_NAME = 255,
};

enum ChecksumType : quint8
{
    CHECKSUM_TYPE_MD5_ASCII = 0,
    CHECKSUM_TYPE_UNKNOWN = 128,
    CHECKSUM_TYPE_NONE = 255,
};

// How much the job store may hold; the receivers fill it from the settings record.
struct JobStorageLimits
{
    int storageLimit = 20;                 // most job files in the media folder
    qint64 neededMediaSpace = 314572800LL; // free bytes required before a new job
};

// Cuts the print stream into blocks and hands them to the receiver that owns it. Job data
// is never copied: the sinks get pointers into the caller's buffer.
class DataProcessor
{
public:
    enum _state
    {
        STATE_CMD = 0,
        STATE_LENGTH = 1,
        STATE_DATA = 2,
        STATE_RECOVER = 3,
        STATE_UNKNOWN = 255,
    };

    static const int blockHeaderSize = 5;
    static const int resyncSequenceSize = 19;
    static const int maxChecksumLength = 8192;
    static const int maxSkippedUnknownLength = 1024;
    static const int defaultReadWindow = 65536;

    // `readWindow`: the most bytes the receiver hands over in one call; a block that must
    // be handled whole and is longer can never complete and breaks the stream.
    explicit DataProcessor(const QString& deviceString, int readWindow = defaultReadWindow);
    virtual ~DataProcessor();

    // Parses `length` bytes; returns how many bytes at the end were not consumed. The
    // caller keeps them and passes them again, followed by new bytes, in the next call.
    int work(unsigned char* buf, int length);
    // No bytes have arrived for a while: leaves recovery. True when the caller must drop
    // the bytes it keeps for the parser.
    bool rxqueueIsEmpty();

    // Makes room for a new job: prunes the oldest jobs to the limit and the needed space.
    void checkMicroSD();
    // True when the MD5 digest of `file` matches `checksum`.
    bool verifyMD5AsciiChecksum(const QByteArray& checksum, const QString& file);
    // True when `checksum` (32 lower-case hex digits, optionally NUL-terminated) equals
    // `digestHex`; case-sensitive.
    static bool Md5AsciiMatches(const QByteArray& checksum, const QByteArray& digestHex);
    // The job files ("*.tovarn") of `path`, oldest modification first.
    static void getFileList(const QString& path, QList<QFileInfo>& list);

    // The completion rule for the finished job file `jobname`: JOB_EVENT_COMPLETE, with the
    // job made lasting, or JOB_EVENT_CANCEL. A receiver that hashed the file while writing
    // it passes the digest as lower-case hex; otherwise the file is read again.
    JobEventType completionEvent(const QByteArray& fileDigestHex = QByteArray());

    void setStorageLimits(const JobStorageLimits& limits) { storageLimits = limits; }

    const QString& jobName() const { return jobname; }
    int parserState() const { return state; }

    virtual void clearTransfer();
    virtual void abortTransfer();
    virtual void startTransfer() = 0;
    virtual void completeTransfer() = 0;
    virtual int startData() = 0;
    virtual int writeData(unsigned char* buf, int length) = 0;
    virtual int lastData(unsigned char* buf, int length) = 0;
    virtual void removedJob(QString path, bool request) = 0;
    virtual QString getMediaPath();
    virtual int getStorageLimit();
    virtual qint64 getNeededMediaSpace();
    virtual void queryString(QString query) = 0;

protected:
    // Free bytes of `folder` for the superuser; returns 0, or the error number.
    virtual int mediaFreeSpace(const QString& folder, qint64* bytes);

    QString jobname;
    quint8 blockCmd = CMD_UNKNOWN;
    qint32 blockLengthSave = 0;
    qint64 receivedLength = 0;
    quint8 checksumType = CHECKSUM_TYPE_NONE;
    QByteArray checksum;
    int state = STATE_CMD;
    QString deviceString;
    qint32 blockLength = 0;
    bool newBlock = false;

private:
    static const int holdRest = -1;

    QByteArray device() const { return deviceString.toLatin1(); }
    void takeCommand(quint8 command);
    void takeLength(const unsigned char* bytes);
    bool atResyncSequence(const unsigned char* bytes) const;
    int handleData(unsigned char* data, int left);
    int handleJobData(unsigned char* data, int left);
    int handleWholeBlock(unsigned char* data, int left);
    int handleUnknown(int left);
    void takeChecksum(const unsigned char* data);
    void takeJobName(const unsigned char* data);
    void abortStream();
    bool checksumMatches(const QByteArray& fileDigestHex);
    void trimToStorageLimit(const QString& media);
    // The job files of `path` that may give way to the new job, oldest first.
    void getStoredJobs(const QString& path, QList<QFileInfo>& list) const;

    int readWindow;
    JobStorageLimits storageLimits;
};
