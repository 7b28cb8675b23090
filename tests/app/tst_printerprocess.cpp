#include "platform/sysroot.h"
#include "testsupport.h"

#include <QtTest>
#include <csignal>

// Runs the printer program under the test's root and ends it with a signal.
class TestPrinterProcess : public QObject
{
    Q_OBJECT

private:
    TestSupport::IdleGadget gadget; // keeps the USB receiver quiet

    static QString Log() { return QString::fromUtf8(TestSupport::PrinterLog()); }

    static QProcessEnvironment Environment(const QString& root)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("PRINTER_ROOT");
        if (!root.isEmpty())
            environment.insert("PRINTER_ROOT", root);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("ASAN_OPTIONS", "detect_leaks=0");
        return environment;
    }

    // Starts the program and waits until it has logged its start line.
    bool StartPrinter(QProcess& process)
    {
        QFile::remove(SysRoot::AppDir() + "/printerlog");
        process.setProcessEnvironment(Environment(TestSupport::Root()));
        process.start(PRINTER_PROGRAM, QStringList());
        if (!process.waitForStarted())
            return false;
        QElapsedTimer timer;
        timer.start();
        while (
            !Log().contains("Printer Application Start - Pelum Printer version 1.2.6.P built ")) {
            if (timer.elapsed() > 30000 || process.state() != QProcess::Running)
                return false;
            QTest::qWait(20);
        }
        QTest::qWait(100); // into the event loop
        return true;
    }

    // The exit status after `signal`; -1 when the program did not end, -3 when it was no
    // longer running (its id 0 would signal this test's whole process group).
    static int EndWith(QProcess& process, int signal)
    {
        const qint64 pid = process.processId();
        if (pid <= 0)
            return -3;
        ::kill(pid_t(pid), signal);
        if (!process.waitForFinished(30000))
            return -1;
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    }

private slots:
    // Without a root on a computer that is not the printer: one line, status 5, nothing
    // written in the host's folders.
    void offThePrinterWithoutRootTouchesNothing()
    {
        if (QFile::exists("/usr/local/bin/appsettings.xml"))
            QSKIP("this computer has the printer's application folder");
        const bool hadLog = QFile::exists("/usr/local/bin/printerlog");
        QProcess process;
        process.setProcessEnvironment(Environment(QString()));
        process.start(PRINTER_PROGRAM, QStringList());
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 5);
        const QByteArray said = process.readAllStandardError();
        QCOMPARE(said.count('\n'), 1);
        QVERIFY(said.startsWith("printer: this is not the printer"));
        QVERIFY(process.readAllStandardOutput().isEmpty());
        QCOMPARE(QFile::exists("/usr/local/bin/printerlog"), hadLog);
    }

    // A second program on the same root stops at once; the first one runs on, and starts
    // without the warnings of events posted before their receiver exists.
    void secondPrinterOnTheRootStops()
    {
        QProcess first;
        first.setProcessChannelMode(QProcess::MergedChannels);
        QVERIFY(StartPrinter(first));
        QProcess second;
        second.setProcessEnvironment(Environment(TestSupport::Root()));
        second.start(PRINTER_PROGRAM, QStringList());
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitCode(), 5);
        QCOMPARE(second.readAllStandardError(),
                 "printer: another printer program runs on " + TestSupport::Root().toUtf8() + "\n");
        QCOMPARE(first.state(), QProcess::Running);
        QCOMPARE(EndWith(first, SIGTERM), 3);
        QVERIFY2(!first.readAll().contains("eventReceiver is NULL"), "posted without receiver");
    }

    void initTestCase() { TestSupport::InstallShippedFile("HeadsConfiguration.xml"); }

    void terminationSignalsEndWith3_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("name");
        QTest::newRow("SIGTERM") << int(SIGTERM) << "Terminated";
        QTest::newRow("SIGINT") << int(SIGINT) << "Interrupt";
        QTest::newRow("SIGHUP") << int(SIGHUP) << "Hangup";
    }
    void terminationSignalsEndWith3()
    {
        QFETCH(int, signal);
        QFETCH(QString, name);
        QProcess process;
        QVERIFY(StartPrinter(process));
        QCOMPARE(EndWith(process, signal), 3);
        QVERIFY(Log().contains(QString(", === signal %1 (%2)\n").arg(signal).arg(name)));
        QVERIFY(!Log().contains("BACKTRACE"));
        QVERIFY(TestSupport::ReadRootFile("/var/log/messages")
                    .contains(QString("Caught Exit Signal %1!").arg(signal).toLatin1()));
    }

    void crashWritesOneBacktraceAndEndsWith4()
    {
        QFile::remove(SysRoot::AppDir() + "/stacktrace.log");
        QProcess process;
        QVERIFY(StartPrinter(process));
        QCOMPARE(EndWith(process, SIGSEGV), 4);
        const QString log = Log();
        QVERIFY(log.contains(", === received signal 11 (Segmentation fault)\n"));
        QCOMPARE(log.count("**********BACKTRACE BEGIN***********"), 1);
        QCOMPARE(log.count("**********BACKTRACE END***********"), 1);
        const QByteArray file = TestSupport::ReadRootFile("/usr/local/bin/stacktrace.log");
        QCOMPARE(file.count("**********BACKTRACE BEGIN***********\n=== "), 1);
        QCOMPARE(file.count("**********BACKTRACE END***********\n"), 1);
        const QByteArray output = process.readAllStandardOutput();
        QVERIFY(output.contains("**********BACKTRACE BEGIN***********\n(0)[0x"));
        QVERIFY(output.contains("**********BACKTRACE END***********"));
    }

    void crashWithoutBacktraceFileStillLogs()
    {
        const QString path = SysRoot::AppDir() + "/stacktrace.log";
        QFile::remove(path);
        QVERIFY(QDir().mkpath(path)); // cannot be opened as a file, even as root
        QProcess process;
        QVERIFY(StartPrinter(process));
        QCOMPARE(EndWith(process, SIGSEGV), 4);
        QCOMPARE(Log().count("**********BACKTRACE END***********"), 1);
        QVERIFY(process.readAllStandardOutput().contains("**********BACKTRACE END***********"));
        QDir(path).removeRecursively();
    }
};

QTEST_GUILESS_MAIN(TestPrinterProcess)
#include "tst_printerprocess.moc"
