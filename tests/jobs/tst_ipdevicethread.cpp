/*
 * Runs a real IPDeviceThread and talks to it over local TCP and UDP sockets, as a host does. Job
 * streams sent over TCP have to end up as files in the media folder and as events in an EventLog,
 * and UDP queries have to be answered. The receiver works in its own thread, so the tests wait
 * with the QTRY macros, which also run the event loop that delivers its events. init() starts a
 * fresh receiver on an empty folder, and cleanup() stops the thread before deleting it.
 */
#include "core/appsettings.h"
#include "core/msgevent.h"
#include "jobs/helper.h"
#include "jobs/ipdevicethread.h"
#include "jobs/jobfiles.h"
#include "jobstream.h"
#include "platform/clock.h"
#include "platform/sysroot.h"
#include "syncfaults.h"
#include "syslogcapture.h"
#include "tcpsend.h"
#include "testsupport.h"

#include <QTemporaryFile>
#include <QUdpSocket>
#include <QtTest>
#include <memory>

namespace {

// Records the receiver's events as "start <file>", "preview", "saved <file>", ...
class EventLog : public QObject
{
public:
    // Handles the two event types that are recorded and leaves the rest to QObject. The payload is
    // freed here by the handler, after its text has been copied into the list.
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::Type(EVENT_PRINTER_JOB)) {
            const auto* info = static_cast<PrinterJobEvent*>(e)->value;
            events << Name(info->get_request()) + Suffix(info->get_jobPath());
        } else if (e->type() == QEvent::Type(EVENT_INFO)) {
            events << "info " + static_cast<InfoEvent*>(e)->value;
        } else {
            return QObject::event(e);
        }
        EventSender::DeletePayload(e);
        return true;
    }

    // A request without a name here shows up as its number; storageLimitCountsStoredJobsOnly()
    // looks for JOB_REQ_REMOVE that way.
    static QString Name(int request)
    {
        switch (request) {
        case JOB_REQ_START:
            return "start";
        case JOB_REQ_CANCELED:
            return "canceled";
        case JOB_REQ_SAVED:
            return "saved";
        case JOB_REQ_PREVIEW_READY:
            return "preview";
        default:
            return QString::number(request);
        }
    }
    // Without a path no blank is added, so "preview" stands alone in the expected lists.
    static QString Suffix(const QString& path) { return path.isEmpty() ? QString() : " " + path; }

    QStringList events;
};

QString Media()
{
    return SysRoot::Path("/media/internal");
}

QString JobPath(const QString& name)
{
    return Media() + "/" + name + ".tovarn";
}

// The text for a missing file keeps it distinct from an empty one and shows the cause when a
// comparison fails.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Compared as a complete list, so an extra, repeated or misplaced event fails a test too.
QStringList Saved(const QString& path)
{
    return {"start " + path, "preview", "saved " + path};
}

QStringList Canceled(const QString& path)
{
    return {"start " + path, "preview", "canceled " + path};
}

JobStream::Job Build(const QString& name, JobStream::Fault fault = JobStream::Fault::None)
{
    JobStream::Options options;
    options.name = name;
    options.checksum = true;
    options.fault = fault;
    return JobStream::Build(options);
}

} // namespace

Q_DECLARE_METATYPE(JobStream::Fault)

class TestIpDeviceThread : public QObject
{
    Q_OBJECT

private:
    EventLog log;
    IPDeviceThread* receiver = nullptr;

    // QVERIFY cannot be used in a function that returns a value, so a failed connection ends the
    // program through qFatal.
    std::unique_ptr<QTcpSocket> Connect()
    {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, receiver->TcpPort());
        if (!socket->waitForConnected(5000))
            qFatal("cannot connect to the receiver");
        return socket;
    }

    // Waits until the bytes are handed to the system, without needing an event loop. A failed wait
    // ends the loop, so a receiver that hangs up early does not block the test.
    static void Send(QTcpSocket& socket, const QByteArray& bytes)
    {
        socket.write(bytes);
        while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(5000)) {
        }
    }

    // Tests take this log line as the sign that the receiver is done with a connection. The
    // capture has to exist before the connection is closed, or the line could be missed.
    static bool ProcessorDeleted(const TestSupport::SysLogCapture& syslog)
    {
        return !syslog.Lines().filter("data processor deleted").isEmpty();
    }

    // Sends the stream and closes the sending side, as simple hosts do.
    void SendJob(const QByteArray& stream)
    {
        std::unique_ptr<QTcpSocket> socket = Connect();
        Send(*socket, stream);
        socket->disconnectFromHost();
    }

