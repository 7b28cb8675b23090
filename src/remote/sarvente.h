#pragma once

#include <QMutex>
#include <QStringList>
#include <QThread>
#include <atomic>

// The remote management client. The logger feeds it every log line; its upload thread
// takes them off the queue in batches.
class Sarvente : public QThread
{
    Q_OBJECT

public:
    static const int MaxQueuedLines = 2048;
    static const int MaxLineLength = 256;
    static const int UploadBatchLines = 64;

    Sarvente();
    ~Sarvente() override;

    // Queues one log line: cut to 256 characters, trimmed; the oldest line goes when
    // more than 2048 are queued. Any thread; never writes to the log.
    void SendLog(QString line);

    // Asks the thread to stop and waits until it has finished; returns at once when it
    // is not running.
    void StopNow();

    // The upload side of the queue: take up to a batch of the oldest lines, or put a
    // batch that failed to upload back in front.
    QStringList TakeLogBatch();
    void ReturnLogBatch(const QStringList& batch);

    int QueuedLineCount();

private:
    QMutex logQueueMutex;
    QStringList logQueue;
    std::atomic<bool> stopRequested{false};
};

// The process-wide client, made at first use, always after the logger.
Sarvente& sarvente();
