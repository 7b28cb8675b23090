/*
 * Cuts a byte stream into blocks of a command byte, a four-byte little-endian length and data, and
 * looks after the stored job files. work drives a state machine that keeps its place between
 * calls: job data goes out in pieces through startData, writeData and lastData, while names,
 * checksums and queries wait until the whole block is in the buffer. A name block opens a job and
 * a job-done byte completes it. After an error the parser skips bytes until it finds the re-sync
 * sequence or rxqueueIsEmpty ends the recovery. Pruning old jobs and judging a finished one are
 * separate entry points that the parser itself does not call.
 */
#include "jobs/dataprocessor.h"

#include "jobs/jobfiles.h"
#include "platform/syslog.h"
#include "platform/sysroot.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/statvfs.h>

namespace {

const char resyncMarker[] = "2011QELDIGITAL";
// Without the terminating NUL. The 5 header bytes and these 14 make up resyncSequenceSize, so the
// three values must change together.
const int resyncMarkerLength = 14;

bool IsJobData(quint8 command)
{
    // A range test: it relies on the job data commands having consecutive values.
    return command >= CMD_JOB_USER_SETTINGS && command <= CMD_JOB_SWATH_DATA;
}

bool IsKnownWholeBlock(quint8 command)
{
    return command == CMD_JOB_CHECKSUM || command == CMD_RESYNC || command == CMD_QUERY_INFO ||
           command == CMD_JOB_NAME;
}

} // namespace

DataProcessor::DataProcessor(const QString& deviceString, int readWindow)
    : deviceString(deviceString), readWindow(readWindow)
{
}

DataProcessor::~DataProcessor() = default;

int DataProcessor::work(unsigned char* buf, int length)
{
    // A handler that gives up sets this state and consumes its buffer, so the cleanup happens on
    // the next call. abortTransfer runs first because clearTransfer empties jobname, and the state
    // is set last because an override of abortTransfer need not set it.
    if (state == STATE_UNKNOWN) {
        SysLog(LOG_INFO, "%s abort", device().constData());
        abortTransfer();
        clearTransfer();
        state = STATE_RECOVER;
    }
    int pos = 0;
    // A block of length 0 is finished even when its header ends the buffer.
    while (pos < length || (state == STATE_DATA && blockLength == 0)) {
        const int left = length - pos;
        switch (state) {
        case STATE_CMD:
            takeCommand(buf[pos++]);
            break;
        case STATE_LENGTH:
            // With only 2 of the 4 length bytes here, 2 is returned and the state stays, so the
            // next call starts again at those bytes.
            if (left < 4)
                return left;
            takeLength(buf + pos);
            pos += 4;
            break;
        case STATE_RECOVER:
            if (left < resyncSequenceSize)
                return left;
            if (atResyncSequence(buf + pos)) {
                SysLog(LOG_INFO, "%s re-sync sequence seen", device().constData());
                pos += resyncSequenceSize;
                state = STATE_CMD;
            } else {
                // The sequence may begin at any byte, so the search moves one at a time. Up to 18
                // bytes stay unconsumed at the end because they could be its start.
                ++pos;
            }
            break;
        case STATE_DATA: {
            // A result of 0 does not stall the loop. It comes from a block of length 0, which
            // changes the state, or from abortStream, after which the same bytes are searched for
            // the re-sync sequence.
            const int used = handleData(buf + pos, left);
            if (used == holdRest)
                return left;
            pos += used;
            break;
        }
        default:
            return 0;
        }
    }
    return 0;
}

void DataProcessor::takeCommand(quint8 command)
{
    blockCmd = command;
    // Job done is a lone byte without a length, so the state stays STATE_CMD and the next byte is
    // a new command.
    if (command != CMD_JOB_DONE) {
        state = STATE_LENGTH;
        return;
    }
    SysLog(LOG_DEBUG, "CMD_JOB_DONE");
    // A job-done byte without an open job has nothing to complete or report.
    if (!jobname.isEmpty())
        completeTransfer();
    // Must follow completeTransfer, since it wipes the job name and checksum that completionEvent
    // works from.
    clearTransfer();
}

