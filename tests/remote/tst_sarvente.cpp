/*
 * Runs the Sarvente client against a simulated box on loopback, through discovery by UDP,
 * registration, log upload and box information by HTTP, and through failures of each. A test
 * builds a Rig, sets the box's replies, queues lines, starts the client and waits until the box or
 * the captured syslog shows the result. The queue tests use the shared sarvente() object without
 * starting it. Settings and clock scale belong to the whole process, so init resets them before
 * each test; a small scale shortens waits that would take minutes.
 */
#include "core/appsettings.h"
#include "core/logger.h"
#include "platform/clock.h"
#include "remote/sarvente.h"
#include "sim/box.h"
#include "syslogcapture.h"

#include <QUdpSocket>
#include <QtConcurrent>
#include <QtEndian>
#include <QtTest>

namespace {

using Resource = SimBox::Resource;

const QString Serial = QStringLiteral("SN-1");

// A client and a test box on loopback: discovery goes to the box only, and the client
// takes replies from the networks given.
struct Rig
{
    // The box has to listen before the endpoints are filled in, because its port numbers are read
    // from it. The result is kept in listening, so that a test can skip an address this machine
    // does not have.
    explicit Rig(const QHostAddress& boxAddress = QHostAddress::LocalHost,
                 const QString& subnet = QStringLiteral("127.0.0.0/8"),
                 const QString& hardwareAddress = QStringLiteral("02:00:00:aa:bb:cc"))
    {
        listening = box.Listen(boxAddress);
        Sarvente::Endpoints endpoints;
        endpoints.discoveryPort = box.UdpPort();
        // Port 0 lets the system pick a free port for the replies, so tests do not compete for a
        // fixed one.
        endpoints.replyPort = 0;
        endpoints.httpPort = box.HttpPort();
        // Captures copies, since the client calls this after the constructor's reference arguments
        // may be gone.
        endpoints.localNetwork = [=] {
            return LocalNetwork{hardwareAddress, {boxAddress}, {QHostAddress::parseSubnet(subnet)}};
        };
        client.SetEndpoints(endpoints);
        // With the box as context object, a signal from another thread is delivered in the box's
        // thread. The list is then changed only while that thread handles events, and needs no
        // lock.
        QObject::connect(&client, &Sarvente::registerEvent, &box,
                         [this](bool registered) { registerEvents.append(registered); });
    }
    // Runs before the members are destroyed. They go in reverse order, registerEvents first, so a
    // client still running could report into a list that no longer exists.
    ~Rig() { client.StopNow(); }

    void QueueLines(int count)
    {
        for (int i = 0; i < count; ++i)
            client.SendLog(QStringLiteral("line %1").arg(i));
    }

    // Counts lines equal to the whole text; a line that merely contains it does not count.
    int SysLogCount(const QString& line) const { return syslog.Lines().count(line); }

    // The lines of every upload, in the order the box received them.
    QList<QStringList> Uploads() const
    {
        QList<QStringList> uploads;
        const QList<SimBox::Request> requests = box.Requests(Resource::Upload);
        for (const SimBox::Request& request : requests) {
            QStringList lines;
            const QJsonArray sent =
                QJsonDocument::fromJson(request.body).object().value("log").toArray();
            for (const QJsonValue& line : sent)
                lines.append(line.toString());
            uploads.append(lines);
        }
        return uploads;
    }

    // Times at which discovery requests reached the box.
    QList<qint64> DiscoveryTimes() const
    {
        QList<qint64> times;
        const QList<SimBox::Datagram> datagrams = box.Datagrams();
        for (const SimBox::Datagram& datagram : datagrams)
            times.append(datagram.atMs);
        return times;
    }

    // Declared first, so that the capture begins before the client exists and ends after it is
    // gone.
    TestSupport::SysLogCapture syslog;
    SimBox box;
    Sarvente client;
    bool listening = false;
    QList<bool> registerEvents;
};

QStringList Lines(int from, int count)
{
    QStringList lines;
    for (int i = from; i < from + count; ++i)
        lines.append(QStringLiteral("line %1").arg(i));
    return lines;
}

// Builds the expected request by hand, so the client's bytes are checked against something other
// than the client's own code. Shifts of 24, 16, 8 and 0 put the highest byte first: id 0x01020304
// ends in 01 02 03 04.
QByteArray DiscoverRequest(quint32 id)
{
    QByteArray bytes = QByteArray::fromHex("01000000");
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char(id >> shift));
    return bytes;
}

