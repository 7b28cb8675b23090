/*
 * Plugs simulated sticks into the printer's two USB sockets and checks what the controller
 * reports, counts, unmounts and offers as media. Plugging and pulling act on the simulated side;
 * the controller's answer arrives later in central->usbReports and UsbCount(), so the tests wait
 * for it with the QTRY macros before comparing exact lists. One controller, built in initTestCase,
 * serves the whole run: init clears the recorded reports and commands, and cleanup pulls what is
 * still plugged and waits until nothing is counted. The sync and disk-check programs are stubbed,
 * and Commands() tells which programs were run with which arguments. The disk-check test needs the
 * internal storage's link still to name no device when it begins.
 */
#include "controller/work.h"
#include "core/appsettings.h"
#include "jobs/jobs.h"
#include "modalanswer.h"
#include "platform/sysroot.h"
#include "sim/simprinter.h"
#include "sim/simsticks.h"
#include "simworkrig.h"
#include "syslogcapture.h"
#include "testsupport.h"
#include "widgets/messagebox.h"
#include "widgets/selectmediadialog.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QtTest>
#include <memory>
#include <unistd.h>

using TestSupport::AnswerNext;
using TestSupport::Commands;
using TestSupport::ReadRootFile;

namespace {

// At start-up the internal storage's link leads to a mount point whose name is no kernel
// name, so no check can run until a test points it at the card's partition.
const char* const NO_DEVICE_MOUNT_POINT = "Card_Reader";
const char* const CARD_PARTITION = "mmcblk0p1";

using UsbReport = QPair<int, int>; // device, event

// Returns the lamp file's raw bytes. initTestCase writes "0" there before the controller starts,
// so a later "1" comes from the controller.
QByteArray StorageLamp()
{
    return ReadRootFile("/sys/class/leds/miscled3/brightness");
}

// Points a "/media" link at `target` (a name in "/media"), replacing it.
void Relink(const char* link, const char* target)
{
    const QByteArray path = QFile::encodeName(SysRoot::Path(QString("/media/") + link));
    // symlink() fails when the path exists, so the old link goes first. The result is not looked
    // at: a link that was absent is fine, and one that could not be removed makes symlink() fail
    // below.
    unlink(path.constData());
    QDir().mkpath(SysRoot::Path(QString("/media/") + target));
    // The target is a bare name, so the link resolves beside itself in "/media" and stays inside
    // the test's file root.
    if (symlink(target, path.constData()) != 0)
        qFatal("cannot link %s", path.constData());
}

} // namespace

Q_DECLARE_METATYPE(UsbReport)

// The controller following sticks plugged into and pulled from the simulated printer,
// unmounting them, asking for media and checking the internal storage.
class TestWorkMedia : public QObject, public SimWorkRig
{
    Q_OBJECT

    SimSticks sticks;
    // What each stick holds, indexed by socket number. The folders lie outside "/media", so a job
    // file can still be looked for after its stick is pulled.
    QString folders[SimSticks::SOCKETS];

    // A failed check in here returns from this helper only: the test is marked as failed but goes
    // on with its next line.
    void Plug(SimSticks::Socket socket)
    {
        QVERIFY2(sticks.Plug(socket, folders[socket]).startsWith("ok: sd"),
                 "the stick was not mounted and reported");
    }

    // Gives a braced list its type and wraps it in parentheses. The preprocessor splits macro
    // arguments at commas inside bare braces, so such a list could not stand in QTRY_COMPARE by
    // itself.
    static QList<UsbReport> Reports(std::initializer_list<UsbReport> reports) { return reports; }

private slots:
    void initTestCase()
    {
        // The scripts, folders, link and lamp files are all laid out before Start, so that the
        // controller meets them from its first look.
        TestSupport::InstallShippedScript("mount-stub", SimSticks::MOUNT_SCRIPT);
        TestSupport::StubCommands({"/bin/sync", "/sbin/fsck.vfat"});
        for (int socket = 0; socket < SimSticks::SOCKETS; ++socket) {
            folders[socket] = SysRoot::Path(QString("/stick%1").arg(socket));
            TestSupport::WriteRootFile(QString("/stick%1/job.tovarn").arg(socket), "job");
        }
        Relink("internal", NO_DEVICE_MOUNT_POINT);
        for (int lamp = 1; lamp <= 3; ++lamp)
            TestSupport::WriteRootFile(QString("/sys/class/leds/miscled%1/brightness").arg(lamp),
                                       "0");
        for (AUTO_CIRCULATION_t& circulation : AppSettings::Config().AUTO_CIRCULATION)
            circulation.period = 0;
        QVERIFY(Start(0.01, Events::Routed));
    }

