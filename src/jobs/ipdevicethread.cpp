#include "jobs/ipdevicethread.h"

#include "core/appsettings.h"
#include "core/emcfiles.h"
#include "jobs/helper.h"
#include "jobs/jobfilehasher.h"
#include "jobs/jobfiles.h"
#include "platform/clock.h"
#include "platform/syslog.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Queries are a few bytes; longer datagrams are cut here.
const int maxQueryDatagram = 1024;

QByteArray UpToNul(const QByteArray& bytes)
{
    const int nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.left(nul);
}

} // namespace

IPDataProcessor::IPDataProcessor(QTcpSocket* client)
    : DataProcessor(QStringLiteral("ip"), bufferSize), buffer(new unsigned char[bufferSize]),
      client(client)
{
    const auto& config = AppSettings::Config();
    setStorageLimits({config.JOB_TRANSFER_STORAGELIMIT, config.JOB_TRANSFER_MAXJOBSIZE});
    client->setParent(this);
    // Qt stops reading from the connection when this much is waiting: the host is held
    // back instead of the printer buffering without bound.
    client->setReadBufferSize(bufferSize);
    timeoutTimer.setSingleShot(true);
    connect(client, &QTcpSocket::readyRead, this, &IPDataProcessor::readData, Qt::DirectConnection);
    connect(client, &QTcpSocket::disconnected, this, &IPDataProcessor::connectionClosed,
            Qt::DirectConnection);
    connect(&timeoutTimer, &QTimer::timeout, this, &IPDataProcessor::transferTimeout);
}

IPDataProcessor::~IPDataProcessor()
{
    cancelOpenJob();
    SysLog(LOG_DEBUG, "IPDeviceThread (%p):: data processor deleted [%p-%p]\n",
           (void*)QThread::currentThreadId(), (void*)this, (void*)client);
    client->disconnect(this);
    delete client;
}

// The transfer timer restarts after every batch: a connection silent for its time is
// aborted, whether a job is open or not.
void IPDataProcessor::readData()
{
    if (!syncLock.tryLock())
        return;
    while (!closing) {
        const qint64 got = client->read(reinterpret_cast<char*>(buffer.get()) + unprocessedCount,
                                        bufferSize - unprocessedCount);
        if (got <= 0)
            break;
        const int total = unprocessedCount + int(got);
        const int rest = work(buffer.get(), total);
        std::memmove(buffer.get(), buffer.get() + total - rest, size_t(rest));
        unprocessedCount = rest;
    }
    if (!closing)
        timerStart();
    syncLock.unlock();
}

// The host closed its side: what it sent before is still parsed (hosts half-close right
// after the job-done byte); a job still open then was cut short.
void IPDataProcessor::connectionClosed()
{
    readData();
    if (fd >= 0)
        SysLog(LOG_ERR, "ip connection closed before the job was done: %s", qPrintable(jobname));
    cancelOpenJob();
    timerStop();
    deleteLater();
}

void IPDataProcessor::timerStart()
{
    timeoutTimer.start(Clock::Scaled(transferTimeoutMs));
}

void IPDataProcessor::timerStop()
{
    timeoutTimer.stop();
}

void IPDataProcessor::transferTimeout()
{
    SysLog(LOG_ERR, "Transfer timeout for job %s", qPrintable(jobname));
    abortTransfer();
    clearTransfer();
}

void IPDataProcessor::closeConnection()
{
    if (closing)
        return;
    closing = true;
    client->disconnectFromHost();
}

void IPDataProcessor::closeJobFile()
{
    hasher.reset();
    if (fd < 0)
        return;
    JobFiles::Files().close(fd);
    fd = -1;
}

// Lower-case hex MD5 of the job file when the job carries an MD5 checksum, else empty.
QByteArray IPDataProcessor::JobFileDigest()
{
    if (checksumType != CHECKSUM_TYPE_MD5_ASCII)
        return QByteArray();
    if (!hasher)
        hasher.reset(new JobFileHasher(jobname));
    hasher->Written(fileBytes);
    return hasher->Finish();
}

void IPDataProcessor::cancelOpenJob()
{
    if (fd < 0)
        return;
    closeJobFile();
    JobFiles::DiscardJobFile(jobname);
    reportCancel();
}

// A job that failed for want of room says so before it is reported cancelled.
void IPDataProcessor::reportCancel()
{
    if (noSpace)
        emit signalEvent(JOB_EVENT_INFO, JobFiles::StorageFullText(jobname));
    emit signalEvent(JOB_EVENT_CANCEL, jobname);
}