void DataProcessor::takeLength(const unsigned char* bytes)
{
    blockLength = qFromLittleEndian<qint32>(bytes);
    // A length with its top bit set drops the block, and the next byte is taken as a command.
    if (blockLength < 0) {
        state = STATE_CMD;
        return;
    }
    // blockLength counts down as job data arrives; this copy keeps the full length.
    blockLengthSave = blockLength;
    newBlock = true;
    state = STATE_DATA;
}

// Reads resyncSequenceSize bytes, so the caller must have that many left.
bool DataProcessor::atResyncSequence(const unsigned char* bytes) const
{
    return bytes[0] == CMD_RESYNC && qFromLittleEndian<qint32>(bytes + 1) == resyncMarkerLength &&
           std::memcmp(bytes + blockHeaderSize, resyncMarker, resyncMarkerLength) == 0;
}

// Returns the bytes consumed, or holdRest to wait for the rest of a block.
int DataProcessor::handleData(unsigned char* data, int left)
{
    if (IsJobData(blockCmd))
        return handleJobData(data, left);
    if (!IsKnownWholeBlock(blockCmd))
        return handleUnknown(left);
    return handleWholeBlock(data, left);
}

int DataProcessor::handleJobData(unsigned char* data, int left)
{
    // newBlock makes startData run once per block even when its data is spread over several calls.
    if (newBlock) {
        newBlock = false;
        if (startData() < 0) {
            SysLog(LOG_ERR, "%s failed to start block data", device().constData());
            abortStream();
            return 0;
        }
        // Headers count as received too: a 1000-byte block arriving as 600 and 400 bytes goes to
        // writeData, then lastData, and adds 1005.
        receivedLength += blockHeaderSize;
    }
    // Strictly less, so the bytes that finish a block go to lastData even if the block arrives in
    // one piece. A block of length 0 calls lastData with no bytes.
    if (left < blockLength) {
        // A short write loses data as surely as a failed one.
        if (writeData(data, left) < left) {
            SysLog(LOG_ERR, "%s failed to write block data (len=%d)", device().constData(), left);
            abortStream();
            return 0;
        }
        receivedLength += left;
        blockLength -= left;
        return left;
    }
    const int piece = blockLength;
    if (lastData(data, piece) < piece) {
        SysLog(LOG_ERR, "%s failed to write last block data (len=%d)", device().constData(), piece);
        abortStream();
        return 0;
    }
    receivedLength += piece;
    blockLength = 0;
    state = STATE_CMD;
    return piece;
}

int DataProcessor::handleUnknown(int left)
{
    if (newBlock) {
        newBlock = false;
        SysLog(LOG_DEBUG, "%s cmd unknown, blockcmd=%d blocklength=%d, length=%d",
               device().constData(), int(blockCmd), int(blockLength), left);
    }
    // Only commands from 128 up with at most 1024 bytes are skipped as unknown: command 200 with
    // length 10 is passed over, while command 50 breaks the stream.
    if (blockCmd < CMD_QUERY_INFO || blockLength > maxSkippedUnknownLength) {
        state = STATE_UNKNOWN;
        return left;
    }
    if (left < blockLength)
        return holdRest;
    state = STATE_CMD;
    return blockLength;
}

int DataProcessor::handleWholeBlock(unsigned char* data, int left)
{
    if (blockLength > readWindow) {
        SysLog(LOG_ERR, "%s block larger than the read window (cmd=%d len=%d)",
               device().constData(), int(blockCmd), int(blockLength));
        state = STATE_UNKNOWN;
        return left;
    }
    if (left < blockLength)
        return holdRest;
    const int length = blockLength;
    // Set before the switch because takeJobName may refuse the name and set STATE_RECOVER, which
    // must stand.
    state = STATE_CMD;
    switch (blockCmd) {
    case CMD_JOB_CHECKSUM:
        takeChecksum(data);
        break;
    case CMD_QUERY_INFO:
        queryString(QString::fromLocal8Bit(reinterpret_cast<const char*>(data), length));
        break;
    case CMD_JOB_NAME:
        takeJobName(data);
        break;
    default: // CMD_RESYNC: skipped
        break;
    }
    return length;
}

