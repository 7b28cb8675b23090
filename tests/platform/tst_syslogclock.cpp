/*
 * Checks where syslog lines go and how they look, and how the clock scales delays. SysLog appends
 * to /var/log/messages under the test root unless SetSysLogSink has set a sink, which then gets
 * the line instead. SysLogFromHandler writes to the file even while a sink is busy, and the tests
 * call PrepareSysLogFromHandler before it. Sink and scale are shared by the process, so each test
 * that sets one puts it back.
 */
#include "platform/clock.h"
#include "platform/syslog.h"
#include "testsupport.h"

#include <QtTest>
#include <future>
#include <thread>

class TestSysLogClock : public QObject
{
    Q_OBJECT

private slots:
    void underRootAppendsToMessagesFile()
    {
        SysLog(LOG_ERR, "usb: %s %d", "text with %s inside", 7);
        SysLog(LOG_DEBUG, "second\n"); // one line per message, as syslogd writes it
        SysLog(LOG_DEBUG, "third\nand more\r\n");
        PrepareSysLogFromHandler();
        SysLogFromHandler(LOG_ERR, "from a handler\n");
        const QList<QByteArray> lines = TestSupport::ReadRootFile("/var/log/messages").split('\n');
        // Four messages, each ended by a newline, split into four lines and an empty rest. The
        // count holds only if the file had no lines before this test.
        QCOMPARE(lines.size(), 5);
        QVERIFY(lines[0].endsWith("]: usb: text with %s inside 7"));
        QVERIFY(QRegularExpression(
                    "^[A-Z][a-z]{2} [ 1-3][0-9] \\d\\d:\\d\\d:\\d\\d \\S+ printer\\[\\d+\\]: ")
                    .match(QString::fromUtf8(lines[0]))
                    .hasMatch());
        QVERIFY(lines[1].endsWith("]: second"));
        QVERIFY(lines[2].endsWith("]: third and more"));
        const int stamp = 15; // "Mon dd hh:mm:ss"
        // Start of the message text, just past the first "]: ".
        const int tag = lines[0].indexOf("]: ") + 3;
        // The time stamps are left out, since the second may change between the two calls; host,
        // program and process id must match.
        QCOMPARE(lines[3].mid(stamp), lines[0].mid(stamp, tag - stamp) + "from a handler");
    }

    void sinkCapturesInstead()
    {
        const QByteArray before = TestSupport::ReadRootFile("/var/log/messages");
        std::vector<std::pair<int, std::string>> captured;
        SetSysLogSink(
            [&](int priority, const std::string& line) { captured.emplace_back(priority, line); });
        SysLog(LOG_WARNING, "n=%d", 42);
        SetSysLogSink(nullptr);
        QCOMPARE(int(captured.size()), 1);
        QCOMPARE(captured[0].first, LOG_WARNING);
        QCOMPARE(captured[0].second, std::string("n=42"));
        QCOMPARE(TestSupport::ReadRootFile("/var/log/messages"), before);
    }

    // A handler's line is written even while another thread is in the middle of a line
    // (maybe the thread the signal interrupted).
    void handlerLineBesideAnotherWriter()
    {
        std::promise<void> writing;
        std::promise<void> release;
        std::future<void> released = release.get_future();
        // A promise takes one value only, so a second line through this sink would throw. The
        // handler's line therefore has to go past it.
        SetSysLogSink([&](int, const std::string&) {
            writing.set_value();
            released.wait();
        });
        std::thread writer([] { SysLog(LOG_INFO, "a line of another thread"); });
        // Returns once the writer is inside the sink, so the handler's call surely meets an
        // unfinished line.
        writing.get_future().wait();
        PrepareSysLogFromHandler();
        SysLogFromHandler(LOG_ERR, "Caught Exit Signal 2!");
        // Has to come before join, as the writer waits in the sink until then.
        release.set_value();
        writer.join();
        SetSysLogSink(nullptr);
        QVERIFY(
            TestSupport::ReadRootFile("/var/log/messages").contains("]: Caught Exit Signal 2!\n"));
    }

    // A reply's time-out scales too, but not below a floor it never exceeds unscaled.
    void clockScales_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("ms");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("replyTimeout");
        QTest::newRow("real time") << 1.0 << 1000 << 1000 << 1000;
        QTest::newRow("half") << 0.5 << 1000 << 500 << 500;
        // 1000 ms scale to 10, which is under the floor, so the reply's time-out is raised to it.
        QTest::newRow("hundredth") << 0.01 << 1000 << 10 << Clock::REPLY_FLOOR_MS;
        // 10 ms scale to 0.1 and are raised to 1; the reply's time-out stays at the unscaled 10,
        // below the usual floor.
        QTest::newRow("never below 1 ms") << 0.01 << 10 << 1 << 10;
        QTest::newRow("zero stays zero") << 0.01 << 0 << 0 << 0;
        QTest::newRow("bad factor means real time") << -2.0 << 50 << 50 << 50;
    }
    void clockScales()
    {
        QFETCH(double, scale);
        QFETCH(int, ms);
        QFETCH(int, expected);
        QFETCH(int, replyTimeout);
        Clock::SetScale(scale);
        QCOMPARE(Clock::Scaled(ms), expected);
        QCOMPARE(Clock::ReplyTimeout(ms), replyTimeout);
        Clock::SetScale(1.0);
    }
};

QTEST_GUILESS_MAIN(TestSysLogClock)
#include "tst_syslogclock.moc"
