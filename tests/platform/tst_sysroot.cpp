/*
 * Checks how absolute paths are mapped under the test root, how they behave when the root is "/",
 * and when a path counts as inside a folder. Repeated slashes, "." and ".." are taken out within
 * the root, so no path climbs above it. The root is shared by the process, so the test that
 * changes it restores it.
 */
#include "platform/sysroot.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QtTest>

class TestSysRoot : public QObject
{
    Q_OBJECT

private slots:
    void resolvesUnderRoot_data()
    {
        QTest::addColumn<QString>("absolute");
        QTest::addColumn<QString>("relative");
        QTest::newRow("plain") << "/usr/local/bin/printerlog" << "/usr/local/bin/printerlog";
        QTest::newRow("root itself") << "/" << "";
        QTest::newRow("double slash") << "//media//internal/" << "/media/internal";
        QTest::newRow("dot") << "/etc/./hostname" << "/etc/hostname";
        QTest::newRow("dotdot inside") << "/usr/local/../bin/sync" << "/usr/bin/sync";
        QTest::newRow("dotdot above root") << "/../../etc/passwd" << "/etc/passwd";
        // The first ".." removes media and the other three find nothing left to remove, which
        // leaves /sbin/shutdown.
        QTest::newRow("dotdot chain") << "/media/../../../../sbin/shutdown" << "/sbin/shutdown";
    }
    void resolvesUnderRoot()
    {
        QFETCH(QString, absolute);
        QFETCH(QString, relative);
        QCOMPARE(SysRoot::Path(absolute), TestSupport::Root() + relative);
    }

    void deviceRootLeavesPathsAlone()
    {
        const std::string saved = SysRoot::Root();
        SysRoot::SetRoot("/");
        QVERIFY(SysRoot::IsDevice());
        QCOMPARE(SysRoot::Path("/usr/local/bin/../bin/x"), QString("/usr/local/bin/x"));
        QCOMPARE(SysRoot::AppDir(), QString("/usr/local/bin"));
        SysRoot::SetRoot(saved);
        QVERIFY(!SysRoot::IsDevice());
    }

    void insideTestFollowsLinks()
    {
        const QString media = SysRoot::Path("/media/internal");
        QVERIFY(QDir().mkpath(media));
        TestSupport::WriteRootFile("/media/internal/job.tovarn", "x");
        TestSupport::WriteRootFile("/etc/secret", "x");
        QVERIFY(QFile::link(SysRoot::Path("/etc/secret"), media + "/link.tovarn"));

        QVERIFY(SysRoot::IsInside(media + "/job.tovarn", media));
        QVERIFY(SysRoot::IsInside(media, media));
        // The link's own path lies in the folder, but it leads to /etc/secret, and the target
        // decides.
        QVERIFY(!SysRoot::IsInside(media + "/link.tovarn", media));
        QVERIFY(!SysRoot::IsInside(media + "/../internalx/job", media));
        // The path begins with the same characters as the folder's, so comparing text without
        // regard to the separator would wrongly accept it.
        QVERIFY(!SysRoot::IsInside(SysRoot::Path("/media/internal2/a"), media));
    }
};

QTEST_GUILESS_MAIN(TestSysRoot)
#include "tst_sysroot.moc"
