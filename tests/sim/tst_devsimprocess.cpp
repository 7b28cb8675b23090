#include "testsupport.h"

#include <QtTest>
#include <csignal>

// The devsim program on the test's root, as a run uses it.
class TestDevsimProcess : public QObject
{
    Q_OBJECT

    struct Outcome
    {
        int status;
        QByteArray output;
        QByteArray errors;
    };

    static Outcome Run(const QStringList& arguments)
    {
        QProcess process;
        process.start(DEVSIM_PROGRAM, arguments);
        if (!process.waitForFinished(30000))
            return {-1, {}, {}};
        return {process.exitCode(), process.readAllStandardOutput(),
                process.readAllStandardError()};
    }

private slots:
    void oneDevsimPerRootAndNothingLeftBehind()
    {
        const QString root = TestSupport::Root();
        const QString gadget = root + "/dev/g_printer0";
        QProcess first;
        first.start(DEVSIM_PROGRAM, {root});
        QTRY_VERIFY_WITH_TIMEOUT(Run({root, "help"}).status == 0, 30000);
        QVERIFY(QFileInfo(gadget).isSymLink());

        const Outcome second = Run({root});
        QCOMPARE(second.status, 1);
        QCOMPARE(second.errors, "devsim: another devsim serves " + root.toUtf8() + "\n");

        // Help: one command per line, the whole list.
        const QList<QByteArray> lines = Run({root, "help"}).output.trimmed().split('\n');
        QVERIFY2(lines.size() > 10, qPrintable(lines.join('|')));
        QVERIFY(lines.contains("help"));
        for (const QByteArray& line : lines)
            QVERIFY2(!line.isEmpty() && !line.contains("; "), line.constData());
        QCOMPARE(Run({root, "lid", "open"}).output, QByteArray("ok\n"));

        // The frame log from outside: an injected frame, listed with its running number.
        QCOMPARE(Run({root, "frame", "0x1", "0x2"}).status, 0);
        const QByteArray frames = Run({root, "frames"}).output;
        QVERIFY2(QRegularExpression("\n?\\d+ \\d+ control id=0x00000001 .*\\[02\\]\n")
                     .match(QString::fromUtf8(frames))
                     .hasMatch(),
                 frames.constData());
        QVERIFY(frames.trimmed().split('\n').last().startsWith("next "));

        // A folder named relative to the caller's folder, not to devsim's.
        TestSupport::InstallShippedScript("mount-stub", "/etc/udev/scripts/mount.sh");
        QVERIFY(QDir().mkpath(root + "/sticks/front"));
        QProcess caller;
        caller.setWorkingDirectory(root + "/sticks");
        caller.start(DEVSIM_PROGRAM, {root, "stick", "plug", "front", "front"});
        QVERIFY(caller.waitForFinished(30000));
        QVERIFY(caller.readAllStandardOutput().startsWith("ok: sda1"));
        QCOMPARE(QFileInfo(root + "/media/sda1").symLinkTarget(), root + "/sticks/front");

        ::kill(pid_t(first.processId()), SIGTERM);
        QVERIFY(first.waitForFinished(30000));
        QCOMPARE(first.exitCode(), 0);
        QVERIFY(!QFileInfo(gadget).isSymLink());
        QVERIFY(!QFile::exists(root + "/run/devsim.ctl"));
    }
};

QTEST_GUILESS_MAIN(TestDevsimProcess)
#include "tst_devsimprocess.moc"
