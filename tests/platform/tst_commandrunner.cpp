#include "platform/commandrunner.h"
#include "platform/syslog.h"
#include "testsupport.h"

#include <QtTest>

class TestCommandRunner : public QObject
{
    Q_OBJECT

private:
    ProcessRunner runner;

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
        TestSupport::WriteRootScript("/bin/sleeper", "exec sleep 5\n");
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
    }
    void refusesProgramsMissingUnderRoot()
    {
        QFETCH(QString, program);
        std::vector<std::string> logged;
        SetSysLogSink([&](int, const std::string& line) { logged.push_back(line); });
        const CommandResult result = RunProgram(program);
        SetSysLogSink(nullptr);
        QVERIFY(!result.started);
        QVERIFY(!result.ok());
        QVERIFY(!result.error.isEmpty());
        QCOMPARE(int(logged.size()), 1);
    }

    void argumentsArriveUnchanged()
    {
        const QStringList arguments{"plain", "with space", "quote\"d", "'single'", "-n",
                                    "--flag=x", "$(reboot)", "semi;colon", ""};
        const CommandResult result = RunProgram("/bin/echoargs", arguments);
        QVERIFY2(result.ok(), qPrintable(result.error));
        QList<QByteArray> received = result.output.split('\0');
        QCOMPARE(received.takeLast(), QByteArray("[]"));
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
        QVERIFY(timer.elapsed() < 4000);
    }
};

QTEST_GUILESS_MAIN(TestCommandRunner)
#include "tst_commandrunner.moc"
