/*
 * Runs the devsim program as a child process and judges it from outside, by its exit code, what it
 * prints and the files it makes or removes under the root. A devsim that serves is started as a
 * process the test keeps. Commands to it go through further short runs of the same program, which
 * reach it by the root they name. Since starting a process says nothing of its readiness, the
 * tests that serve repeat the `help` command until it succeeds, and only then look at the root.
 * Each ends its server with SIGTERM and wants a normal exit.
 */
#include "testsupport.h"

#include <QtTest>
#include <csignal>
#include <linux/fb.h>

// The devsim program on the test's root, as a run uses it.
class TestDevsimProcess : public QObject
{
    Q_OBJECT

    struct Outcome
    {
        // The exit code, or -1 when the run did not start or did not end in 30 seconds. No test
        // expects -1, so such a run fails at the caller's comparison.
        int status;
        QByteArray output;
        QByteArray errors;
    };

    // Runs devsim to its end and gathers what it printed. It suits commands and refusals: a devsim
    // that goes on to serve would hold the caller for the whole 30 seconds and come back as -1.
    // Without a folder the program starts in the test's own.
    static Outcome Run(const QStringList& arguments, const QString& folder = QString())
    {
        QProcess process;
        process.setWorkingDirectory(folder);
        process.start(DEVSIM_PROGRAM, arguments);
        if (!process.waitForFinished(30000))
            return {-1, {}, {}};
        return {process.exitCode(), process.readAllStandardOutput(),
                process.readAllStandardError()};
    }

    // Every path under `folder`, relative to it.
    static QStringList Contents(const QString& folder)
    {
        QStringList paths;
        // Hidden entries are included, so that a dot file devsim might leave is noticed too.
        QDirIterator entries(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                             QDirIterator::Subdirectories);
        while (entries.hasNext())
            paths.append(QDir(folder).relativeFilePath(entries.next()));
        // A directory iterator promises no order, so two listings can be compared only once
        // sorted.
        paths.sort();
        return paths;
    }

    // Stops a devsim that serves, as Ctrl+C in a run does.
    static void Stop(QProcess& devsim)
    {
        ::kill(pid_t(devsim.processId()), SIGTERM);
        // A failing check in this helper returns from the helper alone; the calling test goes on,
        // marked as failed.
        QVERIFY(devsim.waitForFinished(30000));
        QCOMPARE(devsim.exitCode(), 0);
    }

private slots:
    // One server lives through the whole test: readiness, the refused second server, commands and
    // the frame log, the plugged stick, and last the clean-up at its end. The steps share its
    // state, so their order counts.
    void oneDevsimPerRootAndNothingLeftBehind()
    {
        const QString root = TestSupport::Root();
        const QString gadget = root + "/dev/g_printer0";
        QProcess first;
        first.start(DEVSIM_PROGRAM, {root});
        // start() returns before devsim serves. The command succeeds only when a server answers
        // it, so repeating it is the wait.
        QTRY_VERIFY_WITH_TIMEOUT(Run({root, "help"}).status == 0, 30000);
        QVERIFY(QFileInfo(gadget).isSymLink());

        // The second run names the same root without a command, which asks it to serve. It has to
        // give up at once with status 1, unlike the 2 that bad arguments get.
        const Outcome second = Run({root});
        QCOMPARE(second.status, 1);
        QCOMPARE(second.errors, "devsim: another devsim serves " + root.toUtf8() + "\n");

        // Help: one command per line, the whole list.
        const QList<QByteArray> lines = Run({root, "help"}).output.trimmed().split('\n');
        QVERIFY2(lines.size() > 10, qPrintable(lines.join('|')));
        QVERIFY(lines.contains("help"));
        // A "; " inside a line would mean that several commands were joined into one.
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
        // The list closes with the number to ask from next time.
        QVERIFY(frames.trimmed().split('\n').last().startsWith("next "));

        // A folder named relative to the caller's folder, not to devsim's.
        TestSupport::InstallShippedScript("mount-stub", "/etc/udev/scripts/mount.sh");
        QVERIFY(QDir().mkpath(root + "/sticks/front"));
        QProcess caller;
        // The last argument, "front", has to be resolved against this folder, giving
        // root/sticks/front. The serving devsim was started elsewhere and would find another path.
        caller.setWorkingDirectory(root + "/sticks");
        caller.start(DEVSIM_PROGRAM, {root, "stick", "plug", "front", "front"});
        QVERIFY(caller.waitForFinished(30000));
        QVERIFY(caller.readAllStandardOutput().startsWith("ok: sda1"));
        QCOMPARE(QFileInfo(root + "/media/sda1").symLinkTarget(), root + "/sticks/front");

        // The link and the control socket are looked for only after the process has ended, as they
        // exist while it serves.
        Stop(first);
        QVERIFY(!QFileInfo(gadget).isSymLink());
        QVERIFY(!QFile::exists(root + "/run/devsim.ctl"));
    }

