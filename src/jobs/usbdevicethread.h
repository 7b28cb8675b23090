#pragma once

#include "core/msgevent.h"
#include "jobs/dataprocessor.h"
#include "jobs/qasyncqueue.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QThread>
#include <QWaitCondition>
#include <atomic>
#include <functional>
#include <memory>

// Appends the closed spool files of one job to its job file, in order, and deletes them.
class USBWriteProcessor : public QThread
{
    Q_OBJECT

public:
    static const int copyBufferSize = 131072;

    ~USBWriteProcessor() override;

    // Prepares the next job: `path` becomes the job file (an existing file of that name
    // is deleted) and the flags and counters start again. Call before start().
    void setSaveFile(const QString& path);
    const QString& saveFile() const { return fileToSave; }

    void enqueue(const QString& spool);
    // No more spools will come for this job: the thread ends once the queue is empty.
    void completeWrite();
    // The thread stops without finishing; spools it did not copy are deleted.
    void abortWrite();
    // Deletes the spools waiting in the queue.
    void discardQueued();

    qint64 savedBytes() const { return savedLength; }
    // True when the job file could not be made or a spool could not be copied whole.
    bool failed() const { return writeFailed; }
    // True when the job file found the storage full.
    bool outOfSpace() const { return noSpace; }

signals:
    void previewLayerSaved();

protected:
    void run() override;

private:
    bool openJobFile();
    void appendSpool(const QString& spool, char* buffer);
    bool copySpool(const QString& spool, char* buffer);

    int sfd = -1;
    int savedSwathCount = 0;
    qint64 fileBytes = 0;
    QString fileToSave;
    QAsyncQueue<QString> swathQueue;
    std::atomic<bool> abort{false};
    std::atomic<bool> done{false};
    std::atomic<qint64> savedLength{0};
    std::atomic<bool> writeFailed{false};
    std::atomic<bool> noSpace{false};
};

// The parser of the gadget's stream with sinks that spool job data blocks to files in
// the spool folder; the writer thread appends them to the job file. Runs on the reading
// thread only.
class USBDataProcessor : public QObject, public DataProcessor
{
    Q_OBJECT

public:
    static const qint64 flowControlThreshold = 115343360; // 110 MiB ahead of the job file
    static const int transferTimeoutMs = 10000;
    static const int writerWaitMs = 30000;

    USBDataProcessor();
    ~USBDataProcessor() override;

    void clearTransfer() override;
    void abortTransfer() override;
    void startTransfer() override;
    void completeTransfer() override;
    int startData() override;
    int writeData(unsigned char* buf, int length) override;
    int lastData(unsigned char* buf, int length) override;
    void removedJob(QString path, bool request) override;
    QString getMediaPath() override;
    int getStorageLimit() override;
    qint64 getNeededMediaSpace() override;
    void queryString(QString query) override;

    // Path of spool file `number` in the spool folder.
    static QString SpoolPath(int number);

    bool writerRunning() const { return write_processor.isRunning(); }
    // The transfer timer: started by every piece of job data, stopped between jobs.
    bool transferTimedOut() const;
    // Milliseconds until the timer runs out; -1 while it is stopped.
    int transferTimeLeft() const;
    // The timer ran out: the job in progress is aborted.
    void transferTimeout();
    // The device was closed: a job in progress is aborted and the parser starts afresh.
    void endOfStream();
    // Makes waits of the reading thread give up (the receiver is stopping).
    void requestStop() { stopping = true; }

signals:
    void signalEvent(int event, QString str);
    void queryGetResponse(QString query);
    void previewLayerComplete();

public slots:
    void previewLayerSaved();

private:
    void timerStart();
    void timerStop();
    bool waitForCompletion();
    bool waitForWriter();
    int openSpool();
    void closeSpool();
    void discardSpool();
    int writeSpool(const void* data, int length);
    void report(JobEventType event, const QString& path) { emit signalEvent(event, path); }
    void cancelJob(const QString& path);

    USBWriteProcessor write_processor;
    int fd = -1;
    QString tmpfile;
    int swathCount = 0;
    QElapsedTimer transferTimer;
    std::atomic<bool> stopping{false};
    bool spoolNoSpace = false; // a spool found the storage full
};

// The USB job receiver: a reading thread on the printer gadget that parses the stream,
// spools job data, answers queries on the device and reports each job's steps as events.
class USBDeviceThread : public QThread, public EventSender
{
    Q_OBJECT

public:
    // The reply to one query (the query helper's `GetQueryInfo`).
    using QueryReplyFn = std::function<void(QString query, QString& reply)>;

    static const int bufferSize = 131072;
    static const int readWindow = 65536;
    static const int pollWaitMs = 1000;
    static const int reopenPauseMs = 1000;
    static const int replyWaitMs = 2000;
    static const int replyWaitSteps = 5;

    USBDeviceThread(QObject* receiver, QueryReplyFn queryReply);
    ~USBDeviceThread() override;

    void Start();
    // Ends the reading thread within about two seconds; the destructor waits for it.
    void StopListening();

public slots:
    void postEvent(int event, QString str);
    void queryRequest(QString queryStr);
    void previewLayerComplete();

protected:
    void run() override;

private:
    void pollListener();
    bool readDevice(int* kept);
    void deviceBack();
    void endOpenPeriod();
    void pause();
    void reportFailure(const char* format, int error);
    void SendInfo(const QString& reply);
    int transmitData(const char* data, int size);

    USBDataProcessor processor;
    int fd = -1;
    std::unique_ptr<unsigned char[]> buffer;
    std::atomic<bool> stopped{false};
    bool stop_poll = false;
    bool openFailureReported = false;
    bool readFailureReported = false;
    QueryReplyFn queryReply;
    QMutex pauseMutex;
    QWaitCondition pauseWake;
};