    void cleanupTestCase() { Stop(); }

    void init()
    {
        central->usbReports.clear();
        TestSupport::ClearCommands();
    }

    void cleanup()
    {
        for (SimSticks::Socket socket : {SimSticks::FRONT, SimSticks::BACK}) {
            // An empty kernel name means that nothing is plugged there, so a stick the test pulled
            // itself is not pulled twice.
            if (!sticks.KernelName(socket).isEmpty())
                sticks.Pull(socket);
        }
        // Without this wait a late removal could fall into the next test, whose report list is
        // compared exactly.
        QTRY_COMPARE(work->UsbCount(), 0);
        Jobs::GetJobInfo().ClearInfo();
        // shownJobOfAPulledStick sets the printing state by hand with no print behind it, so
        // nothing else would set it back.
        work->SetPrinterState(PRINTER_IDLE);
    }

    // A removed stick's link is gone before the kernel's report: it is matched by the
    // kernel name it came with. The disks' own reports match nothing.
    void sticksAreFollowedInBothSockets()
    {
        Plug(SimSticks::FRONT);
        QTRY_COMPARE(central->usbReports, Reports({{USB_DEVICE_FRONT, USB_EVENT_ADDED}}));
        QCOMPARE(work->UsbCount(), 1);
        QCOMPARE(StorageLamp(), QByteArray("1"));
        Plug(SimSticks::BACK);
        QTRY_COMPARE(central->usbReports.size(), 2);
        QCOMPARE(central->usbReports[1], UsbReport(USB_DEVICE_BACK, USB_EVENT_ADDED));
        QCOMPARE(work->UsbCount(), 2);
        // StickDevice gives the bare kernel name, without the "/dev/" that UpdateDevices takes.
        QCOMPARE(work->StickDevice(USB_DEVICE_BACK), sticks.KernelName(SimSticks::BACK));

        sticks.Pull(SimSticks::FRONT);
        QTRY_COMPARE(central->usbReports.size(), 3);
        QCOMPARE(central->usbReports[2], UsbReport(USB_DEVICE_FRONT, USB_EVENT_REMOVED));
        QCOMPARE(work->UsbCount(), 1);
        // The lamp shows whether any stick is present: it stays at "1" when the count falls from 2
        // to 1 and goes to "0" with the last stick.
        QCOMPARE(StorageLamp(), QByteArray("1"));
        sticks.Pull(SimSticks::BACK);
        QTRY_COMPARE(central->usbReports.size(), 4);
        QCOMPARE(central->usbReports[3], UsbReport(USB_DEVICE_BACK, USB_EVENT_REMOVED));
        QCOMPARE(work->UsbCount(), 0);
        QCOMPARE(StorageLamp(), QByteArray("0"));
    }

    // Repeated or unknown reports never take the count outside the sticks present.
    void countFollowsTheSticksPresent()
    {
        Plug(SimSticks::FRONT);
        QTRY_COMPARE(work->UsbCount(), 1);
        const QString front = "/dev/" + sticks.KernelName(SimSticks::FRONT);
        // The repeated arrival is reported again but leaves the count at 1. The unknown sdz1
        // neither counts nor reports, and of the two removals only the first does anything. With
        // the report from Plug that makes two arrivals and one removal.
        work->UpdateDevices(front, true);
        work->UpdateDevices("/dev/sdz1", true);
        work->UpdateDevices("/dev/sdz1", false);
        QCOMPARE(work->UsbCount(), 1);
        work->UpdateDevices(front, false);
        work->UpdateDevices(front, false);
        QCOMPARE(work->UsbCount(), 0);
        QTRY_COMPARE(central->usbReports, Reports({{USB_DEVICE_FRONT, USB_EVENT_ADDED},
                                                   {USB_DEVICE_FRONT, USB_EVENT_ADDED},
                                                   {USB_DEVICE_FRONT, USB_EVENT_REMOVED}}));
    }