    // Arguments that name no laid-out root get the usage or the reason, and devsim makes
    // no folder or file anywhere. Paths are relative to the caller's folder, which holds an
    // empty folder and a laid-out root.
    void refusesWhatIsNoRoot_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("says");
        QTest::newRow("nothing") << QStringList() << 2 << QByteArray("devsim: no platform root");
        QTest::newRow("help") << QStringList{"--help"} << 0 << QByteArray("usage: devsim");
        // Help wins even where a usable root follows. Were the root served instead, the run would
        // not end and its status would be -1.
        QTest::newRow("help before a root")
            << QStringList{"-h", "laid"} << 0 << QByteArray("usage: devsim");
        QTest::newRow("unknown option")
            << QStringList{"--root", "laid"} << 2 << QByteArray("unknown option --root");
        QTest::newRow("missing folder")
            << QStringList{"nowhere"} << 2 << QByteArray("nowhere is no folder");
        QTest::newRow("empty folder")
            << QStringList{"empty"} << 2 << QByteArray("empty is no platform root");
        QTest::newRow("command to an empty folder")
            << QStringList{"empty", "lid", "open"} << 2 << QByteArray("is no platform root");
        // This row and the last one name the laid-out root, so that the screen option alone is the
        // reason for the refusal.
        QTest::newRow("unknown screen") << QStringList{"--screen", "800x600", "laid"} << 2
                                        << QByteArray("no such screen: 800x600");
        QTest::newRow("screen without size")
            << QStringList{"--screen"} << 2 << QByteArray("no such screen");
        QTest::newRow("screen with a command")
            << QStringList{"--screen", "1024x600", "laid", "help"} << 2
            << QByteArray("--screen goes with serving a root");
    }

    void refusesWhatIsNoRoot()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QByteArray, says);
        // Each row gets a new folder, removed at the end of the row, so nothing one run leaves can
        // reach the next.
        QTemporaryDir caller(TestSupport::Root() + "/caller-XXXXXX");
        QVERIFY(QDir(caller.path()).mkpath("empty") &&
                QDir(caller.path()).mkpath("laid/usr/local/bin"));
        const QStringList before = Contents(caller.path());

        const Outcome outcome = Run(arguments, caller.path());
        QCOMPARE(outcome.status, status);
        // Both streams are searched together: the test wants the text shown, whichever stream
        // carries it.
        const QByteArray text = outcome.output + outcome.errors;
        QVERIFY2(text.contains(says), text.constData());
        QVERIFY2(text.contains("usage: devsim [--screen"), text.constData());
        QCOMPARE(Contents(caller.path()), before);
    }

    // The frame buffer's stand-in tells the printer which of its screens to lay out.
    void servesTheScreenItIsGiven_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QSize>("screen");
        QTest::newRow("default") << QStringList() << QSize(1280, 800);
        QTest::newRow("1024x768") << QStringList{"--screen", "1024x768"} << QSize(1024, 768);
        QTest::newRow("1024x600") << QStringList{"--screen", "1024x600"} << QSize(1024, 600);
    }

    void servesTheScreenItIsGiven()
    {
        QFETCH(QStringList, options);
        QFETCH(QSize, screen);
        const QString root = TestSupport::Root();
        QProcess devsim;
        // The root goes behind the options, as the last argument.
        devsim.start(DEVSIM_PROGRAM, options << root);
        QTRY_VERIFY_WITH_TIMEOUT(Run({root, "help"}).status == 0, 30000);
        QFile frameBuffer(root + "/dev/fb0");
        QVERIFY(frameBuffer.open(QIODevice::ReadOnly));
        fb_var_screeninfo info{};
        QCOMPARE(frameBuffer.read(reinterpret_cast<char*>(&info), sizeof info),
                 qint64(sizeof info));
        QCOMPARE(QSize(int(info.xres), int(info.yres)), screen);
        Stop(devsim);
    }
};

QTEST_GUILESS_MAIN(TestDevsimProcess)
#include "tst_devsimprocess.moc"
