/*
 * Tests how a job file gets its name, how a discarded one leaves the storage, and how job events
 * are built. The file tests work on real files in the job folder, which init empties before each
 * test, so names taken by one test do not count in the next. FakeCommandRunner counts the commands
 * run, and SyncFaults steps in at the folder sync to record or fail it. The event tests need no
 * files.
 */
#include "core/msgevent.h"
#include "fakecommandrunner.h"
#include "jobs/jobevents.h"
#include "jobs/jobfiles.h"
#include "platform/sysroot.h"
#include "syncfaults.h"
#include "testsupport.h"

#include <QtTest>
#include <unistd.h>

class TestJobFiles : public QObject
{
    Q_OBJECT

    QString folder;

    // A failed QVERIFY here returns from touch alone; the calling test runs on, already marked as
    // failed. The default single byte matters to freeName, which tells by size whether a file was
    // emptied for the new job.
    void touch(const QString& path, const QByteArray& bytes = "x")
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private slots:
    void init()
    {
        folder = SysRoot::Path("/media/internal");
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
    }

    void freeName_data()
    {
        QTest::addColumn<int>("taken"); // the name and this many - 1 ".temp" forms exist
        QTest::addColumn<int>("suffixes");
        QTest::addColumn<bool>("synced");
        QTest::newRow("free") << 0 << 0 << false;
        QTest::newRow("taken once") << 1 << 1 << false;
        QTest::newRow("ten forms taken") << 10 << 10 << false;
        QTest::newRow("eleven forms taken") << 11 << 11 << true;
        // Forms with 0 to 11 suffixes exist here, so the choice stops at eleven suffixes and takes
        // that name although it is in use; the size check then shows that its old byte is gone.
        // With eleven forms taken the same name is chosen, but it is still free.
        QTest::newRow("all twelve taken") << 12 << 11 << true;
    }
    void freeName()
    {
        QFETCH(int, taken);
        QFETCH(int, suffixes);
        QFETCH(bool, synced);
        FakeCommandRunner runner;
        const QString path = folder + "/shirt.tovarn";
        for (int i = 0; i < taken; ++i)
            touch(path + QString(".temp").repeated(i));
        const QString chosen = JobFiles::FreeJobFileName(path);
        QCOMPARE(chosen, path + QString(".temp").repeated(suffixes));
        QCOMPARE(QFileInfo(chosen).size(), 0); // made empty for the new job alone
        // A command is expected just for the two rows that end at eleven suffixes; the shorter
        // choices must run none.
        QCOMPARE(runner.Calls().size(), synced ? 1 : 0);
    }

    // Two receptions of one name, side by side: the first one's choice is taken.
    // A cut reception's file is gone from the storage before its mark: a power cut at any
    // moment leaves no unmarked part that the next start would list as a job.
    void discardedJobKeepsItsMarkUntilGone_data()
    {
        QTest::addColumn<bool>("failFolder");
        QTest::newRow("synced") << false;
        QTest::newRow("folder sync fails") << true;
    }
    void discardedJobKeepsItsMarkUntilGone()
    {
        QFETCH(bool, failFolder);
        SyncFaults faults;
        const QString path = folder + "/cut.tovarn";
        const int handle = JobFiles::OpenJobFile(path);
        QVERIFY(handle >= 0);
        QCOMPARE(::write(handle, "part", 4), ssize_t(4));
        ::close(handle);
        const auto state = [&] {
            return QString(QFile::exists(path) ? "job there" : "job gone") +
                   (JobFiles::IsMarked(path) ? ", marked" : ", unmarked");
        };
        QStringList synced;
        // Records the state at the very moment of the folder sync. The list must end up with one
        // entry, so the sync runs once, after the file is gone and before the mark is. When that
        // sync fails, the mark has to stay.
        faults.atFolderSync = [&] { synced << state(); };
        faults.failFolder = failFolder;
        JobFiles::DiscardJobFile(path);
        QCOMPARE(synced, QStringList{"job gone, marked"});
        QCOMPARE(state(), QString(failFolder ? "job gone, marked" : "job gone, unmarked"));
    }

    void chosenNameIsTaken()
    {
        const QString path = folder + "/shirt.tovarn";
        QCOMPARE(JobFiles::FreeJobFileName(path), path);
        // Nothing is written between these calls: the empty file left by one call is what makes
        // the next add another suffix.
        QCOMPARE(JobFiles::FreeJobFileName(path), path + ".temp");
        QCOMPARE(JobFiles::FreeJobFileName(path), path + ".temp.temp");
    }

    // Only the job extension goes: the dots of a name are part of it.
    void jobName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("dots inside") << "/media/internal/Team shirt v2.5 front.tovarn"
                                     << "Team shirt v2.5 front";
        QTest::newRow("versions") << "/media/usbfront/logo.v2.TOVARN"
                                  << "logo.v2";
        QTest::newRow("no extension") << "/media/internal/logo.v1"
                                      << "logo.v1";
        // Cutting the extension here would leave an empty name, so the name stays whole.
        QTest::newRow("extension alone") << "/media/internal/.tovarn"
                                         << ".tovarn";
    }
    void jobName()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(JobFiles::JobName(path), name);
    }

    void jobEvents_data()
    {
        QTest::addColumn<int>("event");
        QTest::addColumn<int>("request");
        QTest::newRow("start") << int(JOB_EVENT_START) << int(JOB_REQ_START);
        QTest::newRow("complete") << int(JOB_EVENT_COMPLETE) << int(JOB_REQ_SAVED);
        QTest::newRow("cancel") << int(JOB_EVENT_CANCEL) << int(JOB_REQ_CANCELED);
        QTest::newRow("remove") << int(JOB_EVENT_REMOVE) << int(JOB_REQ_REMOVE);
        QTest::newRow("removed") << int(JOB_EVENT_REMOVED) << int(JOB_REQ_REMOVED);
    }
    void jobEvents()
    {
        QFETCH(int, event);
        QFETCH(int, request);
        QScopedPointer<QEvent> made(NewJobEvent(event, "/media/internal/a.tovarn"));
        QCOMPARE(int(made->type()), int(EVENT_PRINTER_JOB));
        PrinterJobEventInfo* info = static_cast<PrinterJobEvent*>(made.data())->value;
        QCOMPARE(info->job_req, request);
        QCOMPARE(info->job_path, QString("/media/internal/a.tovarn"));
        QCOMPARE(info->param1, 0);
        QCOMPARE(info->param2, 0);
        // The scoped pointer deletes the event itself, while its payload is freed here, so info
        // must not be used after this.
        EventSender::DeletePayload(made.data());
    }

    void infoAndUnknownEvents()
    {
        QScopedPointer<QEvent> info(NewJobEvent(JOB_EVENT_INFO, "Error 2 opening x\n"));
        QCOMPARE(int(info->type()), int(EVENT_INFO));
        QCOMPARE(static_cast<InfoEvent*>(info.data())->value, QString("Error 2 opening x\n"));
        // Numbers that stand for no job event give a null pointer, which a caller has to expect.
        QVERIFY(!NewJobEvent(6, "x"));
        QVERIFY(!NewJobEvent(-1, "x"));
    }
};

QTEST_GUILESS_MAIN(TestJobFiles)
#include "tst_jobfiles.moc"
