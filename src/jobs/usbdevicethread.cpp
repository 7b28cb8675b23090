/*
 * Receives print jobs over the USB device and stores each as a job file, with one thread reading
 * and another writing. USBDeviceThread polls the device and passes the bytes to USBDataProcessor,
 * whose block methods write them to numbered spool files. A closed spool goes through a queue to
 * USBWriteProcessor, which appends it to the job file and deletes it. The reader holds back when
 * the writer lags too far, and a timer restarted as block data arrive aborts a job that goes
 * quiet. The writer needs its path set before it starts, and is told of the end only after the
 * last spool is queued.
 */
#include "jobs/usbdevicethread.h"

#include "core/appsettings.h"
#include "core/emcfiles.h"
#include "jobs/jobevents.h"
#include "jobs/jobfiles.h"
#include "platform/clock.h"
#include "platform/printergadget.h"
#include "platform/syslog.h"
#include "platform/sysroot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

const char spoolFolder[] = "/var/cache";
// Must match what SpoolPath(0) builds: the writer knows the head of a job by this file name.
const char firstSpoolName[] = "~0";
const int writerPollMs = 10;
const int flowControlPollMs = 10;

// Writes all of `length` bytes; -1 on failure (errno set), else `length`.
int WriteAll(int fd, const void* data, int length)
{
    const char* bytes = static_cast<const char*>(data);
    int written = 0;
    while (written < length) {
        // A write may take only part of the data. With length 1000 and a first result of 600, the
        // next round writes 400 bytes from offset 600.
        const ssize_t result = write(fd, bytes + written, size_t(length - written));
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            return -1;
        written += int(result);
    }
    return length;
}

QByteArray Local(const QString& text)
{
    // The callers take constData() of a temporary, which lives only to the end of the full
    // expression, so the pointer must not be stored.
    return QFile::encodeName(text);
}

} // namespace

// ---- writer ----

USBWriteProcessor::~USBWriteProcessor()
{
    // Without the abort, wait() would last until the job was complete. An aborted run also removes
    // the spools still queued.
    abortWrite();
    wait();
}

// Call this only while the thread is not running, and before start(): run() reads these fields,
// and an abort flag left from the last job would end its loop at once.
void USBWriteProcessor::setSaveFile(const QString& path)
{
    fileToSave = path;
    abort = false;
    done = false;
    savedLength = 0;
    writeFailed = false;
    noSpace = false;
}

// Hands the spool file over: from here on the writer deletes it, whether or not the copy succeeds.
void USBWriteProcessor::enqueue(const QString& spool)
{
    swathQueue.enqueue(spool);
}

void USBWriteProcessor::completeWrite()
{
    // The flag is set before the wake, so a dequeue that returns empty-handed leads to a loop
    // round that sees it.
    done = true;
    swathQueue.wakeAll();
}

void USBWriteProcessor::abortWrite()
{
    abort = true;
    swathQueue.wakeAll();
}

void USBWriteProcessor::discardQueued()
{
    // takeAll empties the queue under its lock, and the files are then removed without holding it.
    for (const QString& spool : swathQueue.takeAll())
        QFile::remove(spool);
}

void USBWriteProcessor::run()
{
    if (fileToSave.isEmpty())
        return;
    std::unique_ptr<char[]> buffer(new char[copyBufferSize]);
    savedSwathCount = 0;
    fileBytes = 0;
    // A failed open does not end the thread. The loop goes on taking and deleting spools, so the
    // reader is not stuck behind it, and completeTransfer finds the failure at the end.
    if (!openJobFile())
        writeFailed = true;
    while (!abort) {
        // Read before the dequeue on purpose. The last spool is queued before done is set, so done
        // followed by an empty queue means nothing more will come. Read afterwards, a spool queued
        // between the two steps could be left behind.
        const bool finishing = done;
        QString spool;
        if (swathQueue.dequeue(&spool, Clock::Scaled(writerPollMs)))
            appendSpool(spool, buffer.get());
        else if (finishing)
            break;
    }
    if (sfd >= 0)
        JobFiles::Files().close(sfd);
    sfd = -1;
    if (abort)
        discardQueued();
}

