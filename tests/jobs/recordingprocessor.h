/*
 * Lets tests watch the parser at work: its calls open the file named by jobname, append each
 * block's header and data, and close the file at the end. The fail switches make one chosen step
 * report an error, while events, lastLengths and dataBlocks keep what happened for later checks.
 */
#pragma once

#include "jobs/dataprocessor.h"

#include <QFile>
#include <QStringList>
#include <functional>

// A receiver that writes job files into the media folder as the network receiver does and
// records every call it gets, so tests can compare what the parser did.
class RecordingProcessor : public DataProcessor
{
public:
    explicit RecordingProcessor(int readWindow = defaultReadWindow)
        : DataProcessor(QStringLiteral("ip"), readWindow)
    {
    }

    void clearTransfer() override
    {
        file.close();
        DataProcessor::clearTransfer();
    }
    void abortTransfer() override
    {
        events << "abort:" + jobname;
        DataProcessor::abortTransfer();
    }
    void startTransfer() override
    {
        // The file has to be closed before it can take another name. Unbuffered writes reach it at
        // once, so a test can read it in the middle of a transfer.
        file.close();
        file.setFileName(jobname);
        events << "start:" + jobname;
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            events << "cannot open";
    }
    void completeTransfer() override
    {
        file.close();
        events << (completionEvent() == JOB_EVENT_COMPLETE ? "complete:" : "cancel:") + jobname;
    }
    int startData() override
    {
        // Counted before the failure check, so a refused start is included.
        ++dataBlocks;
        if (failStart)
            return -1;
        // Puts the type byte and the little-endian length in front of the data; a length of 266 is
        // stored as 0A 01 00 00.
        char header[blockHeaderSize] = {char(blockCmd)};
        qToLittleEndian<qint32>(blockLengthSave, header + 1);
        return int(file.write(header, blockHeaderSize)) == blockHeaderSize ? 0 : -1;
    }
    int writeData(unsigned char* buf, int length) override
    {
        return failWrite ? writeResult(length) : write(buf, length);
    }
    int lastData(unsigned char* buf, int length) override
    {
        lastLengths << length;
        return failLast ? writeResult(length) : write(buf, length);
    }
    void removedJob(QString path, bool request) override
    {
        events << QStringLiteral("%1:%2").arg(request ? "remove" : "removed", path);
    }
    void queryString(QString query) override { events << "query:" + query; }

    int mediaFreeSpace(const QString& folder, qint64* bytes) override
    {
        return freeSpace ? freeSpace(bytes) : DataProcessor::mediaFreeSpace(folder, bytes);
    }

    qint64 received() const { return receivedLength; }
    quint8 kind() const { return checksumType; }
    QByteArray checksumText() const { return checksum; }

    QStringList events;
    QList<int> lastLengths;
    int dataBlocks = 0;
    bool failStart = false;
    bool failWrite = false;
    bool failLast = false;
    int failResult = -1; // what a failing sink returns: -1, or a short count
    std::function<int(qint64*)> freeSpace;

private:
    int write(unsigned char* buf, int length)
    {
        return int(file.write(reinterpret_cast<const char*>(buf), length));
    }
    // Leaves the file untouched. A failResult of 3 gives 3 for a length of 10, but 2 for a length
    // of 2, which equals a full write.
    int writeResult(int length) { return failResult < 0 ? failResult : qMin(failResult, length); }

    QFile file;
};