void DataProcessor::takeChecksum(const unsigned char* data)
{
    if (blockLength == 0) // no kind byte: nothing to remember
        return;
    // The block is still consumed and the job goes on; checksumMatches accepts a job whose
    // checksum kind is unknown.
    if (blockLength > maxChecksumLength) {
        SysLog(LOG_ERR, "%s checksum size too large (len=%d), ignoring", device().constData(),
               int(blockLength));
        checksumType = CHECKSUM_TYPE_UNKNOWN;
        return;
    }
    checksumType = data[0];
    // Copied because the checksum is needed at the end of the job, when the caller's buffer holds
    // other bytes. A 33-byte block gives one kind byte and 32 hex digits.
    checksum = QByteArray(reinterpret_cast<const char*>(data) + 1, blockLength - 1);
}

void DataProcessor::takeJobName(const unsigned char* data)
{
    // Drops the byte count and checksum of an earlier job, so they cannot be applied to this one.
    clearTransfer();
    const QString name =
        JobFiles::CleanJobName(QByteArray(reinterpret_cast<const char*>(data), blockLength));
    const QString path = JobFiles::JobFilePath(getMediaPath(), name);
    if (path.isEmpty()) {
        SysLog(LOG_ERR, "%s job name refused: %s", device().constData(), qPrintable(name));
        abortStream();
        return;
    }
    jobname = path;
    startTransfer();
}

void DataProcessor::abortStream()
{
    abortTransfer();
    state = STATE_RECOVER;
}

bool DataProcessor::rxqueueIsEmpty()
{
    // A pause in any other state changes nothing, so a block that is half received can still be
    // continued.
    if (state != STATE_RECOVER)
        return false;
    SysLog(LOG_INFO, "re-sync");
    clearTransfer();
    state = STATE_CMD;
    return true;
}

void DataProcessor::clearTransfer()
{
    jobname.clear();
    receivedLength = 0;
    // With this kind, a job that brings no checksum block passes checksumMatches.
    checksumType = CHECKSUM_TYPE_NONE;
    checksum.clear();
}

void DataProcessor::abortTransfer()
{
    state = STATE_RECOVER;
}

QString DataProcessor::getMediaPath()
{
    return SysRoot::Path("/media/internal");
}

int DataProcessor::getStorageLimit()
{
    return storageLimits.storageLimit;
}

qint64 DataProcessor::getNeededMediaSpace()
{
    return storageLimits.neededMediaSpace;
}

int DataProcessor::mediaFreeSpace(const QString& folder, qint64* bytes)
{
    struct statvfs stats;
    if (statvfs(QFile::encodeName(folder).constData(), &stats) != 0)
        return errno;
    *bytes = qint64(stats.f_bfree) * qint64(stats.f_frsize);
    return 0;
}

// Deletes the oldest jobs one by one until enough space is free, and only then applies the limit
// on their number. Any failure to measure or delete ends the pruning.
void DataProcessor::checkMicroSD()
{
    const QString media = getMediaPath();
    const QByteArray mediaText = QFile::encodeName(media);
    QList<QFileInfo> files;
    // A deleted file a reader still holds open frees its blocks only when the reader closes
    // it; its size counts as free already, so no more jobs go than needed.
    qint64 freeBefore = 0; // measured before the first bytes were deleted
    qint64 deletedBytes = 0;
    for (;;) {
        qint64 measured = 0;
        if (const int error = mediaFreeSpace(media, &measured)) {
            SysLog(LOG_ERR, "failed to check free space on %s, errno=%d", mediaText.constData(),
                   error);
            return;
        }
        if (deletedBytes == 0)
            freeBefore = measured;
        // Needing 300 MB with 200 MB free, deleting a 150 MB file that is still open leaves the
        // measured value at 200, but 200 + 150 = 350 ends the loop.
        const qint64 freeSpace = qMax(measured, freeBefore + deletedBytes);
        const qint64 needed = getNeededMediaSpace();
        if (freeSpace >= needed) {
            trimToStorageLimit(media);
            return;
        }
        SysLog(LOG_DEBUG, "free space low on %s, need %lld, got %lld", mediaText.constData(),
               (long long)needed, (long long)freeSpace);
        // The folder is listed again only when the list has run out; if it is still empty then, no
        // job is left to give way.
        if (files.isEmpty())
            getStoredJobs(media, files);
        if (files.isEmpty()) {
            SysLog(LOG_ERR, "failed to free any space on %s", mediaText.constData());
            return;
        }
        const QString oldest = files.takeFirst().absoluteFilePath();
        // Taken before the removal, since afterwards there is no file to ask.
        const qint64 size = QFileInfo(oldest).size();
        // A file that cannot be deleted would be found again and again.
        if (!QFile::remove(oldest)) {
            SysLog(LOG_ERR, "failed to delete %s", qPrintable(oldest));
            return;
        }
        deletedBytes += size;
        JobFiles::SyncStorage();
        // False because the file is already gone; trimToStorageLimit passes true and deletes
        // nothing itself.
        removedJob(oldest, false);
    }
}

