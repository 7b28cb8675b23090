/*
 * Plays complete host sessions against a running USB receiver and checks four things: the events
 * it reports, the job file it stores, the spools it leaves and the lines it logs. Job streams are
 * built in memory together with the file they should produce, then written to the host end of a
 * socket pair, or of a pseudo-terminal in the last test. The receiver reports to a recorder on the
 * test thread, so waits must keep that thread's event loop running. Folders and captured log are
 * shared by the tests and reset before each data row, while the receiver, recorder and connection
 * are new each time.
 */
#include "core/appsettings.h"
#include "core/msgevent.h"
#include "fakecommandrunner.h"
#include "jobs/jobfiles.h"
#include "jobs/usbdevicethread.h"
#include "jobstream.h"
#include "platform/clock.h"
#include "platform/printergadget.h"
#include "platform/sysroot.h"
#include "syncfaults.h"
#include "syslogcapture.h"
#include "testsupport.h"
#include "usbhost.h"

#include <QtTest>
#include <deque>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QString MediaPath()
{
    return SysRoot::Path("/media/internal");
}
QString SpoolFolder()
{
    return SysRoot::Path("/var/cache");
}
QString JobPath(const QString& name)
{
    return MediaPath() + "/" + name + ".tovarn";
}

// Lists what is left in the spool folder by the leading "~" of the names. An empty list means that
// no spool remains, but a missing folder gives the same answer.
QStringList Spools()
{
    return QDir(SpoolFolder()).entryList(QStringList{"~*"}, QDir::Files);
}

// Every byte value, as the reply text carries them back to the host.
QString AllLatin1()
{
    QString text;
    // The counter is an int because an 8-bit one could never reach 256 and the loop would not end.
    for (int value = 0; value < 256; ++value)
        text += QChar(value);
    return text;
}

// Receives the receiver's events as the central widget would, as short texts.
class Recorder : public QObject
{
public:
    bool event(QEvent* event) override
    {
        if (int(event->type()) == EVENT_INFO) {
            events << "info:" + static_cast<InfoEvent*>(event)->value;
            return true;
        }
        // Everything but the two application events goes on to QObject, which needs its own events
        // for timers, deferred deletes and queued calls.
        if (int(event->type()) != EVENT_PRINTER_JOB)
            return QObject::event(event);
        const PrinterJobEventInfo* info = static_cast<PrinterJobEvent*>(event)->value;
        // Only the file name is kept, so expected texts such as "start:testjob.tovarn" do not
        // depend on where the test root lies.
        const QString name = QFileInfo(info->job_path).fileName();
        switch (info->job_req) {
        case JOB_REQ_START:
            events << "start:" + name;
            break;
        case JOB_REQ_SAVED:
            events << "saved:" + name;
            break;
        case JOB_REQ_CANCELED:
            events << "canceled:" + name;
            break;
        case JOB_REQ_PREVIEW_READY:
            // Recorded without a name, so that jobSteps() can drop these entries by exact match.
            events << "preview";
            break;
        default:
            // A request that is not listed above still leaves a trace, as its number and the job
            // name, so an exact comparison of the steps notices it.
            events << QString::number(info->job_req) + ":" + name;
        }
        // This has to stay after the switch, because info points into the payload. The name is a
        // copy of its own.
        EventSender::DeletePayload(event);
        return true;
    }

    // The job events without the preview-ready ones.
    QStringList jobSteps() const
    {
        QStringList steps = events;
        steps.removeAll("preview");
        return steps;
    }

    // Kept in order of arrival; tests rely on that when they compare positions or whole lists.
    QStringList events;
};

// The gadget as the receiver sees it: each open hands out the next prepared descriptor,
// or fails with ENOENT when none is left.
class GadgetStandIn
{
public:
    // The installed function captures this, so the object has to outlive any receiver that may
    // still open the device. The tests declare it before the receiver for that reason.
    GadgetStandIn()
    {
        PrinterGadget::SetFactory([this] {
            // The receiver may open the device on its own thread while the test thread queues a
            // connection or reads the counter.
            std::lock_guard<std::mutex> lock(mutex);
            // Failed opens count as well, which lets a test measure how often the receiver
            // retries.
            ++opens;
            if (ready.empty()) {
                errno = ENOENT;
                return -1;
            }
            const int fd = ready.front();
            // The descriptor now belongs to whoever opened the device. The destructor closes only
            // those still in the queue.
            ready.pop_front();
            return fd;
        });
    }
    ~GadgetStandIn()
    {
        // The factory goes first, so that no later open can reach this object. The loop below
        // takes no lock, so the receiver must already be gone.
        PrinterGadget::SetFactory(nullptr);
        for (int fd : ready)
            close(fd);
    }

