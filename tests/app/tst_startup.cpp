/*
 * Tests what surrounds the program's main loop: the reporting of touches, the choice of a screen
 * layout, the screen style, the guarded run of the loop and the crash handlers. Several cases call
 * one function and compare its result, and the error cases also read the printer log through
 * TestSupport. The crash case forks, because its handler ends the process and would take the test
 * runner along. That child leaves its results in a pipe, a redirected standard output and two
 * files, which the parent reads after waiting for it.
 */
#include "app/startup.h"
#include "core/logger.h"
#include "core/qelexception.h"
#include "devices/lcd.h"
#include "modalanswer.h"
#include "platform/sysroot.h"
#include "testsupport.h"
#include "widgets/messagebox.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <atomic>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

class TestStartup : public QObject
{
    Q_OBJECT

private:
    // The monotonic clock is shared by all processes of the machine, so a time taken in the forked
    // child can be subtracted from one taken in the parent. Setting the wall clock doesn't shift
    // it.
    static qint64 MonotonicMs()
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        // Widened to 64 bits before the multiplication, so the product can't overflow a narrower
        // time_t. 12 s and 345678901 ns give 12345.
        return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    }

    static QString Log() { return QString::fromUtf8(TestSupport::PrinterLog()); }

private slots:
    // A click on the window counts once, however many widgets it passes through.
    void pointerReleasesReportedAsTouches()
    {
        LCD lcd;
        QSignalSpy touches(&lcd, &LCD::touchEvent);
        QWidget window;
        QPushButton button("button", &window);
        window.resize(200, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QPoint onButton = button.geometry().center();
        // Reporting is still off here, so this click must not count. It is sent to the window
        // handle, not to the button, so it takes the route of a real pointer event down through
        // the widgets.
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, onButton);
        QCOMPARE(touches.count(), 0);

        lcd.ReportPointerReleases();
        QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, onButton);
        QTest::mouseMove(window.windowHandle(), onButton + QPoint(1, 1));
        QCOMPARE(touches.count(), 0);
        QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, onButton + QPoint(1, 1));
        QCOMPARE(touches.count(), 1);
        // Bare window area: the button has no layout and keeps the default 100x30 size of a child
        // widget, so (190, 90) lies outside it.
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(190, 90));
        QCOMPARE(touches.count(), 2);
    }

    void screenLayouts_data()
    {
        QTest::addColumn<bool>("known");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("fontStep");
        QTest::addColumn<QString>("logLine");
        // A size that couldn't be read gives layout 0, no font change and an empty log line.
        QTest::newRow("unreadable") << false << 0 << 0 << 0 << 0 << "";
        QTest::newRow("1280x800") << true << 1280 << 800 << 0 << 0 << "Screen size: 1280x800";
        QTest::newRow("1024x768") << true << 1024 << 768 << 1 << -2 << "Screen size: 1024x768";
        QTest::newRow("1024x600") << true << 1024 << 600 << 2 << 0 << "Screen size: 1024x600";
        // An unlisted size falls back to layout 0 as well, but with a log line of its own wording.
        QTest::newRow("other") << true << 800 << 480 << 0 << 0
                               << "Unsupported screen size: 800 x 480";
    }
    void screenLayouts()
    {
        QFETCH(bool, known);
        QFETCH(int, width);
        QFETCH(int, height);
        const ScreenChoice choice = ChooseScreenLayout(known, width, height);
        // QTEST takes the expected value from the named column of the current row, which is why
        // these columns have no QFETCH.
        QTEST(int(choice.layout), "layout");
        QTEST(choice.fontStep, "fontStep");
        QTEST(choice.logLine, "logLine");
    }

    // No keyboard: Qt's standard buttons ("&Yes", "&Ja") show no underlined shortcut, under
    // the style sheet the screen style sets as well.
    void buttonsUnderlineNoShortcut()
    {
        ApplyScreenStyle(0);
        ApplyScreenStyle(-2); // again for another layout
        QPushButton button(QStringLiteral("&Ja"));
        QCOMPARE(button.style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, &button), 0);
        // The style sheet belongs to the application object and would otherwise reach the widgets
        // of later tests.
        qApp->setStyleSheet(QString());
    }

    void normalEndKeepsTheLoopStatus()
    {
        // The expected statuses are written as numbers, so renumbering the enum fails here.
        QCOMPARE(RunGuarded([] { return int(EXIT_POWER_DOWN); }), 1);
        QCOMPARE(RunGuarded([] { return int(EXIT_UPDATE); }), 2);
    }

    void applicationErrorShowsTheBoxAndEndsWith4()
    {
        QString headline;
        QString body;
        // Set up before RunGuarded() is called, since the box is shown and answered inside that
        // call. The texts are copied while the box still exists.
        TestSupport::AnswerNext<MessageBox>([&](MessageBox* box) {
            headline = box->text();
            body = box->informativeText();
            box->accept();
        });
        const int status = RunGuarded(
            []() -> int { throw QELException("Failed to load <head> configuration file"); });
        QCOMPARE(status, 4);
        QVERIFY(headline.contains("Application Error"));
        // The box gets the message with its angle brackets escaped, while the log below keeps them
        // as thrown.
        QVERIFY(body.contains("Failed to load &lt;head&gt; configuration file"));
        QVERIFY(Log().contains(
            "Info, Printer, Application Error: Failed to load <head> configuration file\n"));
    }

    void unknownExceptionIsLoggedAndEndsWith4()
    {
        QCOMPARE(RunGuarded([]() -> int { throw std::runtime_error("x"); }), 4);
        QVERIFY(Log().endsWith("Info, Printer, Unknown exception occured!\n"));
    }

    // In a child process: the handlers installed, another thread holding the log's
    // lock, then a crash. The whole block gets out at once, not after the deadline.
    void crashWhileAnotherThreadHoldsTheLogLock()
    {
        const QString screen = TestSupport::Root() + "/screen";
        // The checks below look at the very start and end of both files, so nothing from earlier
        // tests may be left in them.
        QFile::remove(SysRoot::AppDir() + "/stacktrace.log");
        QFile(SysRoot::AppDir() + "/printerlog").resize(0);
        int crashTime[2];
        QCOMPARE(pipe(crashTime), 0);
        const pid_t child = fork();
        if (child == 0) {
            dup2(open(qPrintable(screen), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
            InstallSignalHandlers();
            std::atomic<bool> held{false};
            // The thread sets the flag after it has the lock and then sleeps, so the lock stays
            // taken through the crash.
            std::thread holder([&held] {
                Logger::HandlerLock hold(logger());
                held = true;
                pause();
            });
            // Without this wait the signal could be raised before the lock is held, and the case
            // would prove nothing.
            while (!held)
                sched_yield();
            // Taken right before the signal, so the time for the fork and the thread doesn't
            // count. It is sent now because the handler doesn't come back.
            const qint64 crashAt = MonotonicMs();
            if (write(crashTime[1], &crashAt, sizeof crashAt) != sizeof crashAt)
                _exit(98);
            raise(SIGSEGV);
            // Reached if the handler returns. The codes 98 and 99 tell a broken test from the
            // expected 4, and _exit() skips the exit handlers inherited from the parent.
            _exit(99);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        qint64 crashAt = 0;
        QCOMPARE(read(crashTime[0], &crashAt, sizeof crashAt), ssize_t(sizeof crashAt));
        close(crashTime[0]);
        close(crashTime[1]);
        const qint64 elapsed = MonotonicMs() - crashAt;
        // The handler has to end the process with a status; death by the signal itself would fail
        // here.
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 4);
        QVERIFY2(elapsed < 1000, qPrintable(QString::number(elapsed)));

        const QString log = Log();
        QVERIFY2(QRegularExpression("^\\d\\d-[A-Z][a-z]{2}-\\d\\d, \\d\\d:\\d\\d:\\d\\d, === "
                                    "received signal 11 \\(Segmentation fault\\)\n")
                     .match(log)
                     .hasMatch(),
                 qPrintable(log));
        const int begin = log.indexOf(", **********BACKTRACE BEGIN***********\n");
        // Greater than zero because the signal line stands before the marker.
        QVERIFY(begin > 0);
        QVERIFY(log.indexOf(", (0)[0x", begin) > begin);
        QVERIFY(log.endsWith(", **********BACKTRACE END***********\n"));
        // The stack trace file has the same block without time stamps, and its "===" line follows
        // the opening marker. The screen output checked below goes straight from the marker to
        // frame 0.
        const QByteArray file = TestSupport::ReadRootFile("/usr/local/bin/stacktrace.log");
        QVERIFY(file.startsWith("**********BACKTRACE BEGIN***********\n=== "));
        QVERIFY(file.contains("\n(0)[0x"));
        QVERIFY(file.endsWith("**********BACKTRACE END***********\n"));
        QFile output(screen);
        QVERIFY(output.open(QIODevice::ReadOnly));
        const QByteArray shown = output.readAll();
        QVERIFY(shown.startsWith("**********BACKTRACE BEGIN***********\n(0)[0x"));
        QVERIFY(shown.endsWith("**********BACKTRACE END***********\n"));
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