    void shownJobOfAPulledStick_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("idle") << int(PRINTER_IDLE) << true;
        // A print under way keeps its job path although the stick is gone; an idle printer drops
        // it.
        QTest::newRow("printing") << int(PRINTER_PRINTING) << false;
    }
    void shownJobOfAPulledStick()
    {
        QFETCH(int, state);
        QFETCH(bool, cleared);
        Plug(SimSticks::BACK);
        QTRY_COMPARE(work->UsbCount(), 1);
        // This path leads through the stick's link, while the file itself lies in folders[BACK].
        // That lets the end of the test tell a cleared path from a deleted file.
        const QString job = SysRoot::Path("/media/usbback/job.tovarn");
        Jobs::GetJobInfo().SetJobPath(job);
        work->SetPrinterState(PRINTER_STATE(state));
        sticks.Pull(SimSticks::BACK);
        QTRY_COMPARE(work->UsbCount(), 0);
        // The report is posted after the count drops: it arrives here, not in the next test.
        QTRY_VERIFY(central->usbReports.contains(UsbReport(USB_DEVICE_BACK, USB_EVENT_REMOVED)));
        QCOMPARE(Jobs::GetJobInfo().GetJobPath().isEmpty(), cleared);
        QVERIFY2(QFile::exists(folders[SimSticks::BACK] + "/job.tovarn"),
                 "a job file on a stick stays");
    }

    // The eject unmounts through the mount script; the stick is no longer counted, and
    // pulling it later reports nothing more (a stick plugged after it is reported next).
    void ejectUnmountsThroughTheMountScript()
    {
        Plug(SimSticks::BACK);
        QTRY_COMPARE(work->UsbCount(), 1);
        const QString device = "/dev/" + sticks.KernelName(SimSticks::BACK);
        // The answer is set up before the request is posted, because the box is modal and holds up
        // the code that opened it until it is answered.
        AnswerNext<MessageBox>([](MessageBox* box) { box->accept(); });
        QCoreApplication::postEvent(central.get(), new PrinterControlEvent(new ControlEventInfo(
                                                       CTRL_EJECT_USB, USB_DEVICE_BACK, -1, -1)));
        QTRY_COMPARE(work->UsbCount(), 0);
        QVERIFY(Commands().contains("/bin/sync\n"));
        QVERIFY2(Commands().contains("mount.sh ACTION=remove DEVNAME=" + device.toLatin1()),
                 Commands().constData());
        QVERIFY(!QFileInfo::exists(SysRoot::Path("/media/usbback")));
        QCOMPARE(StorageLamp(), QByteArray("0"));
        sticks.Pull(SimSticks::BACK);
        Plug(SimSticks::FRONT);
        QTRY_COMPARE(central->usbReports.size(), 2);
        // A removal reported for the ejected stick would stand between these two arrivals and
        // break the comparison, so no waiting for an event that must not come is needed.
        QCOMPARE(central->usbReports, Reports({{USB_DEVICE_BACK, USB_EVENT_ADDED},
                                               {USB_DEVICE_FRONT, USB_EVENT_ADDED}}));
    }

    // Only names of the kernel's kind reach the mount script and the disk check.
    void devicePathOfALink_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("device");
        QTest::newRow("stick partition") << "sdb1"
                                         << "/dev/sdb1";
        QTest::newRow("card partition") << "mmcblk0p1"
                                        << "/dev/mmcblk0p1";
        QTest::newRow("upper case") << "SDB1" << QString();
        QTest::newRow("option") << "-rf" << QString();
        QTest::newRow("blank") << "sd b" << QString();
        QTest::newRow("shell") << "sdb$(reboot)" << QString();
        // An empty target makes a link to "gone", a name that is not created, so this row covers a
        // link leading nowhere.
        QTest::newRow("missing target") << "" << QString();
    }
    void devicePathOfALink()
    {
        QFETCH(QString, target);
        QFETCH(QString, device);
        const QByteArray link = QFile::encodeName(SysRoot::Path("/media/usbfront7"));
        // The target folder exists even for the names that must be refused, so a refusal comes
        // from the name and not from a dangling link.
        if (!target.isEmpty())
            QDir().mkpath(SysRoot::Path("/media/" + target));
        // QCOMPARE returns from the test when it fails. The guard removes the link on that path
        // too, so the next row can make its own.
        const auto removeLink = qScopeGuard([&] {
            unlink(link.constData());
            if (!target.isEmpty())
                QDir(SysRoot::Path("/media/" + target)).removeRecursively();
        });
        QCOMPARE(symlink(target.isEmpty() ? "gone" : qPrintable(target), link.constData()), 0);
        QCOMPARE(Work::GetMediaDevicePath("/media/usbfront7"), device);
        work->UnmountUsbDevice("/media/usbfront7");
        // Checks both directions: the script runs for an accepted name and does not for a refused
        // one. init emptied the command record before this row, so an earlier row's call cannot
        // count.
        QCOMPARE(Commands().contains("mount.sh"), !device.isEmpty());
    }

    // Two media besides the job's: the operator picks one.
    void mediaPickedForAJobOnTheInternalStorage()
    {
        Plug(SimSticks::FRONT);
        Plug(SimSticks::BACK);
        QTRY_COMPARE(work->UsbCount(), 2);
        QStringList offered;
        AnswerNext<SelectMediaDialog>([&offered](SelectMediaDialog* picker) {
            for (int i = 0; i < picker->MediaCount(); ++i)
                offered << picker->MediaButton(i)->text();
            // The button is found by its label, and the labels are sorted before they are
            // compared, so the order in which the dialog lists the media does not matter.
            picker->MediaButton(offered.indexOf("Back USB"))->click();
            // The click marks the choice and this call confirms it; the path returned is then that
            // of the back stick.
            picker->MediaSelected();
        });
        TestSupport::WriteRootFile("/media/internal/shirt.tovarn", "job");
        const QString job = SysRoot::Path("/media/internal/shirt.tovarn");
        QCOMPARE(work->GetMediaPath(job, false), SysRoot::Path("/media/usbback"));
        offered.sort();
        QCOMPARE(offered, (QStringList{"Back USB", "Front USB"}));

        // A job on the front stick: the back stick and the internal storage.
        AnswerNext<SelectMediaDialog>([&offered](SelectMediaDialog* picker) {
            // The list still holds the first dialog's labels, which would otherwise be counted
            // with the second's.
            offered.clear();
            for (int i = 0; i < picker->MediaCount(); ++i)
                offered << picker->MediaButton(i)->text();
            picker->CancelSelected();
        });
        QCOMPARE(work->GetMediaPath(SysRoot::Path("/media/usbfront/job.tovarn"), false), QString());
        offered.sort();
        QCOMPARE(offered, (QStringList{"Back USB", "Internal Storage"}));
    }

    void noStickForAStickOnlyAction()
    {
        QString title;
        AnswerNext<MessageBox>([&title](MessageBox* box) {
            title = box->text();
            box->accept();
        });
        // With no stick plugged, a request limited to sticks tells the operator so and returns an
        // empty path, the same result as a cancelled choice.
        QCOMPARE(work->GetMediaPath(QString(), true), QString());
        QCOMPARE(title, QString("Media not found"));
    }

    void nextCheckAtMidnight_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<qint64>("secondsToNext");
        const QDate day(2027, 3, 14);
        QTest::newRow("a minute before") << QDateTime(day, QTime(23, 59)) << qint64(60);
        QTest::newRow("a minute after") << QDateTime(day, QTime(0, 1)) << qint64(24 * 3600 - 60);
        // Midnight itself counts as past: the next check is a whole day off, 86400 seconds, not 0.
        // A minute later it is 86400 - 60 = 86340 seconds.
        QTest::newRow("at midnight") << QDateTime(day, QTime(0, 0)) << qint64(24 * 3600);
    }
    void nextCheckAtMidnight()
    {
        QFETCH(QDateTime, now);
        QFETCH(qint64, secondsToNext);
        const QDateTime next = Work::NextDiskCheckTime(now);
        QCOMPARE(next.time(), QTime(0, 0));
        QCOMPARE(now.secsTo(next), secondsToNext);
    }

    // Without a device the check is due at every idle tick; once it ran, at midnight. It
    // only reads, and never while the storage is in use.
    void diskCheckOnTheIdleTick()
    {
        TestSupport::SysLogCapture syslog;
        QCOMPARE(work->NextDiskCheckTimeEpoch(), 0u);
        work->SetPrinterState(PRINTER_PRINTING);
        // The link now names a partition, but the printer is printing: a direct call must neither
        // run the check nor set a next time.
        Relink("internal", CARD_PARTITION);
        work->InternalStorageDiskCheck();
        QCOMPARE(work->NextDiskCheckTimeEpoch(), 0u);
        QVERIFY(!Commands().contains("fsck"));
        work->SetPrinterState(PRINTER_IDLE);

        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // Nothing calls the check from here on. Going idle is enough, and the next time moves from
        // 0 into the future once the controller's own tick has run it.
        QTRY_VERIFY_WITH_TIMEOUT(work->NextDiskCheckTimeEpoch() > now, 20000);
        const QDateTime next = QDateTime::fromSecsSinceEpoch(work->NextDiskCheckTimeEpoch());
        QCOMPARE(next, Work::NextDiskCheckTime(QDateTime::currentDateTime()));
        QVERIFY2(Commands().endsWith("/sbin/fsck.vfat -n /dev/mmcblk0p1\n"),
                 Commands().constData());
        QVERIFY(syslog.Has("Internal disk check completed. Next check at " +
                           next.toString(Qt::ISODate) + "."));
        // Exactly one size line may appear, which also shows that the check did not run twice.
        QVERIFY(syslog.Lines()
                    .filter(QRegularExpression("^Internal disk \\(.*mmcblk0p1\\) "
                                               "size=\\d+ free=\\d+ blocksize=\\d+$"))
                    .size() == 1);
    }
};

QTEST_MAIN(TestWorkMedia)
#include "tst_workmedia.moc"