// At least 90 % of a scaled delay: timers may fire a little early, never much.
qint64 AtLeast(int ms)
{
    // At scale 0.01 a delay of 5000 ms becomes 50, and 45 ms are enough to pass.
    return qint64(Clock::Scaled(ms) * 0.9);
}

} // namespace

class TestSarvente : public QObject
{
    Q_OBJECT

private:
    // The queue of the shared object outlives each test, so lines left by one would show up in the
    // next. One batch is limited in size, hence the loop.
    static void Drain()
    {
        while (sarvente().QueuedLineCount() > 0)
            sarvente().TakeLogBatch();
    }

private slots:
    void init()
    {
        Drain();
        Clock::SetScale(1);
        // Tests overwrite the serial number and a registered client sets the mode to 1, so both
        // need a known start.
        AppSettings::Config().SERIAL_NUMBER = Serial;
        AppSettings::Config().SARVENTE_MODE = 0;
    }
    // Called after a failed test too, so a shortened clock does not reach the next one.
    void cleanup() { Clock::SetScale(1); }

    void linesAreCutThenTrimmed_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("queued");
        QTest::newRow("trimmed") << "  a b \t\n"
                                 << "a b";
        QTest::newRow("cut at 256") << QString(300, 'x') << QString(256, 'x');
        // 264 characters are cut to 256, which leaves 250 letters and 6 spaces, and trimming
        // removes the spaces. Trimming first would find nothing to remove and leave those spaces
        // at the end.
        QTest::newRow("cut before trim")
            << QString(250, 'y') + QString(10, ' ') + "tail" << QString(250, 'y');
        // A blank line is queued as an empty one, not dropped.
        QTest::newRow("blank") << "   "
                               << "";
    }
    void linesAreCutThenTrimmed()
    {
        QFETCH(QString, line);
        QFETCH(QString, queued);
        sarvente().SendLog(line);
        QCOMPARE(sarvente().TakeLogBatch(), QStringList{queued});
    }

    void queueKeepsNewest2048()
    {
        // Numbers 0 to 2052 are queued; the limit of 2048 pushes out the five oldest, so the first
        // line left is "5".
        for (int i = 0; i < Sarvente::MaxQueuedLines + 5; ++i)
            sarvente().SendLog(QString::number(i));
        QCOMPARE(sarvente().QueuedLineCount(), Sarvente::MaxQueuedLines);
        const QStringList batch = sarvente().TakeLogBatch();
        QCOMPARE(batch.size(), Sarvente::UploadBatchLines);
        QCOMPARE(batch.first(), QString("5"));

        // A returned batch goes to the front, so the same line comes first again and the order is
        // kept.
        sarvente().ReturnLogBatch(batch);
        QCOMPARE(sarvente().QueuedLineCount(), Sarvente::MaxQueuedLines);
        QCOMPARE(sarvente().TakeLogBatch().first(), QString("5"));
    }

    void stopNowReturnsWhenNotRunning()
    {
        QElapsedTimer timer;
        timer.start();
        // No thread runs here, so there is nothing to wait for and the call has to come back at
        // once.
        sarvente().StopNow();
        QVERIFY(timer.elapsed() < 1000);
    }

    // The logger's mutex is taken first, the queue's second; the upload side takes only
    // the queue's. Writers and the upload side together must neither block nor lose lines.
    void lockOrderUnderLoad()
    {
        QTemporaryDir dir;
        // Each line logged here goes to the file and into the sarvente() queue, which is why both
        // totals can be checked at the end.
        Logger log(dir.path() + "/printerlog", QString());
        const int writers = 4;
        const int linesEach = 200;
        std::atomic<bool> writing{true};
        std::atomic<int> uploaded{0};
        QFuture<void> upload = QtConcurrent::run([&] {
            // Goes on after the writers have ended until the queue is empty, so that no line is
            // left uncounted.
            while (writing || sarvente().QueuedLineCount() > 0) {
                QStringList batch = sarvente().TakeLogBatch();
                if (batch.size() % 2) { // put some back, as after a failed upload
                    sarvente().ReturnLogBatch(batch);
                    batch = sarvente().TakeLogBatch();
                }
                // Only the batch taken last is counted; lines that were put back are counted when
                // they are taken again.
                uploaded += batch.size();
            }
        });
        QList<QFuture<void>> futures;
        for (int w = 0; w < writers; ++w)
            futures.append(QtConcurrent::run([&log, w] {
                for (int i = 0; i < linesEach; ++i)
                    log << QString("w%1 l%2").arg(w).arg(i);
            }));
        for (QFuture<void>& future : futures)
            future.waitForFinished();
        // Cleared only after every writer has finished. Earlier, the upload loop could find the
        // queue empty for a moment and stop before the last lines came.
        writing = false;
        upload.waitForFinished();
        // 4 writers with 200 lines each give 800, well under the queue's limit, so none may be
        // dropped even if the upload side falls behind.
        QCOMPARE(uploaded.load(), writers * linesEach);

        QFile file(dir.path() + "/printerlog");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().count('\n'), writers * linesEach);
    }

    // Lines queued before a box is known are sent after registration, oldest first, in
    // batches of 64.
    void registersThenUploadsBacklog_data()
    {
        QTest::addColumn<int>("queued");
        QTest::addColumn<int>("firstLine");
        QTest::addColumn<QList<int>>("batches");
        QTest::newRow("100 lines") << 100 << 0 << QList<int>{64, 36};
        QList<int> full;
        for (int i = 0; i < 32; ++i)
            full.append(64);
        QTest::newRow("2049 lines, the first dropped") << 2049 << 1 << full;
    }
    void registersThenUploadsBacklog()
    {
        QFETCH(int, queued);
        QFETCH(int, firstLine);
        QFETCH(QList<int>, batches);
        Rig rig;
        QVERIFY(rig.listening);
        // Queued before Start, so that the lines have to wait for the registration.
        rig.QueueLines(queued);
        rig.client.Start();
        QTRY_COMPARE_WITH_TIMEOUT(rig.Uploads().size(), batches.size(), 30000);

        const QByteArray request = rig.box.Datagrams().value(0).bytes;
        QCOMPARE(request.size(), 8);
        QCOMPARE(request.left(4), QByteArray::fromHex("01000000"));
        const SimBox::Request registration = rig.box.Requests(Resource::Register).value(0);
        QCOMPARE(registration.body, QByteArray("{ \"serialNo\": \"SN-1\" }"));
        QCOMPARE(registration.headers.value("content-type"), {"application/json"});
        // The length in bytes of the body checked above: 14 up to the quoted serial, 6 for it with
        // its quotation marks, and 2 for the end.
        QCOMPARE(registration.headers.value("content-length"), {"22"});
        QVERIFY(rig.syslog.Has("Sarvente Host found: 127.0.0.1"));
        QVERIFY(rig.syslog.Has("Sarvente registration success"));
        QVERIFY(rig.client.IsRegistered());
        QCOMPARE(rig.client.DeviceNo(), 7);
        QCOMPARE(AppSettings::Config().SARVENTE_MODE, 1);
        QCOMPARE(rig.registerEvents.last(), true);

        // First line expected in the current batch. With 100 lines it is 0 and then 64, so a lost,
        // repeated or swapped line is noticed.
        int line = firstLine;
        const QList<SimBox::Request> uploads = rig.box.Requests(Resource::Upload);
        for (int i = 0; i < batches.size(); ++i) {
            // The 7 is the device number from the registration reply.
            QCOMPARE(uploads[i].path, QByteArray("/v1/device/7/log"));
            QVERIFY(uploads[i].body.endsWith(" ]\n}"));
            QCOMPARE(rig.Uploads()[i], Lines(line, batches[i]));
            line += batches[i];
        }
        QCOMPARE(rig.client.QueuedLineCount(), 0);
    }

    // A box that never answers gets three requests 5 s apart, then nothing until the
    // next 600 s period; each request carries the next transaction id.
    void discoverySchedule()
    {
        // 5 s become 50 ms and 600 s become 6 s.
        Clock::SetScale(0.01);
        Rig rig;
        rig.box.SetDiscovery(SimBox::Discovery::Silent);
        // Stays -1 if the fourth request is never seen, which no real count can be.
        int notFoundAtFourth = -1;
        // Counts at the moment the fourth request arrives. The first round of three must have been
        // reported as failed exactly once by then, and a later look might include the second
        // round.
        connect(&rig.box, &SimBox::datagramReceived, this, [&] {
            if (rig.box.Datagrams().size() == 4)
                notFoundAtFourth = rig.SysLogCount("Sarvente Host NOT found.");
        });
        rig.client.Start();
        // The box reads the first request late, as on a loaded machine: the schedule is
        // still measured from when each request reached it.
        QThread::msleep(Clock::Scaled(Sarvente::RetryPeriodMs) / 2);
        QTRY_VERIFY_WITH_TIMEOUT(rig.box.Datagrams().size() >= 4, 30000);

        const QList<SimBox::Datagram> requests = rig.box.Datagrams();
        // Bytes 4 to 7 hold the id. It is not known beforehand, so the first request gives the
        // base for the others.
        const quint32 first = qFromBigEndian<quint32>(requests[0].bytes.constData() + 4);
        QVERIFY(first != 1); // ids start at random
        for (int i = 0; i < 4; ++i)
            QCOMPARE(requests[i].bytes, DiscoverRequest(first + quint32(i)));
        const QList<qint64> at = rig.DiscoveryTimes();
        QVERIFY(at[1] - at[0] >= AtLeast(Sarvente::RetryPeriodMs));
        QVERIFY(at[2] - at[1] >= AtLeast(Sarvente::RetryPeriodMs));
        // Measured from the first request and not the third, because the period runs from the
        // start of a round.
        QVERIFY(at[3] - at[0] >= AtLeast(Sarvente::DiscoverPeriodMs));
        QCOMPARE(notFoundAtFourth, 1);
        QVERIFY(!rig.client.IsRegistered());
    }

    // Replies that are not a box are reported and ignored, and discovery goes on.
    void repliesThatAreNotABox_data()
    {
        QTest::addColumn<QString>("boxAddress");
        QTest::addColumn<QString>("subnet");
        QTest::addColumn<int>("behaviour");
        QTest::addColumn<QString>("report");
        QTest::newRow("7 bytes") << "127.0.0.1"
                                 << "127.0.0.0/8" << int(SimBox::Discovery::Short)
                                 << "Incoming pkt invalid length!";
        QTest::newRow("operation 03") << "127.0.0.1"
                                      << "127.0.0.0/8" << int(SimBox::Discovery::WrongOperation)
                                      << "Incoming pkt operation code error: 0x03";
        QTest::newRow("previous id") << "127.0.0.1"
                                     << "127.0.0.0/8" << int(SimBox::Discovery::StaleId)
                                     << "Incoming pkt transaction ID mismatch: got %1 expected %2";
        // %1 and %2 are filled in by the test, as the ids are known only after the first request.
        QTest::newRow("sender on no local network")
            << "127.0.0.1"
            << "10.0.0.0/8" << int(SimBox::Discovery::Normal)
            << "Incoming pkt from 127.0.0.1 ignored: not on a local network";
        QTest::newRow("IPv6 sender") << "::1"
                                     << "127.0.0.0/8" << int(SimBox::Discovery::Normal)
                                     << "Incoming pkt from ::1 ignored: not an IPv4 sender";
    }
    void repliesThatAreNotABox()
    {
        QFETCH(QString, boxAddress);
        QFETCH(QString, subnet);
        QFETCH(int, behaviour);
        QFETCH(QString, report);
        Clock::SetScale(0.01);
        Rig rig(QHostAddress(boxAddress), subnet);
        // A machine without IPv6 loopback cannot run that row, which says nothing about the
        // client.
        if (!rig.listening)
            QSKIP("no such loopback address here");
        rig.box.SetDiscovery(SimBox::Discovery(behaviour));
        rig.client.Start();
        // The second request shows that discovery went on after the bad reply.
        QTRY_VERIFY_WITH_TIMEOUT(rig.box.Datagrams().size() >= 2, 30000);
        const quint32 id = qFromBigEndian<quint32>(rig.box.Datagrams()[0].bytes.constData() + 4);
        // The box answers with the id before the one asked for, so the report has id - 1 as got
        // and id as expected.
        if (report.contains("%1"))
            report = report.arg(id - 1).arg(id);
        QTRY_VERIFY(rig.syslog.Has(report));
        // No HTTP request at all: a reply that fails a check must not lead to a registration.
        QVERIFY(rig.box.Requests().isEmpty());
        QVERIFY(rig.client.BoxHost().isNull());
        QCOMPARE(AppSettings::Config().SARVENTE_MODE, 0);
    }

    void firstOfTwoBoxesWins()
    {
        Rig rig;
        rig.box.SetDiscovery(SimBox::Discovery::Twice);
        rig.client.Start();
        QTRY_VERIFY(rig.client.IsRegistered());
        QTRY_VERIFY(rig.syslog.Has(
            "Sarvente Host response from 127.0.0.2 but already have registered with 127.0.0.1"));
        QCOMPARE(rig.client.BoxHost(), QHostAddress(QHostAddress::LocalHost));
    }

    void registrationReplies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("deviceNo");     // -1: refused
        QTest::addColumn<QStringList>("said"); // in this order
        QTest::addColumn<QString>("unsaid");
        QTest::newRow("number") << QByteArray("{\"deviceNo\": 7}") << 7
                                << QStringList{"Sarvente registration success"}
                                << "Sarvente registration failed";
        QTest::newRow("digits") << QByteArray("{\"deviceNo\": \"12\"}") << 12
                                << QStringList{"Sarvente registration success"}
                                << "Sarvente registration failed";
        // The detail is empty, so no line may be written for it; that line is the one that must be
        // missing.
        QTest::newRow("refused")
            << QByteArray("{\"errors\": [{\"message\": \"unknown serial\", \"detail\": \"\"}]}")
            << -1
            << QStringList{"Sarvente Error Response: 'unknown serial'",
                           "Sarvente registration failed"}
            << "Sarvente Error Detail: ''";
        QTest::newRow("not JSON") << QByteArray("<html>") << -1
                                  << QStringList{"Sarvente registration failed"}
                                  << "Sarvente registration success";
    }
    void registrationReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, deviceNo);
        QFETCH(QStringList, said);
        QFETCH(QString, unsaid);
        Rig rig;
        rig.box.SetReply(Resource::Register, {200, reply, 0});
        rig.client.Start();
        // Waits for the last expected line, so the earlier ones are already there when the order
        // is checked.
        QTRY_VERIFY(rig.syslog.Has(said.last()));

        const QStringList lines = rig.syslog.Lines();
        int at = lines.indexOf("Sarvente Host found: 127.0.0.1");
        for (const QString& line : said) {
            // Each search begins after the line found before. Other lines may lie between, but the
            // expected ones must keep their order.
            const int next = lines.indexOf(line, at + 1);
            QVERIFY2(next > at, qPrintable(line));
            at = next;
        }
        QVERIFY(!lines.contains(unsaid));
        QCOMPARE(rig.client.IsRegistered(), deviceNo >= 0);
        QCOMPARE(AppSettings::Config().SARVENTE_MODE, deviceNo >= 0 ? 1 : 0);
        QCOMPARE(rig.registerEvents.last(), deviceNo >= 0);
        if (deviceNo >= 0)
            QCOMPARE(rig.client.DeviceNo(), deviceNo);
        else
            QVERIFY(rig.client.BoxHost().isNull());
    }

    // A registration that fails by an error status or a refused connection starts the
    // next discovery after a delay that doubles each time, never at once.
    void failedRequestsBackOff_data()
    {
        QTest::addColumn<bool>("refuse");
        QTest::newRow("error status") << false;
        QTest::newRow("connection refused") << true;
    }
    void failedRequestsBackOff()
    {
        QFETCH(bool, refuse);
        Clock::SetScale(0.1);
        Rig rig;
        rig.box.SetReply(Resource::Register, {500, "{}", 0});
        // When the box refuses connections, the error status set above is never delivered.
        rig.box.SetRefusing(refuse);
        rig.client.Start();
        QTRY_VERIFY_WITH_TIMEOUT(rig.box.Datagrams().size() >= 4, 30000);

        const QList<qint64> at = rig.DiscoveryTimes();
        // At scale 0.1 the waits are 500, 1000 and 2000 ms, tested here and below as at least 450,
        // 900 and 1800.
        QVERIFY(at[1] - at[0] >= AtLeast(Sarvente::RetryPeriodMs));
        QVERIFY(at[2] - at[1] >= AtLeast(2 * Sarvente::RetryPeriodMs));
        QVERIFY(at[3] - at[2] >= AtLeast(4 * Sarvente::RetryPeriodMs));
        // The failure that belongs to the newest discovery is logged a little after its datagram,
        // so the two counts are compared until they agree.
        QTRY_COMPARE(rig.SysLogCount("Sarvente registration failed"), rig.box.Datagrams().size());
        // A refused connection leaves no request at the box, so there may be fewer requests than
        // discoveries, but never more.
        QVERIFY(rig.box.Requests().size() <= rig.box.Datagrams().size());
        QVERIFY(rig.syslog.Lines().filter("Sarvente Got network error = ").size() >= 3);
    }

    // A registration that times out waits for the next discovery period.
    void registrationTimeOutWaitsForThePeriod()
    {
        Clock::SetScale(0.005);
        Rig rig;
        // With a delay of -1 the box holds its answer back, so the client's own time limit ends
        // the request.
        rig.box.SetReply(Resource::Register, {200, "{}", -1});
        rig.client.Start();
        QTRY_VERIFY(rig.syslog.Has("Sarvente registration failed"));
        QVERIFY(rig.syslog.Has("Sarvente timeout during POST"));
        QElapsedTimer sinceFailure;
        sinceFailure.start();
        QTRY_VERIFY_WITH_TIMEOUT(rig.box.Datagrams().size() >= 2, 30000);
        // The period began with the discovery request, before the registration ran into its time
        // limit, while this timer starts only at the failure. The time limit is therefore taken
        // off.
        QVERIFY(sinceFailure.elapsed() >=
                AtLeast(Sarvente::DiscoverPeriodMs) - Clock::Scaled(Sarvente::RequestTimeoutMs));
        QCOMPARE(AppSettings::Config().SARVENTE_MODE, 0);
    }

    // The second of two batches fails: only its lines go back, in order, and are sent
    // after the next registration; the first is not sent again.
    void failedBatchIsSentAfterReregistration()
    {
        Clock::SetScale(0.1);
        Rig rig;
        // Queued replies are used in turn: the first upload is accepted, the second fails with
        // 503, and later ones get the box's usual answer.
        rig.box.QueueReply(Resource::Upload, {200, "{}", 0});
        rig.box.QueueReply(Resource::Upload, {503, "{}", 0});
        rig.QueueLines(100);
        rig.client.Start();
        QTRY_COMPARE_WITH_TIMEOUT(rig.Uploads().size(), 3, 120000);

        QCOMPARE(rig.Uploads(), (QList<QStringList>{Lines(0, 64), Lines(64, 36), Lines(64, 36)}));
        QCOMPARE(rig.box.Requests(Resource::Register).size(), 2);
        // The same message is written for an error status, so it appears here although nothing
        // timed out.
        QCOMPARE(rig.SysLogCount("Sarvente timeout sending logs"), 1);
        QTRY_COMPARE(rig.client.QueuedLineCount(), 0);
    }

    void boxInformation_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<bool>("stillRegistered");
        QTest::addColumn<QString>("report");
        QTest::newRow("answer") << 200
                                << QByteArray("{\"version\": \"2.4.1\", \"serialNo\": \"B-7\"}")
                                << 0 << true << true << QString();
        // The box did answer, so unreadable content gives no information but does not end the
        // registration, unlike the failures below.
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << 0 << false << true << QString();
        // 203 is Qt's number for content not found, which it reports for HTTP status 404.
        QTest::newRow("error status")
            << 404 << QByteArray("{}") << 0 << false << false << "Sarvente Got network error = 203";
        QTest::newRow("time-out") << 200 << QByteArray("{}") << -1 << false << false
                                  << "Sarvente timeout during GET";
        // One byte over the limit, the smallest reply that has to be refused.
        QTest::newRow("too large") << 200 << QByteArray(Sarvente::MaxReplyBytes + 1, ' ') << 0
                                   << false << false << "Sarvente reply over 65536 bytes refused";
    }
    void boxInformation()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(int, delayMs);
        QFETCH(bool, answered);
        QFETCH(bool, stillRegistered);
        QFETCH(QString, report);
        Clock::SetScale(0.2);
        Rig rig;
        QString version = "unset";
        QString serial = "unset";
        QString ip = "unset";
        // Without a registered box the call fails and leaves the address as it was.
        QVERIFY(!rig.client.GetBoxInfo(version, serial, ip));
        QCOMPARE(ip, QString("unset"));

        rig.box.SetReply(Resource::BoxInfo, {status, reply, delayMs});
        rig.client.Start();
        QTRY_VERIFY(rig.client.IsRegistered());
        QCOMPARE(rig.client.GetBoxInfo(version, serial, ip), answered);
        // The request is sent by the call itself, once, and not on registration or again after a
        // failure.
        QCOMPARE(rig.box.Requests(Resource::BoxInfo).size(), 1);
        // Set in every row, also when the call returns false, so a caller must go by the result
        // and not by a filled address.
        QCOMPARE(ip, QString("127.0.0.1"));
        if (answered) {
            QCOMPARE(version, QString("2.4.1"));
            QCOMPARE(serial, QString("B-7"));
        }
        QCOMPARE(rig.client.IsRegistered(), stillRegistered);
        QCOMPARE(AppSettings::Config().SARVENTE_MODE, stillRegistered ? 1 : 0);
        QVERIFY(report.isEmpty() || rig.syslog.Has(report));
        // The time-out message belongs to the row with the withheld answer alone; other failures
        // must not be reported as one.
        QCOMPARE(rig.syslog.Has("Sarvente timeout during GET"), delayMs < 0);
    }

    // Stopping while an upload waits for the box returns at once; the batch goes back.
    void stopDuringUpload()
    {
        Rig rig;
        rig.box.SetReply(Resource::Upload, {200, "{}", -1});
        rig.QueueLines(10);
        rig.client.Start();
        // The box has the request and does not answer, so the client is surely waiting when it is
        // stopped.
        QTRY_COMPARE(rig.box.Requests(Resource::Upload).size(), 1);
        QElapsedTimer timer;
        timer.start();
        rig.client.StopNow();
        // Half the request's time limit: a stop that waited for the upload to time out would take
        // longer.
        QVERIFY(timer.elapsed() < Sarvente::RequestTimeoutMs / 2);
        QVERIFY(!rig.client.isRunning());
        QCOMPARE(rig.client.QueuedLineCount(), 10);
        // Being stopped is not a failed upload and must not be logged as one.
        QVERIFY(!rig.syslog.Has("Sarvente timeout sending logs"));
    }

    void portTakenLeavesClientInert()
    {
        QUdpSocket taken;
        // Takes a free port chosen by the system on all addresses, which the client's own bind
        // then has to fail on.
        QVERIFY(taken.bind(QHostAddress(QHostAddress::Any), 0));
        Rig rig;
        Sarvente::Endpoints endpoints;
        endpoints.replyPort = taken.localPort();
        endpoints.discoveryPort = rig.box.UdpPort();
        endpoints.localNetwork = [] { return LocalNetwork{{}, {QHostAddress::LocalHost}, {}}; };
        rig.client.SetEndpoints(endpoints);
        rig.client.Start();
        // Checked without waiting, so the bind has to be tried, and its failure logged, before
        // Start returns.
        QVERIFY(rig.syslog.Has("Failed to bind udp port!"));
        // The serial number is settled even though the client does not run, so other code can
        // still show it.
        QCOMPARE(AppSettings::Config().SARVENTE_SERIAL, Serial);
        QCOMPARE(AppSettings::Config().SARVENTE_MODE, 0);
        QVERIFY(!rig.client.isRunning());
        // Lets events run for a moment, so that a request sent by mistake would have reached the
        // box.
        QTest::qWait(50);
        QVERIFY(rig.box.Datagrams().isEmpty());
    }

    // Off the device discovery goes only to the address the environment names, and a
    // loopback box there is taken; without one nothing is sent.
    void discoveryTargetFromEnvironment_data()
    {
        QTest::addColumn<bool>("named");
        QTest::newRow("named") << true;
        QTest::newRow("not named") << false;
    }
    void discoveryTargetFromEnvironment()
    {
        QFETCH(bool, named);
        TestSupport::SysLogCapture syslog;
        SimBox box;
        QVERIFY(box.Listen(QHostAddress::LocalHost));
        if (named)
            qputenv("PRINTER_BOX_DISCOVERY", "127.0.0.1:" + QByteArray::number(box.UdpPort()));
        qputenv("PRINTER_BOX_HTTP_PORT", QByteArray::number(box.HttpPort()));
        qputenv("PRINTER_BOX_REPLY_PORT", "0");
        Sarvente client;
        client.Start();
        // Removed right after Start, so the client has to have read the variables by then. They
        // must not remain for the next row, where the box has other ports.
        qunsetenv("PRINTER_BOX_DISCOVERY");
        qunsetenv("PRINTER_BOX_HTTP_PORT");
        qunsetenv("PRINTER_BOX_REPLY_PORT");
        if (named) {
            QTRY_VERIFY(client.IsRegistered());
            QCOMPARE(client.BoxHost(), QHostAddress(QHostAddress::LocalHost));
        } else {
            // Checked without waiting: with no address named, the failed send is reported before
            // Start returns.
            QVERIFY(syslog.Has("Failed to send sarvente discover pkt!"));
            QVERIFY(box.Datagrams().isEmpty());
        }
        client.StopNow();
    }

    void serialNumber_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("hardwareAddress");
        QTest::addColumn<QString>("serial");
        QTest::newRow("configured") << "SN-1"
                                    << "02:00:00:aa:bb:cc"
                                    << "SN-1";
        // With no serial number configured, the hardware address is used without its colons.
        QTest::newRow("hardware address") << ""
                                          << "02:00:00:aa:bb:cc"
                                          << "020000aabbcc";
        // With neither a serial number nor a hardware address, a fixed number takes their place,
        // so the serial is never empty.
        QTest::newRow("no interface") << ""
                                      << ""
                                      << "001122334455";
        QTest::newRow("quotation mark") << "a\"b"
                                        << ""
                                        << "a\"b";
    }
    void serialNumber()
    {
        QFETCH(QString, configured);
        QFETCH(QString, hardwareAddress);
        QFETCH(QString, serial);
        // Replaces the value set by init, and has to be there before Start, which settles the
        // serial number.
        AppSettings::Config().SERIAL_NUMBER = configured;
        Rig rig(QHostAddress::LocalHost, "127.0.0.0/8", hardwareAddress);
        rig.client.Start();
        QCOMPARE(AppSettings::Config().SARVENTE_SERIAL, serial);
        QTRY_COMPARE(rig.box.Requests(Resource::Register).size(), 1);
        const QJsonDocument body =
            QJsonDocument::fromJson(rig.box.Requests(Resource::Register)[0].body);
        // The body is parsed and not compared as text, so the quotation mark in the last row must
        // survive the escaping.
        QCOMPARE(body.object().value("serialNo").toString(), serial);
    }
};

QTEST_GUILESS_MAIN(TestSarvente)
#include "tst_sarvente.moc"