void IPDataProcessor::startTransfer()
{
    timerStop();
    if (closing) { // one job per connection: bytes after the job are not a new job
        jobname.clear();
        return;
    }
    jobname = JobFiles::FreeJobFileName(jobname);
    checkMicroSD();
    fd = JobFiles::OpenJobFile(jobname);
    noSpace = fd < 0 && JobFiles::IsNoSpace(errno);
    if (fd < 0) {
        SysLog(LOG_ERR, "failed to open file to save job (%s), errno=%d", qPrintable(jobname),
               errno);
        JobFiles::DiscardJobFile(jobname);
        reportCancel();
        jobname.clear(); // reported once; the job's blocks now abort the connection
        return;
    }
    SysLog(LOG_DEBUG, "file opened to save job (%s)", qPrintable(jobname));
    fileBytes = 0;
    emit signalEvent(JOB_EVENT_START, jobname);
    ::fsync(fd);
    timerStart();
}

void IPDataProcessor::completeTransfer()
{
    timerStop();
    // The bytes start for the storage while the hasher catches up with them; the commit
    // then waits for fewer of them.
    if (fd >= 0)
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    const JobEventType event = fd >= 0 ? completionEvent(JobFileDigest()) : JOB_EVENT_CANCEL;
    if (event == JOB_EVENT_COMPLETE) {
        closeJobFile();
        emit signalEvent(JOB_EVENT_COMPLETE, jobname);
    } else {
        cancelOpenJob();
    }
    closeConnection();
}

void IPDataProcessor::abortTransfer()
{
    cancelOpenJob();
    timerStop();
    closeConnection();
    DataProcessor::abortTransfer();
}

void IPDataProcessor::clearTransfer()
{
    // A new job name while a job is open: the unfinished job is not left looking whole.
    cancelOpenJob();
    DataProcessor::clearTransfer();
}

int IPDataProcessor::write(const unsigned char* data, int length)
{
    if (!JobFiles::Files().write(fd, fileBytes, reinterpret_cast<const char*>(data), length)) {
        noSpace = JobFiles::IsNoSpace(errno);
        return -1;
    }
    fileBytes += length;
    if (hasher)
        hasher->Written(fileBytes);
    return length;
}

int IPDataProcessor::startData()
{
    if (fd < 0)
        return -1;
    // Hashing starts with the first block after the checksum and catches up from the start.
    if (!hasher && checksumType == CHECKSUM_TYPE_MD5_ASCII)
        hasher.reset(new JobFileHasher(jobname));
    unsigned char header[blockHeaderSize] = {blockCmd};
    qToLittleEndian<qint32>(blockLengthSave, header + 1);
    if (write(header, blockHeaderSize) < 0) {
        SysLog(LOG_ERR, "failed to write block cmd or length to %s, error=%d", qPrintable(jobname),
               errno);
        return -1;
    }
    return 0;
}

int IPDataProcessor::writeData(unsigned char* buf, int length)
{
    if (fd < 0)
        return -1;
    const int result = write(buf, length);
    if (result < 0)
        SysLog(LOG_ERR, "failed to write block data to %s, error=%d", qPrintable(jobname), errno);
    return result;
}

int IPDataProcessor::lastData(unsigned char* buf, int length)
{
    const int result = writeData(buf, length);
    if (blockCmd == CMD_JOB_IMAGE_PREVIEW)
        emit previewLayerComplete();
    return result;
}

void IPDataProcessor::removedJob(QString path, bool request)
{
    emit signalEvent(request ? JOB_EVENT_REMOVE : JOB_EVENT_REMOVED, path);
}

// A query inside a TCP stream gets no reply: hosts query over UDP.
void IPDataProcessor::queryString(QString) {}

IPDeviceThread::IPDeviceThread(QObject* receiver, quint16 port) : EventSender(receiver), port(port)
{
}

IPDeviceThread::~IPDeviceThread() = default;

void IPDeviceThread::Start()
{
    SysLog(LOG_DEBUG, "IPDeviceThread (%p): start() called", (void*)QThread::currentThreadId());
    start(QThread::InheritPriority);
}

void IPDeviceThread::Stop()
{
    exit(0);
}

