#include "core/appsettings.h"
#include "core/msgevent.h"
#include "fakecommandrunner.h"
#include "jobs/ipdevicethread.h"
#include "jobs/jobs.h"
#include "jobs/usbdevicethread.h"
#include "jobstream.h"
#include "platform/sysroot.h"
#include "testsupport.h"

#include <QScopeGuard>
#include <QTcpSocket>
#include <QtTest>
#include <atomic>
#include <memory>

// A reception killed part way leaves the job folder as it was at that moment. A job store
// started over that folder lists no half-received job and keeps every job reported saved.

namespace {

enum class Receiver
{
    Tcp,
    Usb,
};

enum class Cut
{
    AfterName,    // the job file is named, nothing written yet
    AfterPreview, // the head blocks and the first swath are stored
    MidSwath,     // part of a swath is sent
    AfterSaved,   // the job is reported saved
};

using Folder = QMap<QString, QByteArray>;

QString Media()
{
    return SysRoot::Path("/media/internal");
}

Folder Snapshot()
{
    Folder folder;
    const QDir media(Media());
    for (const QString& name : media.entryList(QDir::Files | QDir::Hidden)) {
        QFile file(media.filePath(name));
        folder[name] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    return folder;
}

void Restore(const Folder& folder)
{
    QDir(Media()).removeRecursively();
    QDir().mkpath(Media());
    for (auto file = folder.begin(); file != folder.end(); ++file)
        TestSupport::WriteRootFile("/media/internal/" + file.key(), file.value());
}

// The stream up to the cut: the name; the head blocks and the first swath (all a USB
// job's preview needs); those and half of the second swath; or all of it.
QByteArray SentBefore(const JobStream::Job& job, Cut cut)
{
    if (cut == Cut::AfterSaved)
        return job.stream;
    QByteArray sent;
    int swaths = 0;
    for (const QByteArray& block : job.blocks) {
        const quint8 command = quint8(block[0]);
        if (command == JobStream::UserSettings && cut == Cut::AfterName)
            break;
        if (command == JobStream::SwathData && ++swaths == 2)
            return cut == Cut::MidSwath ? sent + block.left(block.size() / 2) : sent;
        sent += block;
    }
    return sent;
}

// The bytes of the job file among the first `sent` bytes of the stream.
qint64 JobBytesIn(const JobStream::Job& job, int sent)
{
    qint64 bytes = 0;
    for (const QByteArray& block : job.blocks) {
        const quint8 command = quint8(block[0]);
        if (command >= JobStream::UserSettings && command <= JobStream::SwathData)
            bytes += qMin(sent, block.size());
        sent -= qMin(sent, block.size());
    }
    return bytes;
}

class TcpEvents : public QObject
{
public:
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::Type(EVENT_PRINTER_JOB))
            return QObject::event(e);
        requests << static_cast<PrinterJobEvent*>(e)->value->get_request();
        EventSender::DeletePayload(e);
        return true;
    }
    QList<int> requests;
};

} // namespace

Q_DECLARE_METATYPE(Receiver)
Q_DECLARE_METATYPE(Cut)

class TestCutReception : public QObject
{
    Q_OBJECT

private:
    FakeCommandRunner commands;

    // The file a reception of "testjob" writes: beside a stored job of that name, under a
    // name of its own.
    static QString ReceivedName(bool stored)
    {
        return stored ? QStringLiteral("testjob.tovarn.temp") : QStringLiteral("testjob.tovarn");
    }

    // Sends over TCP what comes before the cut and returns the folder once it is stored.
    static void CutTcp(const JobStream::Job& job, Cut cut, bool stored, Folder* atCut)
    {
        TcpEvents events;
        IPDeviceThread receiver(&events, 0);
        receiver.moveToThread(&receiver);
        receiver.Start();
        const auto stop = qScopeGuard([&] {
            receiver.Stop();
            receiver.wait();
            QCoreApplication::sendPostedEvents(&events); // frees their payloads
        });
        QTRY_VERIFY_WITH_TIMEOUT(receiver.TcpPort() != 0, 10000);
        QTcpSocket host;
        host.connectToHost(QHostAddress::LocalHost, receiver.TcpPort());
        host.waitForConnected(10000);
        const QByteArray sent = SentBefore(job, cut);
        host.write(sent);
        if (cut == Cut::AfterSaved) {
            QTRY_VERIFY_WITH_TIMEOUT(events.requests.contains(JOB_REQ_SAVED), 10000);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(Media() + "/" + ReceivedName(stored)).size(),
                                      JobBytesIn(job, sent.size()), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(events.requests.contains(JOB_REQ_START), 10000);
        }
        *atCut = Snapshot();
    }