private slots:
    void initTestCase()
    {
        QDir().mkpath(Media());
        TestSupport::WriteRootFile("/etc/hostname", "printer\n");
    }

    void init()
    {
        QDir media(Media());
        media.removeRecursively();
        QDir().mkpath(Media());
        log.events.clear();
        // With port 0 the system picks free ports, which TcpPort() and UdpPort() then report.
        receiver = new IPDeviceThread(&log, 0);
        // A QThread object belongs to the thread that created it. Moved into itself, it has its
        // events handled in the new thread instead of in the test's.
        receiver->moveToThread(receiver);
        receiver->Start();
        // A port reads 0 until its socket is set up, so no test tries to connect too early.
        QTRY_VERIFY(receiver->TcpPort() != 0 && receiver->UdpPort() != 0);
    }

    void cleanup()
    {
        receiver->Stop();
        // Destroying a QThread that is still running ends the program, so its end is awaited
        // before the delete.
        receiver->wait();
        delete receiver;
        // Set back here and not in the test that changes it, because a failed check returns from
        // that test early.
        Clock::SetScale(1);
    }

    void wholeJob_data()
    {
        QTest::addColumn<int>("layers");
        QTest::addColumn<int>("fires");
        QTest::addColumn<bool>("extras");
        QTest::newRow("small") << 1 << 64 << false;
        QTest::newRow("resync, queries, two layers") << 2 << 64 << true;
        QTest::newRow("swaths larger than a read window") << 2 << 3000 << true;
    }
    void wholeJob()
    {
        QFETCH(int, layers);
        QFETCH(int, fires);
        QFETCH(bool, extras);
        JobStream::Options options;
        options.layers = layers;
        options.swathFires = fires;
        options.checksum = true;
        options.resync = extras;
        if (extras)
            options.queries = QStringList{"get status"};
        const JobStream::Job job = JobStream::Build(options);
        std::unique_ptr<QTcpSocket> socket = Connect();
        Send(*socket, job.stream);
        // The printer closes the connection after the job-done byte; it sends nothing.
        QTRY_COMPARE(socket->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(socket->readAll(), QByteArray());
        QTRY_COMPARE(log.events, Saved(JobPath("testjob")));
        QCOMPARE(ReadFile(JobPath("testjob")), job.jobFile);
    }

    // The receiver adds to the processor's rules what happens when the connection ends: a job cut
    // off in a block, or lacking its job-done byte, is cancelled and its file removed. The same
    // goes for a wrong checksum, while a short unknown block or a dropped header does not cost the
    // job.
    void brokenStream_data()
    {
        using F = JobStream::Fault;
        QTest::addColumn<JobStream::Fault>("fault");
        QTest::addColumn<bool>("saved");
        QTest::newRow("unknown command") << F::UnknownCommand << false;
        QTest::newRow("long unknown block") << F::LongUnknown << false;
        QTest::newRow("short unknown block") << F::ShortUnknown << true;
        QTest::newRow("negative length") << F::NegativeLength << true;
        QTest::newRow("checksum too large") << F::BigChecksum << true;
        QTest::newRow("checksum mismatch") << F::BadChecksum << false;
        QTest::newRow("closed mid-block") << F::Truncated << false;
        QTest::newRow("closed before job done") << F::NoJobDone << false;
    }
    void brokenStream()
    {
        QFETCH(JobStream::Fault, fault);
        QFETCH(bool, saved);
        const JobStream::Job job = Build("broken", fault);
        SendJob(job.stream);
        const QString path = JobPath("broken");
        QTRY_COMPARE(log.events, saved ? Saved(path) : Canceled(path));
        if (saved)
            QCOMPARE(ReadFile(path), job.jobFile);
        else
            QVERIFY(!QFile::exists(path));
    }

    // A job is reported saved only once its bytes and its name are on the storage.
    void savedJobIsSynced_data() { SyncFaults::AddRows(); }
    void savedJobIsSynced()
    {
        // Set up before the job is sent, since the syncs happen later in the receiver's thread.
        SyncFaults faults;
        const bool fails = faults.FetchRow();
        const JobStream::Job job = Build("synced");
        SendJob(job.stream);
        const QString path = JobPath("synced");
        // With a failing sync the other events are left open; what counts is that the job is
        // cancelled, is not reported saved and has left the folder.
        if (fails) {
            QTRY_VERIFY(log.events.contains("canceled " + path));
            QVERIFY(!log.events.contains("saved " + path));
            QVERIFY(!QFile::exists(path));
        } else {
            QTRY_COMPARE(log.events, Saved(path));
            // The mark first, then the bytes, then the mark's removal.
            QCOMPARE(faults.syncs(),
                     (QStringList{"folder " + Media(), "marked file", "folder " + Media()}));
        }
    }

    // A job that does not fit says the storage is full and leaves nothing behind.
    void fullStorageIsReported_data() { SyncFaults::AddRoomRows(); }
    void fullStorageIsReported()
    {
        SyncFaults faults;
        const JobStream::Job job = Build("big");
        // The room is derived from the size of this job file, so the rows do not depend on how
        // long a built job is.
        faults.FetchRoom(job.jobFile.size());
        SendJob(job.stream);
        const QString path = JobPath("big");
        QTRY_VERIFY(log.events.contains("canceled " + path));
        QCOMPARE(SyncFaults::Outcome(log.events), SyncFaults::FullStorageOutcome(" ", path, path));
        QVERIFY(!QFile::exists(path));
    }

    // The new job's own file, made when its name is chosen, is no stored job to make room.
    void storageLimitCountsStoredJobsOnly()
    {
        APP_SETTINGS_CONFIG& config = AppSettings::Config();
        const int limit = config.JOB_TRANSFER_STORAGELIMIT;
        const qint64 space = config.JOB_TRANSFER_MAXJOBSIZE;
        // Three stored jobs at a limit of 3 need 3 - 3 + 1 = 1 removal to make room. Were the new
        // job's own file counted as stored, it would be 4 - 3 + 1 = 2. The size of 0 below keeps
        // free space out of the decision.
        config.JOB_TRANSFER_STORAGELIMIT = 3;
        config.JOB_TRANSFER_MAXJOBSIZE = 0;
        QStringList stored;
        // The ages are in seconds, so stored[0] is the oldest file and the one whose removal is
        // expected.
        for (int age : {30, 20, 10}) {
            stored << JobPath(QString("old%1").arg(age));
            QFile file(stored.last());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.setFileTime(QDateTime::currentDateTime().addSecs(-age),
                             QFileDevice::FileModificationTime);
        }
        SendJob(Build("new").stream);
        QTRY_COMPARE(log.events.filter("saved").size(), 1);
        config.JOB_TRANSFER_STORAGELIMIT = limit;
        config.JOB_TRANSFER_MAXJOBSIZE = space;
        QCOMPARE(log.events.filter(QRegularExpression("^" + QString::number(JOB_REQ_REMOVE) + " ")),
                 QStringList{QString::number(JOB_REQ_REMOVE) + " " + stored[0]});
    }

    void stalledConnectionsAreClosed()
    {
        // Shortens waiting times, so that the receiver's limit for silent connections runs out
        // within the five seconds that QTRY_COMPARE allows.
        Clock::SetScale(0.01);
        const JobStream::Job job = Build("stalled", JobStream::Fault::Truncated);
        std::unique_ptr<QTcpSocket> jobSocket = Connect();
        Send(*jobSocket, job.stream);
        std::unique_ptr<QTcpSocket> querySocket = Connect();
        Send(*querySocket, JobStream::Block(JobStream::Query, "get status"));
        // Neither socket is closed on this side, so the closing has to come from the receiver. One
        // connection stopped inside a job, the other after a complete query, which gets no answer
        // over TCP.
        QTRY_COMPARE(jobSocket->state(), QAbstractSocket::UnconnectedState);
        QTRY_COMPARE(querySocket->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(querySocket->readAll(), QByteArray());
        QTRY_COMPARE(log.events, Canceled(JobPath("stalled")));
        QVERIFY(!QFile::exists(JobPath("stalled")));
    }

    void connectionsRunSideBySide()
    {
        const JobStream::Job first = Build("first");
        const JobStream::Job second = Build("second");
        std::unique_ptr<QTcpSocket> a = Connect();
        std::unique_ptr<QTcpSocket> b = Connect();
        // The halves are sent in turn, so both jobs are open at once; parser state shared between
        // the connections would mix them up.
        const int half = first.stream.size() / 2;
        Send(*a, first.stream.left(half));
        Send(*b, second.stream.left(half));
        Send(*a, first.stream.mid(half));
        Send(*b, second.stream.mid(half));
        QTRY_COMPARE(log.events.filter("saved").size(), 2);
        QCOMPARE(ReadFile(JobPath("first")), first.jobFile);
        QCOMPARE(ReadFile(JobPath("second")), second.jobFile);
        QCOMPARE(log.events.filter("canceled"), QStringList());
    }

    void oneJobPerConnection()
    {
        const JobStream::Job first = Build("first");
        const JobStream::Job second = Build("second");
        TestSupport::SysLogCapture syslog;
        SendJob(first.stream + second.stream);
        // Looking for a second job at once would prove nothing, as it might still be on its way.
        // Once the processor is gone the connection is finished, and sendPostedEvents() delivers
        // what is still queued for the log.
        QTRY_VERIFY(ProcessorDeleted(syslog)); // the whole connection handled
        QCoreApplication::sendPostedEvents();
        QCOMPARE(log.events, Saved(JobPath("first")));
        QVERIFY(!QFile::exists(JobPath("second")));
    }

    // The suffix goes behind the whole file name, giving "dup.tovarn.temp", and the older file
    // keeps its content.
    void takenNameGetsTempSuffix()
    {
        TestSupport::WriteRootFile("/media/internal/dup.tovarn", "older job");
        const JobStream::Job job = Build("dup");
        SendJob(job.stream);
        const QString temp = JobPath("dup") + ".temp";
        QTRY_COMPARE(log.events, Saved(temp));
        QCOMPARE(ReadFile(temp), job.jobFile);
        QCOMPARE(ReadFile(JobPath("dup")), QByteArray("older job"));
    }

    void namesStayInMediaFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent") << "../escape";
        QTest::newRow("absolute") << "/etc/escape";
        QTest::newRow("deeper") << "a/../../escape";
        QTest::newRow("dot dot") << "..";
        QTest::newRow("dot") << ".";
    }
    void namesStayInMediaFolder()
    {
        QFETCH(QString, name);
        SendJob(Build(name).stream);
        // Three events are start, preview and saved, so the last one carries the name of the
        // stored file.
        QTRY_COMPARE(log.events.size(), 3);
        const QString saved = log.events.last();
        QVERIFY2(saved.startsWith("saved "), qPrintable(saved));
        const QFileInfo file(saved.mid(6));
        QCOMPARE(file.absolutePath(), QFileInfo(Media()).absoluteFilePath());
        QVERIFY(file.exists());
        // A single entry also rules out a folder created from a slash in the name. The paths below
        // are places outside the media folder: "../escape" used unchanged, for example, would lead
        // to /media/escape.tovarn.
        QCOMPARE(QDir(Media()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 1);
        for (const char* outside : {"/escape.tovarn", "/media/escape.tovarn", "/etc/escape.tovarn",
                                    "/media/internal.tovarn", "/media/..tovarn"})
            QVERIFY2(!QFile::exists(SysRoot::Path(outside)), outside);
    }

    void connectionsAreCapped()
    {
        // The sockets stay connected for as long as the vector holds them, which occupies the
        // places.
        std::vector<std::unique_ptr<QTcpSocket>> open;
        for (int i = 0; i < IPDeviceThread::maxConnections; ++i)
            open.push_back(Connect());
        std::unique_ptr<QTcpSocket> extra = Connect();
        // The extra host does get connected and is closed afterwards, so it sees the refusal as a
        // disconnect and not as a failed connect.
        QTRY_COMPARE(extra->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(open.front()->state(), QAbstractSocket::ConnectedState);
        // A freed place is served again.
        TestSupport::SysLogCapture syslog;
        open.front()->disconnectFromHost();
        open.erase(open.begin());
        // The place is free once the processor is gone; a job sent before that might be refused as
        // well.
        QTRY_VERIFY(ProcessorDeleted(syslog));
        SendJob(Build("after").stream);
        QTRY_COMPARE(log.events, Saved(JobPath("after")));
    }

    // The job tool's sender fails on a connection the receiver refuses, and succeeds once a
    // place is free.
    void toolSendFailsWhenRefused()
    {
        std::vector<std::unique_ptr<QTcpSocket>> open;
        for (int i = 0; i < IPDeviceThread::maxConnections; ++i)
            open.push_back(Connect());
        const JobStream::Job job = Build("tool");
        QString error;
        // A refused connection is reset and not closed in the ordinary way, and the sender has to
        // pass that on as an error.
        QVERIFY(!TcpSend::Send("127.0.0.1", receiver->TcpPort(), job.stream, 5000, &error));
        QVERIFY2(error.contains("Connection reset by peer"), qPrintable(error));

        TestSupport::SysLogCapture syslog;
        open.front()->disconnectFromHost();
        open.erase(open.begin());
        QTRY_VERIFY(ProcessorDeleted(syslog));
        QVERIFY2(TcpSend::Send("localhost", receiver->TcpPort(), job.stream, 5000, &error),
                 qPrintable(error));
        QTRY_COMPARE(log.events, Saved(JobPath("tool")));
    }

    // A port in use is reported; the other socket still serves.
    void takenTcpPortIsReported()
    {
        const quint16 taken = receiver->TcpPort();
        EventLog secondLog;
        // TCP and UDP ports are numbered separately, so this receiver can still bind the number
        // for UDP after failing to listen on it for TCP. Being a local object, it has to be
        // stopped and waited for before the function ends.
        IPDeviceThread second(&secondLog, taken);
        second.moveToThread(&second);
        second.Start();
        QTRY_COMPARE(secondLog.events,
                     QStringList{QString("info Failed to listen on tcp port %1.").arg(taken)});
        QCOMPARE(second.TcpPort(), quint16(0));
        QCOMPARE(second.UdpPort(), taken);
        second.Stop();
        second.wait();
    }

    void udpQueries_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QByteArray>("reply");
        QString status;
        // Asked from the same helper in the same process, so it is the text the receiver should
        // answer with.
        PrinterHelper::GetQueryInfo("get status", status);
        QTest::newRow("discovery") << QByteArray("quazel search") << QByteArray("printer:\t3150");
        // A datagram is bare text without command byte or length. The 24 bytes are 13 for the
        // first query, the NUL and 10 for the second; what follows the NUL is ignored, so the
        // first query is answered.
        QTest::newRow("bytes after a NUL")
            << QByteArray("quazel search\0get status", 24) << QByteArray("printer:\t3150");
        QTest::newRow("status, no framing") << QByteArray("get status") << status.toLatin1();
        QTest::newRow("unknown") << QByteArray("Get Status") << QByteArray("unknown query request");
    }
    void udpQueries()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QByteArray, reply);
        QUdpSocket host;
        QVERIFY(host.bind(QHostAddress(QHostAddress::LocalHost), 0));
        host.writeDatagram(datagram, QHostAddress::LocalHost, receiver->UdpPort());
        QVERIFY(host.waitForReadyRead(5000));
        QByteArray answer(int(host.pendingDatagramSize()), 0);
        quint16 fromPort = 0;
        host.readDatagram(answer.data(), answer.size(), nullptr, &fromPort);
        QCOMPARE(answer, reply);
        // The answer has to come from the port that was asked, and there must be just one.
        QCOMPARE(fromPort, receiver->UdpPort());
        QVERIFY(!host.hasPendingDatagrams());
    }

    // A real host-side client: socat sends the stream and half-closes right after it.
    void jobFromSocat()
    {
        const QString socat = QStandardPaths::findExecutable("socat");
        QVERIFY2(!socat.isEmpty(), "socat is missing (scripts/deps installs it)");
        const JobStream::Job job = Build("socat");
        QTemporaryFile stream;
        QVERIFY(stream.open());
        stream.write(job.stream);
        // Without the flush, bytes could still sit in this process's buffer when socat opens the
        // file.
        stream.flush();
        QProcess client;
        client.start(socat, {"-u", "OPEN:" + stream.fileName() + ",rdonly",
                             QString("TCP:127.0.0.1:%1").arg(receiver->TcpPort())});
        QTRY_COMPARE(log.events, Saved(JobPath("socat")));
        // Awaited separately, since the job may be saved before the client has ended. Its exit
        // code 0 shows that the receiver's way of closing is no error to it.
        QTRY_COMPARE(client.state(), QProcess::NotRunning);
        QCOMPARE(client.exitStatus(), QProcess::NormalExit);
        QCOMPARE(client.exitCode(), 0);
        QCOMPARE(ReadFile(JobPath("socat")), job.jobFile);
    }
};

QTEST_GUILESS_MAIN(TestIpDeviceThread)
#include "tst_ipdevicethread.moc"