bool USBWriteProcessor::openJobFile()
{
    sfd = JobFiles::OpenJobFile(fileToSave);
    if (sfd < 0) {
        // errno is examined first, before the logging below can change it.
        noSpace = JobFiles::IsNoSpace(errno);
        SysLog(LOG_ERR, "failed to open file to save job (%s), errno=%d",
               Local(fileToSave).constData(), errno);
        return false;
    }
    SysLog(LOG_DEBUG, "file opened to save job (%s)", Local(fileToSave).constData());
    return true;
}

void USBWriteProcessor::appendSpool(const QString& spool, char* buffer)
{
    const QFileInfo info(spool);
    if (!info.exists())
        return;
    const bool copied = sfd >= 0 && copySpool(spool, buffer);
    if (!copied)
        writeFailed = true;
    // The first spool holds the head blocks the job is listed and previewed by.
    if (copied && ++savedSwathCount == 1)
        fsync(sfd);
    // Counted even when the copy failed: waitForWriter compares this progress with the bytes
    // received, and a failed spool left out would hold the reader back. The size is taken before
    // the file is removed.
    savedLength += info.size();
    QFile::remove(spool);
    // Sent only after the head is in the job file, and from the writer's own thread.
    if (copied && info.fileName() == QLatin1String(firstSpoolName))
        emit previewLayerSaved();
}

bool USBWriteProcessor::copySpool(const QString& spool, char* buffer)
{
    const int in = open(Local(spool).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        SysLog(LOG_ERR, "failed to open tmp file (%s), errno=%d", Local(spool).constData(), errno);
        return false;
    }
    bool ok = true;
    for (;;) {
        const ssize_t got = read(in, buffer, copyBufferSize);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            SysLog(LOG_ERR, "failed to read tmp file (%s), errno=%d", Local(spool).constData(),
                   errno);
            ok = false;
            break;
        }
        // Each chunk goes to an explicit offset that runs on across spools: after a first spool of
        // 1000 bytes, the second starts at 1000. The offset moves only once the chunk is written.
        if (!JobFiles::Files().write(sfd, fileBytes, buffer, got)) {
            noSpace = JobFiles::IsNoSpace(errno);
            SysLog(LOG_ERR, "error when writing to saved file (%s), errno=%d",
                   Local(fileToSave).constData(), errno);
            ok = false;
            break;
        }
        fileBytes += got;
    }
    close(in);
    return ok;
}

// ---- parser and spooling ----

USBDataProcessor::USBDataProcessor() : DataProcessor(QStringLiteral("usb"))
{
    // A direct connection runs the slot in the writer thread at once, without needing an event
    // loop in the receiver's thread.
    connect(&write_processor, &USBWriteProcessor::previewLayerSaved, this,
            &USBDataProcessor::previewLayerSaved, Qt::DirectConnection);
}

USBDataProcessor::~USBDataProcessor()
{
    // The writer must have ended before this object goes, since its signal calls into it.
    write_processor.abortWrite();
    write_processor.wait();
    discardSpool();
}

QString USBDataProcessor::SpoolPath(int number)
{
    return SysRoot::Path(spoolFolder) + QStringLiteral("/~%1").arg(number);
}

void USBDataProcessor::previewLayerSaved()
{
    emit previewLayerComplete();
}

void USBDataProcessor::timerStart()
{
    // Called again as block data arrive, so the timer measures the silence since the last data and
    // not the length of the whole job.
    transferTimer.start();
}

void USBDataProcessor::timerStop()
{
    transferTimer.invalidate();
}

bool USBDataProcessor::transferTimedOut() const
{
    return transferTimer.isValid() && transferTimer.hasExpired(Clock::Scaled(transferTimeoutMs));
}

int USBDataProcessor::transferTimeLeft() const
{
    if (!transferTimer.isValid())
        return -1;
    // Never below 0, since pollListener takes a negative value as no transfer running. With a
    // limit of 10000 ms, 9800 elapsed gives 200 and 12000 elapsed gives 0.
    return int(qMax<qint64>(0, Clock::Scaled(transferTimeoutMs) - transferTimer.elapsed()));
}

void USBDataProcessor::clearTransfer()
{
    // Numbering starts again at 0, so the next job's head lands in the spool whose name triggers
    // the preview signal.
    swathCount = 0;
    write_processor.discardQueued();
    discardSpool();
    DataProcessor::clearTransfer();
}

