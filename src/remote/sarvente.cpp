#include "remote/sarvente.h"

#include "core/logger.h"

Sarvente::Sarvente() = default;

Sarvente::~Sarvente()
{
    // The logger outlives this object: no line may be mirrored to it any more.
    logger().setEnableSarvente(false);
}

void Sarvente::SendLog(QString line)
{
    line.truncate(MaxLineLength);
    QMutexLocker lock(&logQueueMutex);
    logQueue.append(line.trimmed());
    if (logQueue.size() > MaxQueuedLines)
        logQueue.removeFirst();
}

void Sarvente::StopNow()
{
    stopRequested = true;
    quit();
    while (isRunning())
        QThread::yieldCurrentThread();
}

QStringList Sarvente::TakeLogBatch()
{
    QMutexLocker lock(&logQueueMutex);
    const QStringList batch = logQueue.mid(0, UploadBatchLines);
    logQueue.erase(logQueue.begin(), logQueue.begin() + batch.size());
    return batch;
}

void Sarvente::ReturnLogBatch(const QStringList& batch)
{
    QMutexLocker lock(&logQueueMutex);
    logQueue = batch + logQueue;
    while (logQueue.size() > MaxQueuedLines)
        logQueue.removeFirst();
}

int Sarvente::QueuedLineCount()
{
    QMutexLocker lock(&logQueueMutex);
    return logQueue.size();
}

Sarvente& sarvente()
{
    logger(); // built first, destroyed last
    static Sarvente theSarvente;
    return theSarvente;
}