    // A new connection; returns the host's end.
    int connectHost()
    {
        int ends[2];
        // The pair works in both directions, so replies come back on the end that carries the job.
        // Close-on-exec keeps a child process from inheriting an end, which would hide a hang-up
        // from the other side.
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            qFatal("socketpair failed");
        std::lock_guard<std::mutex> lock(mutex);
        ready.push_back(ends[0]);
        // The caller owns this end and has to close it; closing it is what the receiver sees as
        // end of file.
        return ends[1];
    }

    // True once each queued connection has been opened, and also when none was ever queued. It
    // says nothing about whether data has been read yet.
    bool allTaken()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return ready.empty();
    }

    int openCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return opens;
    }

private:
    std::mutex mutex;
    std::deque<int> ready;
    int opens = 0;
};

// For "get status" the reply has 3 + 10 + 256 = 269 characters. The 256 begin with a zero
// character, so a reply handled as a zero-terminated string would be cut right after the query.
void EchoQuery(QString query, QString& reply)
{
    reply = "re:" + query + AllLatin1();
}

} // namespace

class TestUsbDeviceThread : public QObject
{
    Q_OBJECT

private:
    FakeCommandRunner commands;
    TestSupport::SysLogCapture log;

    // Sends `stream` from a fresh host connection and records the events until `last` is
    // reported; with `replies` it also waits for that many query replies.
    void receive(const QByteArray& stream, const QString& last, QStringList* events,
                 QStringList* replies = nullptr, int wantReplies = 0)
    {
        // The gadget and the recorder are declared outside the inner block, so both outlive the
        // receiver that uses them.
        GadgetStandIn gadget;
        const int host = gadget.connectHost();
        Recorder recorder;
        // Play() needs a list for replies even when the caller passed none.
        QStringList got;
        {
            // The block destroys the receiver before the host end is closed, so that this close is
            // not a hang-up the receiver could react to.
            USBDeviceThread receiver(&recorder, EchoQuery);
            receiver.Start();
            UsbHost::Exchange exchange;
            exchange.stopAfterReplies = replies ? wantReplies : -1;
            exchange.idleMs = replies ? 5000 : 0;
            const bool sent = UsbHost::Play(host, stream, exchange, &got);
            // The wait runs this thread's event loop, so events posted to the recorder are
            // delivered here. A plain sleep would never see the last one.
            QTRY_VERIFY_WITH_TIMEOUT(recorder.events.contains(last), 10000);
            QVERIFY(sent);
        }
        close(host);
        *events = recorder.events;
        if (replies)
            *replies = got;
    }

private slots:
    void initTestCase()
    {
        // Shortens the receiver's scaled pauses for the whole class. The timeouts of the QTRY
        // macros stay in real time.
        Clock::SetScale(0.05);
        AppSettings::Config().JOB_TRANSFER_MAXJOBSIZE = 0;
    }

    // Qt calls this before each data row, not just once per test function. Without it a job file,
    // spool or log line from the previous row could satisfy a check in the next one.
    void init()
    {
        QDir(MediaPath()).removeRecursively();
        QDir().mkpath(MediaPath());
        QDir(SpoolFolder()).removeRecursively();
        QDir().mkpath(SpoolFolder());
        log.Clear();
    }