void USBDataProcessor::abortTransfer()
{
    timerStop();
    // The writer is stopped and waited for first, so the job file is closed before cancelJob
    // discards it. The cancel in turn comes before the clearing, while the job name is still at
    // hand.
    write_processor.abortWrite();
    write_processor.wait();
    if (!jobname.isEmpty())
        cancelJob(jobname);
    // Later data of the aborted job must not be spooled for it.
    clearTransfer();
    DataProcessor::abortTransfer();
}

void USBDataProcessor::startTransfer()
{
    timerStop();
    // The earlier writer must be finished before its path and flags are replaced. If it had to be
    // aborted, the job to cancel is the writer's saveFile(), because jobname already belongs to
    // the new job.
    if (waitForCompletion()) {
        SysLog(LOG_ERR, "previous job aborted: %s", Local(write_processor.saveFile()).constData());
        cancelJob(write_processor.saveFile());
    }
    // From here on jobname is the free name that was found, which may differ from the one
    // received; the events and the writer both use it.
    jobname = JobFiles::FreeJobFileName(jobname);
    write_processor.setSaveFile(jobname);
    spoolNoSpace = false;
    const APP_SETTINGS_CONFIG& config = AppSettings::Config();
    setStorageLimits({config.JOB_TRANSFER_STORAGELIMIT, config.JOB_TRANSFER_MAXJOBSIZE});
    checkMicroSD();
    QDir().mkpath(SysRoot::Path(spoolFolder));
    write_processor.start();
    timerStart();
    report(JOB_EVENT_START, jobname);
}

void USBDataProcessor::completeTransfer()
{
    timerStop();
    // A job whose last block is not a swath still has its last spool open.
    if (fd >= 0)
        closeSpool();
    // Only after the last spool is queued, because the writer ends once it sees done and an empty
    // queue.
    write_processor.completeWrite();
    if (waitForCompletion()) {
        SysLog(LOG_ERR, "job did not complete: %s", Local(jobname).constData());
        cancelJob(jobname);
        return;
    }
    // The writer thread has ended here, so its result is final.
    if (write_processor.failed()) {
        SysLog(LOG_ERR, "job not saved whole: %s", Local(jobname).constData());
        cancelJob(jobname);
        return;
    }
    SysLog(LOG_DEBUG, "job saved to internal memory: %s", Local(jobname).constData());
    if (completionEvent() == JOB_EVENT_CANCEL)
        cancelJob(jobname);
    else
        report(JOB_EVENT_COMPLETE, jobname);
}

// A job file left unfinished does not stay looking whole, and a reader waiting for the
// rest of it stops waiting.
void USBDataProcessor::cancelJob(const QString& path)
{
    JobFiles::DiscardJobFile(path);
    // The reason is reported ahead of the cancel. Space can run out in two places, the job file or
    // the spool folder, and either one counts.
    if (write_processor.outOfSpace() || spoolNoSpace)
        report(JOB_EVENT_INFO, JobFiles::StorageFullText(path));
    report(JOB_EVENT_CANCEL, path);
}

void USBDataProcessor::transferTimeout()
{
    SysLog(LOG_ERR, "Transfer timeout for job %s", Local(jobname).constData());
    // Stopped even when no writer runs; otherwise the expired timer would call this again after
    // every poll.
    timerStop();
    if (writerRunning())
        abortTransfer();
}

void USBDataProcessor::endOfStream()
{
    // completeTransfer returns only once the writer has ended, so a writer still running here
    // belongs to a job that was cut short.
    if (writerRunning())
        abortTransfer();
    // The next open period is a new stream: nothing of this one is kept.
    clearTransfer();
    // The next stream starts with a command byte, even if this one broke off in the middle of a
    // block.
    state = STATE_CMD;
}

// Returns false when the writer ended by itself, or was never started, and true when it took too
// long and had to be aborted. The thread is not running in either case.
bool USBDataProcessor::waitForCompletion()
{
    if (write_processor.wait(unsigned(Clock::Scaled(writerWaitMs))))
        return false;
    SysLog(LOG_DEBUG, "previous job aborted %s", Local(write_processor.saveFile()).constData());
    write_processor.abortWrite();
    write_processor.wait();
    return true;
}