void DataProcessor::trimToStorageLimit(const QString& media)
{
    QList<QFileInfo> files;
    getStoredJobs(media, files);
    const int limit = getStorageLimit();
    if (files.size() < limit)
        return;
    SysLog(LOG_DEBUG, "job limit will be over on %s, jobs:%d, limit:%d",
           QFile::encodeName(media).constData(), int(files.size()), limit);
    // Stops below the limit to leave a place for the new job: with a limit of 20 and 20 files, one
    // goes. The empty test ends the loop when the limit is 0 or less.
    while (files.size() >= limit && !files.isEmpty())
        removedJob(files.takeFirst().absoluteFilePath(), true);
}

void DataProcessor::getFileList(const QString& path, QList<QFileInfo>& list)
{
    // QDir::Time sorts newest first, so Reversed puts the oldest at the front, where the pruning
    // takes its files.
    list = QDir(path).entryInfoList(QStringList{QStringLiteral("*") + JobFiles::extension},
                                    QDir::Files, QDir::Time | QDir::Reversed);
}

// The new job's own file, made when its name was chosen, is not among them.
void DataProcessor::getStoredJobs(const QString& path, QList<QFileInfo>& list) const
{
    getFileList(path, list);
    const QString own = QFileInfo(jobname).absoluteFilePath();
    list.erase(
        std::remove_if(list.begin(), list.end(),
                       [&own](const QFileInfo& file) { return file.absoluteFilePath() == own; }),
        list.end());
}

bool DataProcessor::Md5AsciiMatches(const QByteArray& checksum, const QByteArray& digestHex)
{
    const int nul = checksum.indexOf('\0');
    return (nul < 0 ? checksum : checksum.left(nul)) == digestHex;
}

bool DataProcessor::verifyMD5AsciiChecksum(const QByteArray& checksum, const QString& file)
{
    QFile job(file);
    QCryptographicHash hash(QCryptographicHash::Md5);
    // A file that cannot be opened or read counts as a mismatch, so completionEvent cancels the
    // job.
    if (!job.open(QIODevice::ReadOnly) || !hash.addData(&job)) {
        SysLog(LOG_ERR, "MD5 checksum of %s failed: %s", qPrintable(file),
               qPrintable(job.errorString()));
        return false;
    }
    return Md5AsciiMatches(checksum, hash.result().toHex());
}

bool DataProcessor::checksumMatches(const QByteArray& fileDigestHex)
{
    switch (checksumType) {
    case CHECKSUM_TYPE_MD5_ASCII: {
        const bool matches = fileDigestHex.isEmpty() ? verifyMD5AsciiChecksum(checksum, jobname)
                                                     : Md5AsciiMatches(checksum, fileDigestHex);
        if (!matches)
            SysLog(LOG_ERR, "checksum failed: %s", qPrintable(jobname));
        return matches;
    }
    case CHECKSUM_TYPE_NONE:
        return true;
    default:
        SysLog(LOG_DEBUG, "Checksum unknown(%u), accepting file anyways.", unsigned(checksumType));
        return true;
    }
}

// A job counts as saved only once it is whole and on the storage.
JobEventType DataProcessor::completionEvent(const QByteArray& fileDigestHex)
{
    // Checked before the commit, so a job with a wrong checksum is not made lasting.
    if (!checksumMatches(fileDigestHex))
        return JOB_EVENT_CANCEL;
    if (!JobFiles::CommitJobFile(jobname)) {
        SysLog(LOG_ERR, "failed to flush job file %s, error=%d", qPrintable(jobname), errno);
        return JOB_EVENT_CANCEL;
    }
    return JOB_EVENT_COMPLETE;
}