    void wholeJobIsStoredByteForByte_data()
    {
        QTest::addColumn<int>("layers");
        QTest::addColumn<int>("swaths");
        QTest::addColumn<bool>("extras");
        QTest::addColumn<int>("fault");
        // The fault travels through the table as an int, which needs no meta-type registration,
        // and is cast back in the test.
        QTest::newRow("one layer") << 1 << 2 << false << int(JobStream::Fault::None);
        QTest::newRow("three layers, checksum, resync")
            << 3 << 3 << true << int(JobStream::Fault::None);
        QTest::newRow("last block no swath") << 2 << 0 << false << int(JobStream::Fault::None);
        QTest::newRow("short unknown block")
            << 1 << 2 << false << int(JobStream::Fault::ShortUnknown);
        QTest::newRow("oversized checksum")
            << 1 << 2 << false << int(JobStream::Fault::BigChecksum);
    }
    void wholeJobIsStoredByteForByte()
    {
        QFETCH(int, layers);
        QFETCH(int, swaths);
        QFETCH(bool, extras);
        QFETCH(int, fault);
        JobStream::Options options;
        options.layers = layers;
        options.swathsPerLayer = swaths;
        options.swathFires = 3000;
        options.checksum = extras;
        options.resync = extras;
        options.fault = JobStream::Fault(fault);
        const JobStream::Job job = JobStream::Build(options);

        QStringList events;
        // The expected content is job.jobFile and not job.stream, since what is sent and what is
        // stored are built as separate byte arrays.
        receive(job.stream, "saved:testjob.tovarn", &events);

        QCOMPARE(events.first(), QString("start:testjob.tovarn"));
        QFile stored(JobPath("testjob"));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), job.jobFile);
        // The job is shown once its head blocks are in the job file.
        QVERIFY(events.contains("preview"));
        // indexOf finds the first preview event, so it is enough that one of them came before the
        // job was saved.
        QVERIFY(events.indexOf("preview") < events.indexOf("saved:testjob.tovarn"));
        QCOMPARE(Spools(), QStringList());
    }

    void queriesAreAnsweredOnTheDevice()
    {
        JobStream::Options options;
        options.queries = QStringList{"get status", "quazel search"};
        const JobStream::Job job = JobStream::Build(options);
        QStringList events;
        QStringList replies;
        // Two replies are awaited because the stream holds two queries. Their order must match as
        // well, since the whole lists are compared.
        receive(job.stream, "saved:testjob.tovarn", &events, &replies, 2);
        QCOMPARE(replies,
                 (QStringList{"re:get status" + AllLatin1(), "re:quazel search" + AllLatin1()}));
    }

    // Each row gives the bytes to send, the exact job steps expected and a piece of the log line
    // that tells why the job failed. The last step is also the event the test waits for, so it has
    // to be the final one the stream causes.
    void failedJobsAreCancelledAndLeaveNoSpools_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("logLine");
        const auto build = [](JobStream::Fault fault, const QString& name = "testjob") {
            JobStream::Options options;
            options.name = name;
            options.swathsPerLayer = 3;
            options.fault = fault;
            return JobStream::Build(options).stream;
        };
        const QStringList cancelled{"start:testjob.tovarn", "canceled:testjob.tovarn"};
        QTest::newRow("checksum mismatch")
            << build(JobStream::Fault::BadChecksum) << cancelled << "checksum failed";
        QTest::newRow("broken stream")
            << build(JobStream::Fault::UnknownCommand) << cancelled << "cmd unknown";
        QTest::newRow("host stops inside a swath")
            << build(JobStream::Fault::Truncated) << cancelled << "Transfer timeout for job";
        // Two streams are sent back to back on one connection. The start of the second job has to
        // cancel "first", and the second job must still be saved.
        QTest::newRow("next job before job done")
            << build(JobStream::Fault::NoJobDone, "first") + build(JobStream::Fault::None)
            << QStringList{"start:first.tovarn", "canceled:first.tovarn", "start:testjob.tovarn",
                           "saved:testjob.tovarn"}
            << "previous job aborted";
        // This stream is put together by hand: a job name followed directly by print settings,
        // with no user settings block in between.
        const QByteArray name = JobStream::Block(JobStream::JobName, "testjob");
        QTest::newRow("print settings before user settings")
            << name + JobStream::Block(JobStream::PrintSettings, "<PrintSettings/>") << cancelled
            << "failed to write last block data";
    }
    void failedJobsAreCancelledAndLeaveNoSpools()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QStringList, steps);
        QFETCH(QString, logLine);
        QStringList events;
        receive(stream, steps.last(), &events);
        // The filter leaves out previews and info texts but keeps the order, so a repeated or
        // misplaced start, save or cancel fails the comparison.
        QCOMPARE(QStringList(events).filter(QRegularExpression("^(start|saved|canceled)")), steps);
        QVERIFY2(log.HasLineContaining(logLine), qPrintable(log.Lines().join('\n')));
        QTRY_COMPARE(Spools(), QStringList());
        // "canceled:" has 9 characters, so mid(9) turns "canceled:first.tovarn" into
        // "first.tovarn". Saved jobs are not looked at here.
        for (const QString& step : steps.filter("canceled:"))
            QVERIFY2(!QFile::exists(MediaPath() + "/" + step.mid(9)), qPrintable(step));
    }

    // A failed spool or job-file write never ends as a saved job.
    void storageFailuresCancelTheJob_data()
    {
        QTest::addColumn<QString>("blocked");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("spool folder") << SpoolFolder() << "failed to open " + SpoolFolder() + "/~0";
        QTest::newRow("media folder") << MediaPath() << "failed to open file to save job";
    }
    // A plain file takes the place of the folder, so opening anything beneath it fails. Unlike
    // removed permissions, this also works when the tests run as root.
    void storageFailuresCancelTheJob()
    {
        QFETCH(QString, blocked);
        QFETCH(QString, logLine);
        QDir(blocked).removeRecursively();
        // WriteRootFile takes a path relative to the test root, so the root is cut off the front:
        // with a root of "/tmp/r", "/tmp/r/media/internal" becomes "/media/internal".
        TestSupport::WriteRootFile(blocked.mid(TestSupport::Root().size()), "not a folder");
        QStringList events;
        receive(JobStream::Build({}).stream, "canceled:testjob.tovarn", &events);
        QVERIFY(!events.contains("saved:testjob.tovarn"));
        QVERIFY2(log.HasLineContaining(logLine), qPrintable(log.Lines().join('\n')));
        // The file has to go, because the mkpath() in init() cannot create a folder where a file
        // of that name stands.
        QFile::remove(blocked);
    }

    // A job is reported saved only once its bytes and its name are on the storage.
    void savedJobIsSynced_data() { SyncFaults::AddRows(); }
    void savedJobIsSynced()
    {
        SyncFaults faults;
        const bool fails = faults.FetchRow();
        // The command fake is shared by the whole class and may hold calls from earlier rows, so
        // only the difference counts.
        const int commandsBefore = commands.Calls().size();
        QStringList events;
        receive(JobStream::Build({}).stream,
                fails ? "canceled:testjob.tovarn" : "saved:testjob.tovarn", &events);
        // Checked in both directions: a failing row must not report the job as saved, and a
        // working row must.
        QCOMPARE(events.contains("saved:testjob.tovarn"), !fails);
        // A failing row may stop at the opening or at the flush, so either message is accepted. A
        // working row must show the exact order folder, file, folder; the last folder sync is what
        // makes the file's name durable.
        if (fails)
            QVERIFY2(log.HasLineContaining("failed to flush job file") ||
                         log.HasLineContaining("failed to open file to save job"),
                     qPrintable(log.Lines().join('\n')));
        else
            QCOMPARE(faults.syncs(), (QStringList{"folder " + MediaPath(), "marked file",
                                                  "folder " + MediaPath()}));
        QCOMPARE(commands.Calls().size(), commandsBefore); // no unchecked "/bin/sync"
    }

    // A job that does not fit says the storage is full and leaves nothing behind.
    void fullStorageIsReported_data() { SyncFaults::AddRoomRows(); }
    void fullStorageIsReported()
    {
        SyncFaults faults;
        JobStream::Options options;
        options.swathsPerLayer = 4;
        const JobStream::Job job = JobStream::Build(options);
        // The room is set from the size of the stored file, not of the stream.
        faults.FetchRoom(job.jobFile.size());
        QStringList events;
        receive(job.stream, "canceled:testjob.tovarn", &events);
        QCOMPARE(SyncFaults::Outcome(events),
                 SyncFaults::FullStorageOutcome(":", "testjob.tovarn", JobPath("testjob")));
        QVERIFY(!QFile::exists(JobPath("testjob")));
    }

    // Job data with no job open goes nowhere; the job after a pause is received.
    void dataWithoutJobIsRefused()
    {
        GadgetStandIn gadget;
        const int host = gadget.connectHost();
        Recorder recorder;
        const JobStream::Job job = JobStream::Build({});
        {
            USBDeviceThread receiver(&recorder, EchoQuery);
            receiver.Start();
            QStringList replies;
            UsbHost::Exchange exchange;
            exchange.idleMs = 0;
            UsbHost::Play(host, JobStream::Block(JobStream::UserSettings, "<UserSettings/>"),
                          exchange, &replies);
            // The job is sent only after the receiver has logged its re-sync. Sent earlier, its
            // first bytes could be taken for more of the refused data.
            QTRY_VERIFY(log.HasLineContaining("re-sync"));
            QCOMPARE(Spools(), QStringList());
            UsbHost::Play(host, job.stream, exchange, &replies);
            QTRY_VERIFY(recorder.events.contains("saved:testjob.tovarn"));
        }
        close(host);
        QVERIFY(log.HasLineContaining("usb data block without a job"));
        QCOMPARE(recorder.jobSteps(),
                 (QStringList{"start:testjob.tovarn", "saved:testjob.tovarn"}));
        // The folder must hold this one file and no other, so the refused block has left nothing
        // under another name.
        QCOMPARE(QDir(MediaPath()).entryList(QDir::Files), QStringList{"testjob.tovarn"});
    }

    // Open failures give one box per series, and the series lasts until the device is back:
    // an open that hangs up at once, before any data, continues it. A hang-up reopens
    // quietly, without spinning.
    void failuresAreReportedOncePerSeries()
    {
        const QStringList oneBox{"info:Error 2 opening /dev/g_printer0\n"};
        GadgetStandIn gadget;
        Recorder recorder;
        // Declared last and therefore destroyed first, while the gadget and the recorder still
        // exist.
        USBDeviceThread receiver(&recorder, EchoQuery);
        receiver.Start();
        // Nothing is queued yet, so these are five failures in a row, and together they may give
        // only one box.
        QTRY_VERIFY(gadget.openCount() >= 5);
        QTRY_COMPARE(recorder.events, oneBox);

        close(gadget.connectHost()); // opened, and gone before a byte came
        QTRY_VERIFY(gadget.allTaken());
        // Counting starts after the dead connection was taken. Three more opens show that the
        // receiver went on trying, and the unchanged events show that the series was not started
        // anew.
        const int opensAfterHangUp = gadget.openCount();
        QTRY_VERIFY(gadget.openCount() >= opensAfterHangUp + 3);
        QCOMPARE(recorder.events, oneBox);

        const int host = gadget.connectHost();
        // One byte is enough to end the series. It stays readable after the host closes, so it
        // still arrives before the end of file even if the receiver has not read it yet.
        QCOMPARE(write(host, "x", 1), 1); // the device is back: data came
        QTRY_VERIFY(gadget.allTaken());
        close(host); // the host goes away: end of file on the device
        QTRY_VERIFY(log.HasLineContaining("USBDeviceThread: stopped"));
        const int opensAfterData = gadget.openCount();
        QTest::qWait(200); // four reopen pauses
        // Four pauses in 200 ms are 50 ms each. Twelve opens leave room for three per pause, while
        // a loop that reopens without waiting would soon exceed that.
        QVERIFY(gadget.openCount() - opensAfterData <= 12);
        QTRY_COMPARE(recorder.events.count(), 2); // a new series
        receiver.StopListening();
    }

    // The stand-in under the platform root: a raw pseudo-terminal carries every byte value.
    void jobThroughTheStandIn()
    {
        const std::string link = SysRoot::Path(std::string(PrinterGadget::DEVICE_PATH));
        QDir().mkpath(QFileInfo(QString::fromStdString(link)).path());
        int slave = -1;
        // The test keeps the slave end open until the receiver is gone. If the last slave
        // descriptor were closed earlier, the master would see a hang-up.
        const int master = PrinterGadget::CreateStandIn(link, &slave);
        QVERIFY(master >= 0);
        JobStream::Options options;
        options.queries = QStringList{"get status"};
        options.swathFires = 3000;
        const JobStream::Job job = JobStream::Build(options);
        Recorder recorder;
        QStringList replies;
        {
            USBDeviceThread receiver(&recorder, EchoQuery);
            receiver.Start();
            UsbHost::Exchange exchange;
            // The stream holds one query, so the host side waits for one reply.
            exchange.stopAfterReplies = 1;
            exchange.idleMs = 5000;
            QVERIFY(UsbHost::Play(master, job.stream, exchange, &replies));
            QTRY_VERIFY(recorder.events.contains("saved:testjob.tovarn"));
        }
        close(slave);
        close(master);
        unlink(link.c_str());
        QCOMPARE(replies, QStringList{"re:get status" + AllLatin1()});
        QCOMPARE(TestSupport::ReadRootFile("/media/internal/testjob.tovarn"), job.jobFile);
    }
};

// Sets up an application object with an event loop but no display, which is enough for delivering
// events to the recorder.
QTEST_GUILESS_MAIN(TestUsbDeviceThread)
#include "tst_usbdevicethread.moc"