// Holds the host back while the writer is too far behind.
bool USBDataProcessor::waitForWriter()
{
    // With a threshold of 100, 250 bytes received and 120 saved leave 130, so it waits; at 150
    // saved the gap is 100 and it goes on. A writer that has ended makes no more progress, so the
    // loop gives up then.
    while (receivedLength - write_processor.savedBytes() > flowControlThreshold) {
        if (!write_processor.isRunning() || stopping)
            return false;
        Clock::SleepMs(flowControlPollMs);
    }
    return true;
}

int USBDataProcessor::openSpool()
{
    // The wait comes before a spool is opened, so a spool already begun is not held up.
    if (!waitForWriter())
        return -1;
    const QString path = SpoolPath(swathCount);
    fd = open(Local(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        SysLog(LOG_DEBUG, "failed to open %s", Local(path).constData());
        return -1;
    }
    // Set only after the open succeeded, so discardSpool removes nothing that was not created
    // here.
    tmpfile = path;
    ++swathCount;
    return 0;
}

void USBDataProcessor::closeSpool()
{
    // Closed before it is queued, since the writer may copy and delete it at once. Clearing
    // tmpfile then keeps discardSpool away from a file that is no longer ours.
    close(fd);
    fd = -1;
    write_processor.enqueue(tmpfile);
    tmpfile.clear();
}

// May be called at any time: with no spool open it does nothing.
void USBDataProcessor::discardSpool()
{
    if (fd >= 0)
        close(fd);
    fd = -1;
    if (!tmpfile.isEmpty())
        QFile::remove(tmpfile);
    tmpfile.clear();
}

int USBDataProcessor::writeSpool(const void* data, int length)
{
    if (fd < 0)
        return -1;
    if (WriteAll(fd, data, length) < 0) {
        spoolNoSpace = JobFiles::IsNoSpace(errno);
        SysLog(LOG_ERR, "failed to write block data to %s, error=%d", Local(tmpfile).constData(),
               errno);
        // This closes the spool, so further data of the block fail at the check above instead of
        // reaching a broken file.
        discardSpool();
        return -1;
    }
    return length;
}

int USBDataProcessor::startData()
{
    // Data outside a job has no job file to go to.
    if (jobname.isEmpty()) {
        SysLog(LOG_ERR, "usb data block without a job (cmd=%d)", int(blockCmd));
        return -1;
    }
    // Only these blocks may begin a spool; the others join an open one. User settings, print
    // settings, preview, layer settings and the first swath thus share spool 0, lastData closes it
    // after the swath, and the next swath or layer opens spool 1.
    const bool opensSpool = blockCmd == CMD_JOB_USER_SETTINGS ||
                            blockCmd == CMD_JOB_LAYER_SETTINGS || blockCmd == CMD_JOB_SWATH_DATA;
    if (fd < 0 && opensSpool && openSpool() < 0)
        return -1;
    timerStart();
    if (fd < 0)
        return 0; // a print-settings or preview block before the user settings fails later
    // The block is stored with its command byte and a little-endian length ahead of the data. A
    // length of 300 becomes the bytes 2C 01 00 00.
    unsigned char header[blockHeaderSize] = {blockCmd};
    qToLittleEndian<qint32>(blockLengthSave, header + 1);
    if (WriteAll(fd, header, blockHeaderSize) < 0) {
        spoolNoSpace = JobFiles::IsNoSpace(errno);
        SysLog(LOG_ERR, "failed to write block cmd or length to %s, error=%d",
               Local(tmpfile).constData(), errno);
        discardSpool();
        return -1;
    }
    return 0;
}

int USBDataProcessor::writeData(unsigned char* buf, int length)
{
    const int result = writeSpool(buf, length);
    timerStart();
    return result;
}

int USBDataProcessor::lastData(unsigned char* buf, int length)
{
    const int result = writeSpool(buf, length);
    // Only a swath ends the spool. After other blocks it stays open for what follows, and
    // completeTransfer closes it if no swath comes.
    if (result >= 0 && blockCmd == CMD_JOB_SWATH_DATA)
        closeSpool();
    timerStart();
    return result;
}

void USBDataProcessor::removedJob(QString path, bool request)
{
    report(request ? JOB_EVENT_REMOVE : JOB_EVENT_REMOVED, path);
}

QString USBDataProcessor::getMediaPath()
{
    return DataProcessor::getMediaPath();
}

int USBDataProcessor::getStorageLimit()
{
    return AppSettings::Config().JOB_TRANSFER_STORAGELIMIT;
}

qint64 USBDataProcessor::getNeededMediaSpace()
{
    return AppSettings::Config().JOB_TRANSFER_MAXJOBSIZE;
}

void USBDataProcessor::queryString(QString query)
{
    emit queryGetResponse(query);
}

// ---- reading thread ----

USBDeviceThread::USBDeviceThread(QObject* receiver, QueryReplyFn queryReply)
    : EventSender(receiver), buffer(new unsigned char[bufferSize]),
      queryReply(std::move(queryReply))
{
    // The processor's signals come from the reading and writing threads; what they reach
    // is safe from any thread, so they are called there directly.
    connect(&processor, &USBDataProcessor::signalEvent, this, &USBDeviceThread::postEvent,
            Qt::DirectConnection);
    connect(&processor, &USBDataProcessor::queryGetResponse, this, &USBDeviceThread::queryRequest,
            Qt::DirectConnection);
    connect(&processor, &USBDataProcessor::previewLayerComplete, this,
            &USBDeviceThread::previewLayerComplete, Qt::DirectConnection);
}

USBDeviceThread::~USBDeviceThread()
{
    // The thread uses the members of this object, so it has to end before they are destroyed.
    StopListening();
    wait();
}

void USBDeviceThread::Start()
{
    start(QThread::InheritPriority);
}

void USBDeviceThread::StopListening()
{
    stopped = true;
    processor.requestStop();
    // pause() tests stopped while holding this mutex and gives it up only inside its wait, so the
    // wake cannot fall between its test and its wait and be lost.
    QMutexLocker lock(&pauseMutex);
    pauseWake.wakeAll();
}

void USBDeviceThread::postEvent(int event, QString str)
{
    // An event for which NewJobEvent gives null is dropped.
    if (QEvent* jobEvent = NewJobEvent(event, str))
        PostEvent(jobEvent);
}

void USBDeviceThread::previewLayerComplete()
{
    PostEvent(new JobPreviewReadyEvent(QString()));
}

void USBDeviceThread::queryRequest(QString queryStr)
{
    // Called directly from the processor, so the reply goes out before control returns to it.
    QString reply;
    queryReply(queryStr, reply);
    SendInfo(reply);
    SysLog(LOG_DEBUG, "USBDeviceThread (%p): [%s - %s]", static_cast<void*>(this),
           queryStr.toLocal8Bit().constData(), reply.toLocal8Bit().constData());
}

void USBDeviceThread::SendInfo(const QString& reply)
{
    // Latin-1 takes one byte per character, so the size is the byte count the frame needs. The
    // reply OK is sent as 81 02 00 00 00 4F 4B.
    const QByteArray text = reply.toLatin1();
    QByteArray framed(5, Qt::Uninitialized);
    framed[0] = char(0x81);
    qToLittleEndian<qint32>(text.size(), framed.data() + 1);
    framed += text;
    transmitData(framed.constData(), framed.size());
}

int USBDeviceThread::transmitData(const char* data, int size)
{
    // No device is open between two open periods, and a reply is then dropped.
    if (fd < 0)
        return 0;
    int written = 0;
    int waits = 0;
    while (written < size && !stopped) {
        pollfd device{fd, POLLOUT, 0};
        const int ready = poll(&device, 1, Clock::Scaled(replyWaitMs));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || (device.revents & (POLLERR | POLLHUP | POLLNVAL))) {
            SysLog(LOG_ERR, "USBDeviceThread::transmitData unable to write (%d)", ready);
            break;
        }
        // The host does not take the reply: give it up rather than stall the job.
        if (ready == 0) {
            // waits is not reset when some bytes get through, so the waiting adds up over the
            // whole reply and stays limited to replyWaitSteps polls.
            if (++waits < replyWaitSteps)
                continue;
            SysLog(LOG_ERR, "USBDeviceThread::transmitData unable to write (%d)", ready);
            break;
        }
        const ssize_t result = write(fd, data + written, size_t(size - written));
        // Nothing was taken, so go back to poll and try the same bytes again.
        if (result < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (result < 0) {
            SysLog(LOG_ERR, "USBDeviceThread::transmitData error rtrnd from device write (%d)",
                   written);
            break;
        }
        written += int(result);
    }
    if (written == size)
        SysLog(LOG_DEBUG, "USBDeviceThread::transmitData succesful (%d)", written);
    else
        SysLog(LOG_ERR,
               "USBDeviceThread::transmitData tried to write %d bytes but only got %d written",
               size, written);
    return written;
}

void USBDeviceThread::run()
{
    while (!stopped) {
        pollListener();
        pause();
    }
}

void USBDeviceThread::pause()
{
    QMutexLocker lock(&pauseMutex);
    if (!stopped)
        pauseWake.wait(&pauseMutex, unsigned(Clock::Scaled(reopenPauseMs)));
}

void USBDeviceThread::reportFailure(const char* format, int error)
{
    // Every format passed in must take the error number first and the device path second.
    PostEvent(new InfoEvent(QString::asprintf(format, error, PrinterGadget::DEVICE_PATH)));
}

void USBDeviceThread::pollListener()
{
    fd = PrinterGadget::Open();
    if (fd < 0) {
        // Kept at once, since the calls below may change errno.
        const int error = errno;
        // Each report becomes a box on the screen: one per series of failures, which lasts
        // until the device is back (see deviceBack).
        if (!openFailureReported)
            reportFailure("Error %d opening %s\n", error);
        openFailureReported = true;
        SysLog(LOG_ERR, "Error %d opening device %s.  Try again later.\n", error,
               PrinterGadget::DEVICE_PATH);
        return;
    }
    stop_poll = false;
    // The count of unparsed bytes at the front of the buffer; readDevice puts new data after them.
    int kept = 0;
    while (!stop_poll && !stopped) {
        const int timeLeft = processor.transferTimeLeft();
        const int waitMs = Clock::Scaled(pollWaitMs);
        pollfd device{fd, POLLIN, 0};
        // The wait is cut to the time the transfer has left, so a timeout is noticed promptly:
        // with a poll wait of 1000 ms and 200 left, it waits 200.
        const int ready = poll(&device, 1, timeLeft < 0 ? waitMs : qMin(waitMs, timeLeft));
        if (processor.transferTimedOut())
            processor.transferTimeout();
        if (ready < 0 && errno != EINTR)
            SysLog(LOG_ERR, "USBDeviceThread: error rtrnd from poll (%d)", ready);
        if (ready == 0)
            deviceBack();
        if (ready <= 0) {
            // With nothing pending in the processor, the leftover bytes are forgotten too, and the
            // next read starts at the front of the buffer.
            if (processor.rxqueueIsEmpty())
                kept = 0;
            continue;
        }
        // Tested ahead of the hang-up, so data that arrived before the host went away are still
        // read.
        if (device.revents & POLLIN)
            stop_poll = !readDevice(&kept);
        else // hang-up with nothing left to read: the host went away
            stop_poll = true;
    }
    endOpenPeriod();
}

// The device stayed open through a quiet wait or delivered data. An open that only hangs
// up (a device node left behind by a driver or simulator that went away) is not back.
void USBDeviceThread::deviceBack()
{
    openFailureReported = false;
}

// Reads one window and parses it; false ends the open period.
bool USBDeviceThread::readDevice(int* kept)
{
    const ssize_t got = read(fd, buffer.get() + *kept, size_t(readWindow - *kept));
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
        return true;
    if (got < 0 && errno != EIO) {
        const int error = errno;
        SysLog(LOG_ERR, "USBDeviceThread: error rtrnd from device read (%d)", int(got));
        // One report per series of failures; the next successful read clears the flag.
        if (!readFailureReported)
            reportFailure("Error %d reading from %s\n", error);
        readFailureReported = true;
        return false;
    }
    // End of file, or the terminal stand-in's hang-up: wait and reopen.
    if (got <= 0)
        return false;
    readFailureReported = false;
    deviceBack();
    const int total = *kept + int(got);
    *kept = processor.work(buffer.get(), total);
    // The unparsed tail moves to the front, by memmove because the two ranges can overlap. With 3
    // bytes kept and 509 read, total is 512; if work returns 12, bytes 500 to 511 move to offset 0
    // and the next read fills from 12.
    if (*kept > 0)
        memmove(buffer.get(), buffer.get() + total - *kept, size_t(*kept));
    return true;
}

void USBDeviceThread::endOpenPeriod()
{
    processor.endOfStream();
    close(fd);
    // Marks the device as closed, so transmitData does not write to a descriptor number that may
    // since have been reused.
    fd = -1;
    SysLog(LOG_ERR, "USBDeviceThread: stopped");
}