    // Feeds the USB parser what comes before the cut and returns the folder once the
    // writer has stored what it is given.
    static void CutUsb(const JobStream::Job& job, Cut cut, Folder* atCut)
    {
        auto processor = std::make_unique<USBDataProcessor>();
        std::atomic<bool> preview{false}, saved{false};
        QObject::connect(processor.get(), &USBDataProcessor::previewLayerComplete,
                         [&] { preview = true; });
        QObject::connect(processor.get(), &USBDataProcessor::signalEvent,
                         [&](int event, QString) { saved = saved || event == JOB_EVENT_COMPLETE; });
        QByteArray sent = SentBefore(job, cut);
        processor->work(reinterpret_cast<unsigned char*>(sent.data()), sent.size());
        if (cut == Cut::AfterSaved)
            QTRY_VERIFY_WITH_TIMEOUT(saved, 10000);
        else if (cut != Cut::AfterName)
            QTRY_VERIFY_WITH_TIMEOUT(preview, 10000);
        *atCut = Snapshot();
    }

private slots:
    void initTestCase()
    {
        AppSettings::Config().JOB_TRANSFER_MAXJOBSIZE = 0;
        QDir().mkpath(SysRoot::Path("/var/cache"));
    }

    void init()
    {
        QDir(Media()).removeRecursively();
        QDir().mkpath(Media());
    }

    void restartListsOnlySavedJobs_data()
    {
        QTest::addColumn<Receiver>("receiver");
        QTest::addColumn<Cut>("cut");
        QTest::addColumn<bool>("stored"); // a job of the same name is stored before
        const QList<QPair<const char*, Cut>> cuts{{"after name", Cut::AfterName},
                                                  {"after preview", Cut::AfterPreview},
                                                  {"mid swath", Cut::MidSwath},
                                                  {"after saved", Cut::AfterSaved}};
        for (const auto& cut : cuts) {
            for (bool stored : {false, true}) {
                const char* name = stored ? ", same name stored" : "";
                QTest::addRow("tcp, %s%s", cut.first, name)
                    << Receiver::Tcp << cut.second << stored;
                QTest::addRow("usb, %s%s", cut.first, name)
                    << Receiver::Usb << cut.second << stored;
            }
        }
    }
    void restartListsOnlySavedJobs()
    {
        QFETCH(Receiver, receiver);
        QFETCH(Cut, cut);
        QFETCH(bool, stored);
        const QByteArray storedJob = "stored before";
        if (stored)
            TestSupport::WriteRootFile("/media/internal/testjob.tovarn", storedJob);
        JobStream::Options options;
        options.swathsPerLayer = 3;
        options.checksum = true;
        const JobStream::Job job = JobStream::Build(options);
        Folder atCut;
        if (receiver == Receiver::Tcp)
            CutTcp(job, cut, stored, &atCut);
        else
            CutUsb(job, cut, &atCut);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(atCut.contains(ReceivedName(stored)));

        Restore(atCut);
        QWidget central;
        Jobs store(&central, false);
        const QString received = stored ? "testjob (2).tovarn" : "testjob.tovarn";
        Folder kept;
        if (stored)
            kept["testjob.tovarn"] = storedJob;
        if (cut == Cut::AfterSaved)
            kept[received] = job.jobFile;
        QStringList listed;
        for (const QString& path : Jobs::JobList(Jobs::JobFolder()))
            listed << QFileInfo(path).fileName();
        listed.sort();
        QCOMPARE(listed, QStringList(kept.keys()));
        // Nothing of a cut reception is left behind.
        QCOMPARE(Snapshot(), kept);
    }
};

QTEST_MAIN(TestCutReception)
#include "tst_cutreception.moc"