void IPDeviceThread::run()
{
    SysLog(LOG_DEBUG, "IPDeviceThread (%p): started", (void*)QThread::currentThreadId());
    openUdp();
    openTcp();
    exec();
    // Open connections end with the server: their processors are its children.
    delete tcpServer;
    tcpServer = nullptr;
    delete udpServer;
    udpServer = nullptr;
    tcpPort = 0;
    udpPort = 0;
    SysLog(LOG_ERR, "IPDeviceThread (%p): stopped", (void*)QThread::currentThreadId());
}

void IPDeviceThread::reportFailure(int priority, const char* format)
{
    SysLog(priority, format, int(port));
    postEvent(JOB_EVENT_INFO, QString::asprintf(format, int(port)));
}

void IPDeviceThread::openUdp()
{
    udpServer = new QUdpSocket;
    if (!udpServer->bind(QHostAddress::Any, port)) {
        reportFailure(LOG_ERR, "Failed to bind udp port %d.");
        return;
    }
    udpPort = udpServer->localPort();
    connect(udpServer, &QUdpSocket::readyRead, this, &IPDeviceThread::readUdpData,
            Qt::DirectConnection);
}

void IPDeviceThread::openTcp()
{
    tcpServer = new QTcpServer;
    if (!tcpServer->listen(QHostAddress::Any, port)) {
        reportFailure(LOG_DEBUG, "Failed to listen on tcp port %d.");
        return;
    }
    tcpPort = tcpServer->serverPort();
    connect(tcpServer, &QTcpServer::newConnection, this, &IPDeviceThread::newTcpConnection,
            Qt::DirectConnection);
}

void IPDeviceThread::readUdpData()
{
    while (udpServer->hasPendingDatagrams()) {
        char data[maxQueryDatagram];
        QHostAddress sender;
        quint16 senderPort = 0;
        const qint64 got = udpServer->readDatagram(data, sizeof data, &sender, &senderPort);
        if (got < 0 || senderPort == 0)
            continue;
        const QString query = QString::fromLatin1(UpToNul(QByteArray(data, int(got))));
        QString reply;
        PrinterHelper::GetQueryInfo(query, reply);
        const QByteArray bytes = UpToNul(reply.toLatin1());
        udpServer->writeDatagram(bytes, sender, senderPort);
        SysLog(LOG_DEBUG, "IPDeviceThread (%p): [%s => %s]\n", (void*)QThread::currentThreadId(),
               query.toLatin1().constData(), bytes.constData());
    }
}

// A refused connection is reset, never closed in order: a host that had not yet sent its
// job would otherwise take the close for the printer's receipt of it.
void IPDeviceThread::Refuse(QTcpSocket* socket)
{
    const linger reset{1, 0};
    setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    socket->abort();
    socket->deleteLater();
}

void IPDeviceThread::newTcpConnection()
{
    QTcpSocket* socket = tcpServer->nextPendingConnection();
    if (!socket)
        return;
    SysLog(LOG_DEBUG, "IPDeviceThread (%p)::pending connection %p: [%s:%d][%d]\n",
           (void*)QThread::currentThreadId(), (void*)socket,
           qPrintable(socket->peerAddress().toString()), int(socket->peerPort()),
           int(socket->state()));
    if (socket->peerPort() == 0 || connections >= maxConnections) {
        SysLog(LOG_ERR, "ip connection refused, %d connections open", connections);
        Refuse(socket);
        return;
    }
    auto* ipDataProc = new IPDataProcessor(socket);
    ipDataProc->setParent(tcpServer);
    ++connections;
    connect(ipDataProc, &IPDataProcessor::signalEvent, this, &IPDeviceThread::postEvent,
            Qt::DirectConnection);
    connect(ipDataProc, &IPDataProcessor::previewLayerComplete, this,
            &IPDeviceThread::previewLayerComplete, Qt::DirectConnection);
    connect(
        ipDataProc, &QObject::destroyed, this, [this] { --connections; }, Qt::DirectConnection);
    SysLog(LOG_DEBUG, "IPDeviceThread (%p):: data processor created [%p-%p]\n",
           (void*)QThread::currentThreadId(), (void*)ipDataProc, (void*)socket);
    // Bytes that arrived with the connection do not signal again.
    ipDataProc->readData();
}

void IPDeviceThread::postEvent(int event, QString str)
{
    if (QEvent* e = NewJobEvent(event, str))
        PostEvent(e);
}

void IPDeviceThread::previewLayerComplete()
{
    PostEvent(new JobPreviewReadyEvent(QString()));
}
