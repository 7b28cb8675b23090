/*
 * Checks how a command runner treats programs below a substitute root folder: which ones it
 * refuses, how arguments and environment reach the child, and how exit codes, failed starts and
 * timeouts show in the result. Small scripts are first written into that root, along with links
 * that lead out of it to a host folder. The tests then run these paths through one shared runner
 * and compare the result's flags, output and error text.
 */
#include "platform/commandrunner.h"
#include "platform/syslog.h"
#include "platform/sysroot.h"
#include "testsupport.h"

#include <QtTest>

class TestCommandRunner : public QObject
{
    Q_OBJECT

private:
    ProcessRunner runner;
    QTemporaryDir host; // outside the root

    CommandResult RunProgram(const QString& program, const QStringList& arguments = {})
    {
        Command command;
        command.program = program;
        command.arguments = arguments;
        return runner.Run(command);
    }

private slots:
    void initTestCase()
    {
        // Prints each argument followed by a NUL byte, then the chosen variable.
        TestSupport::WriteRootScript("/bin/echoargs",
                                     "for a in \"$@\"; do printf '%s\\0' \"$a\"; done\n"
                                     "printf '[%s]' \"$STUB_VALUE\"\n"
                                     "exit ${STUB_STATUS:-0}\n");
        // With exec the shell becomes the sleep itself, so killing the started process ends the
        // sleep too; a separate child could outlive the shell and hold the output open.
        TestSupport::WriteRootScript("/bin/sleeper", "exec sleep 5\n");
        // A host program that would succeed and leave a mark, and links to it in the root.
        QFile marker(host.filePath("marker"));
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.write("#!/bin/sh\ntouch '" + host.filePath("mark").toUtf8() + "'\n");
        marker.close();
        // The execute bits matter: without them the marker could not run anyway, and its missing
        // mark would prove nothing about the refusal.
        marker.setPermissions(marker.permissions() | QFile::ExeOwner | QFile::ExeGroup);
        QVERIFY(QFile::link(marker.fileName(), TestSupport::Root() + "/bin/hostmarker"));
        QVERIFY(QFile::link(host.path(), TestSupport::Root() + "/hostbin"));
    }

    void refusesProgramsMissingUnderRoot_data()
    {
        QTest::addColumn<QString>("program");
        // These exist on the host; under a root they must not run.
        QTest::newRow("host true") << "/bin/true";
        QTest::newRow("host shutdown") << "/sbin/shutdown";
        QTest::newRow("bare name, no PATH lookup") << "true";
        QTest::newRow("relative") << "bin/echoargs";
        QTest::newRow("escape by dotdot") << "/../../../bin/true";
        QTest::newRow("link to a host program") << "/bin/hostmarker";
        QTest::newRow("through a linked folder") << "/hostbin/marker";
    }
    void refusesProgramsMissingUnderRoot()
    {
        QFETCH(QString, program);
        std::vector<std::string> logged;
        SetSysLogSink([&](int, const std::string& line) { logged.push_back(line); });
        const CommandResult result = RunProgram(program);
        // The sink holds a reference to the local vector, so it is removed before the first
        // QVERIFY, which returns from the method when it fails.
        SetSysLogSink(nullptr);
        QVERIFY(result.refused);
        QVERIFY(!result.started);
        QVERIFY(!result.ok());
        QVERIFY(!result.error.isEmpty());
        QCOMPARE(int(logged.size()), 1);
        QVERIFY(QString::fromStdString(logged[0]).startsWith("command refused: "));
        QVERIFY(!QFile::exists(host.filePath("mark")));
    }

    void failedToStartIsNotRefused()
    {
        TestSupport::WriteRootFile("/bin/broken", "#!/no/such/interpreter\n");
        // The file is present and executable under the root, so only its missing interpreter stops
        // it. That separates a failed start from a refusal.
        QFile::setPermissions(SysRoot::Path("/bin/broken"), QFile::ReadOwner | QFile::ExeOwner);
        const CommandResult result = RunProgram("/bin/broken");
        QVERIFY(!result.refused);
        QVERIFY(!result.started);
        QVERIFY(!result.error.isEmpty());
    }

    void argumentsArriveUnchanged()
    {
        const QStringList arguments{"plain",    "with space", "quote\"d",   "'single'", "-n",
                                    "--flag=x", "$(reboot)",  "semi;colon", ""};
        const CommandResult result = RunProgram("/bin/echoargs", arguments);
        QVERIFY2(result.ok(), qPrintable(result.error));
        // Nine arguments, each ended by a NUL, split into ten pieces. The last is the bracketed
        // variable, empty here because STUB_VALUE is not set; the empty ninth argument still
        // counts as a piece.
        QList<QByteArray> received = result.output.split('\0');
        QCOMPARE(received.takeLast(), QByteArray("[]"));
        // A mismatch returns here, which keeps the loop from indexing past the end of the received
        // list.
        QCOMPARE(received.size(), arguments.size());
        for (int i = 0; i < arguments.size(); ++i)
            QCOMPARE(QString::fromUtf8(received[i]), arguments[i]);
    }

    void environmentAndExitCode()
    {
        Command command;
        command.program = "/bin/echoargs";
        command.environment.insert("STUB_VALUE", "v a l");
        command.environment.insert("STUB_STATUS", "3");
        const CommandResult result = runner.Run(command);
        QVERIFY(result.started);
        QCOMPARE(result.exitCode, 3);
        // A program that started but exited with 3 does not count as ok.
        QVERIFY(!result.ok());
        QCOMPARE(result.output, QByteArray("[v a l]"));
    }

    void timeoutKillsProgram()
    {
        Command command;
        command.program = "/bin/sleeper";
        command.timeoutMs = 200;
        QElapsedTimer timer;
        timer.start();
        const CommandResult result = runner.Run(command);
        QVERIFY(result.started);
        QVERIFY(result.timedOut);
        QVERIFY(!result.ok());
        // The script would end by itself after 5000 ms, so finishing below 4000 shows that the 200
        // ms limit cut it short, with slack for a slow machine.
        QVERIFY(timer.elapsed() < 4000);
    }
};

QTEST_GUILESS_MAIN(TestCommandRunner)
#include "tst_commandrunner.moc"
