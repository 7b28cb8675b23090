/*
 * Checks the time zone and clock settings by their traces: files and a link under SysRoot, and the
 * commands that setting the date runs. init() writes a known zone table and clears the zone file
 * and the link before each test and each data row, so no case depends on the one before. The zone
 * tests then call TimeZone and read the files back. The date tests mostly put a FakeCommandRunner
 * in place and compare the calls it recorded, while the last one lets stub programs run.
 */
#include "controller/datetime.h"
#include "controller/timezone.h"
#include "fakecommandrunner.h"
#include "platform/sysroot.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QtTest>
#include <unistd.h>

// Lets a CommandResult be stored in a QVariant, which a test data column and QFETCH need.
Q_DECLARE_METATYPE(CommandResult)

using TestSupport::ReadRootFile;
using TestSupport::WriteRootFile;

namespace {

const QString ZONE_TABLE = QStringLiteral("/usr/share/zoneinfo/zone.tab");

// A table with awkward rows: comments, a row that starts with a blank, one with two fields, an
// empty line, a zone listed twice and a zone that is really a path. Six rows have a usable third
// field, and the list test expects those six.
const QByteArray TABLE = "# tz zone descriptions\n"
                         "#code\tcoordinates\tTZ\tcomments\n"
                         "DE\t+5230+01322\tEurope/Berlin\tmost of Germany\n"
                         " XX\t+0000+00000\tBlank/Led\n"
                         "FR\t+4852+00220\tEurope/Paris\n"
                         "ZZ\t+0000+00000\n"
                         "US\t+340308-1181434\tAmerica/Los_Angeles\tPacific\n"
                         "\n"
                         "AR\t-3436-05827\tAmerica/Argentina/Buenos_Aires\n"
                         "XX\t+0000+00000\tEurope/Berlin\n"
                         "XX\t+0000+00000\t../../etc/passwd\n";

// Gives the target as stored in the link, without following it, so a dangling link can be checked
// too. The result is a null string when the path is missing or isn't a link.
QString RawLinkText()
{
    char buffer[512] = {};
    const QByteArray link = QFile::encodeName(SysRoot::Path("/etc/localtime"));
    // readlink() adds no terminating NUL, so the length of the text comes from its return value.
    const ssize_t n = readlink(link.constData(), buffer, sizeof buffer - 1);
    return n < 0 ? QString() : QString::fromUtf8(buffer, int(n));
}

} // namespace

class TestClockZone : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        WriteRootFile(ZONE_TABLE, TABLE);
        QDir().mkpath(SysRoot::Path("/etc"));
        // Removes the link itself and not its target, so a link left by an earlier case goes even
        // when it dangles.
        QFile::remove(SysRoot::Path("/etc/localtime"));
        QFile::remove(SysRoot::Path("/etc/timezone"));
    }

    void zoneListHoldsTheThirdFieldsSorted()
    {
        // A zone listed twice stays twice, and the path sorts first because '.' comes before the
        // letters. The list is plain table content; SetTimeZone() has to refuse the path by
        // itself.
        QCOMPARE(
            TimeZone::GetTimeZoneList(),
            QStringList({"../../etc/passwd", "America/Argentina/Buenos_Aires",
                         "America/Los_Angeles", "Europe/Berlin", "Europe/Berlin", "Europe/Paris"}));
        // A missing table gives an empty list, not an error or a default entry.
        QFile::remove(SysRoot::Path(ZONE_TABLE));
        QVERIFY(TimeZone::GetTimeZoneList().isEmpty());
    }

    void zoneInForce_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("zone");
        QTest::newRow("name and newline") << QByteArray("Europe/Paris\n") << "Europe/Paris";
        // The length is given because the constructor would otherwise stop at the NUL: 12
        // characters, the NUL, "junk" and the newline make 18.
        QTest::newRow("up to a NUL") << QByteArray("Europe/Paris\0junk\n", 18) << "Europe/Paris";
        // A zone file that is there but names nothing counts like a missing one.
        QTest::newRow("empty") << QByteArray() << "America/Los_Angeles";
        QTest::newRow("newline only") << QByteArray("\n") << "America/Los_Angeles";
    }
    void zoneInForce()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, zone);
        WriteRootFile("/etc/timezone", content);
        QCOMPARE(TimeZone::GetTimeZone(), zone);
    }

    void missingZoneFileGivesTheDefault()
    {
        QCOMPARE(TimeZone::GetTimeZone(), QStringLiteral("America/Los_Angeles"));
    }

    void choosingAZoneReplacesFileAndLink()
    {
        // Starts from a regular file, since symlink() fails on a name that exists: the old entry
        // has to be replaced, whatever its kind.
        WriteRootFile("/etc/localtime", "a regular file");
        TimeZone tz;
        QSignalSpy changed(&tz, &TimeZone::TimeZoneChanged);
        tz.SetTimeZone(QStringLiteral("America/Argentina/Buenos_Aires"));
        QCOMPARE(ReadRootFile("/etc/timezone"), QByteArray("America/Argentina/Buenos_Aires\n"));
        QVERIFY(QFileInfo(SysRoot::Path("/etc/localtime")).isSymLink());
        // No zone file under the root: the link dangles, as it may.
        QCOMPARE(RawLinkText(),
                 QStringLiteral("/usr/share/zoneinfo/America/Argentina/Buenos_Aires"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed[0][0].toString(), QStringLiteral("America/Argentina/Buenos_Aires"));
        // The temporary name must not be left behind once the link is in place.
        QVERIFY(!QFile::exists(SysRoot::Path("/etc/localtime.new")));

        // The second change finds the link made by the first one, so replacing an existing,
        // dangling link is covered as well.
        tz.SetTimeZone(QStringLiteral("Europe/Paris"));
        QCOMPARE(TimeZone::GetTimeZone(), QStringLiteral("Europe/Paris"));
        QCOMPARE(RawLinkText(), QStringLiteral("/usr/share/zoneinfo/Europe/Paris"));
    }

    void zoneOutsideTheTableIsRefused_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::newRow("unknown") << "Mars/Olympus";
        // This text is in the table, so being listed isn't enough to be accepted.
        QTest::newRow("path in the table") << "../../etc/passwd";
        // Both halves are valid zones on their own; the text as a whole must still be refused.
        QTest::newRow("newline") << "Europe/Paris\nEurope/Berlin";
        QTest::newRow("empty") << "";
    }
    void zoneOutsideTheTableIsRefused()
    {
        QFETCH(QString, zone);
        // A valid zone is in force beforehand, so a refused call that wrote or emptied the file
        // would show.
        WriteRootFile("/etc/timezone", "Europe/Berlin\n");
        TimeZone tz;
        QSignalSpy changed(&tz, &TimeZone::TimeZoneChanged);
        tz.SetTimeZone(zone);
        QCOMPARE(ReadRootFile("/etc/timezone"), QByteArray("Europe/Berlin\n"));
        QVERIFY(!QFileInfo(SysRoot::Path("/etc/localtime")).isSymLink());
        QCOMPARE(changed.count(), 0);
    }

    void dateTextPadsTheHourWithABlank_data()
    {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("text");
        // Two blanks: one separates date and time, the other fills the hour to two places. Month
        // and day stay unpadded, minutes and seconds get a zero.
        QTest::newRow("morning") << QDateTime(QDate(2024, 3, 7), QTime(9, 5, 7))
                                 << "2024-3-7  9:05:07";
        // The 999 milliseconds are cut off; rounding would give 23:59:01.
        QTest::newRow("evening") << QDateTime(QDate(2031, 12, 31), QTime(23, 59, 0, 999))
                                 << "2031-12-31 23:59:00";
    }
    void dateTextPadsTheHourWithABlank()
    {
        QFETCH(QDateTime, when);
        QFETCH(QString, text);
        FakeCommandRunner runner;
        QVERIFY(DateTime::SetDateTime(when));
        const QList<Command> calls = runner.Calls();
        // Compared before the list is indexed. The order matters as well: hwclock -w copies the
        // system time to the hardware clock, so the date must be set first.
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls[0].program, QStringLiteral("/bin/date"));
        QCOMPARE(calls[0].arguments, QStringList({"-s", text}));
        QCOMPARE(calls[0].timeoutMs, DateTime::DATE_TIMEOUT_MS);
        QCOMPARE(calls[1].program, QStringLiteral("/sbin/hwclock"));
        QCOMPARE(calls[1].arguments, QStringList({"-w", "-l", "-f", "/dev/rtc1"}));
        QVERIFY(calls[1].timeoutMs > 0);
    }

    void failedDateCommandLeavesTheRealTimeClock_data()
    {
        QTest::addColumn<CommandResult>("result");
        QTest::newRow("exit 1") << FakeCommandRunner::Exited(1);
        // A command stopped at its time limit has the flag set besides an exit code of -1.
        CommandResult hung = FakeCommandRunner::Exited(-1);
        hung.timedOut = true;
        QTest::newRow("killed after its limit") << hung;
        QTest::newRow("never started") << CommandResult();
    }
    void failedDateCommandLeavesTheRealTimeClock()
    {
        QFETCH(CommandResult, result);
        FakeCommandRunner runner;
        runner.Script("/bin/date", result);
        QVERIFY(!DateTime::SetDateTime(2024, 3, 7, 9, 5, 7));
        // One call means that hwclock was not run; it would have stored the unchanged system time
        // as if it were the new one.
        QCOMPARE(runner.Calls().size(), 1);
    }

    void implausibleDateRunsNothing_data()
    {
        QTest::addColumn<QList<int>>("fields");
        QTest::newRow("month 13") << QList<int>{2024, 13, 1, 0, 0, 0};
        // 2024 is a leap year, so 29 February would pass and 30 is the first day that doesn't
        // exist.
        QTest::newRow("30 February") << QList<int>{2024, 2, 30, 0, 0, 0};
        QTest::newRow("hour 24") << QList<int>{2024, 1, 1, 24, 0, 0};
        QTest::newRow("second 60") << QList<int>{2024, 1, 1, 0, 0, 60};
        // A real date that is refused for its year alone, as is 1 January 2100 below.
        QTest::newRow("year 1999") << QList<int>{1999, 12, 31, 0, 0, 0};
        QTest::newRow("year 2100") << QList<int>{2100, 1, 1, 0, 0, 0};
    }
    void implausibleDateRunsNothing()
    {
        QFETCH(QList<int>, fields);
        FakeCommandRunner runner;
        // The setter takes these fields as unsigned char. The values in the table are below 256,
        // so the casts don't wrap them into valid ones.
        QVERIFY(!DateTime::SetDateTime(fields[0], uchar(fields[1]), uchar(fields[2]),
                                       uchar(fields[3]), uchar(fields[4]), uchar(fields[5])));
        QVERIFY(runner.Calls().isEmpty());
    }

    void stubsUnderTheRootRecordTheDate()
    {
        // No FakeCommandRunner here: the commands are really started and the stubs note how they
        // were called. The lines are compared by their ends, so what is noted before the program
        // path doesn't matter, and both blanks in the date must arrive.
        TestSupport::StubCommands({"/bin/date", "/sbin/hwclock"});
        QVERIFY(DateTime::SetDateTime(2024, 3, 7, 9, 5, 7));
        const QList<QByteArray> lines = TestSupport::Commands().split('\n');
        QVERIFY(lines[0].endsWith("/bin/date -s 2024-3-7  9:05:07"));
        QVERIFY(lines[1].endsWith("/sbin/hwclock -w -l -f /dev/rtc1"));
    }
};

QTEST_GUILESS_MAIN(TestClockZone)
#include "tst_clockzone.moc"
