/*
 * Tests Logger's three outputs: the log file, the queue in sarvente() that mirrors its lines, and
 * the debug output used when no file can be opened. Each test works on a log path in a freshly
 * emptied folder and with a drained queue, because both are shared by the whole class. The later
 * tests fill the file to a size near MaxLogFileSize and log one more line, to see when the file is
 * rotated and how the numbered generations move up.
 */
#include "core/logger.h"
#include "remote/sarvente.h"

#include <QtTest>

namespace {

// 9 characters of date, 8 of time and two separators of 2 make 21, given month names of three
// letters.
const int StampLength = 21; // "yy-MMM-dd, hh:mm:ss, "

// A file that cannot be opened gives the same empty result as an empty one, so tests for absence
// use QFile::exists.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failing QVERIFY here leaves only this helper; the test is marked as failed but carries on.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

class TestLogger : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString LogPath() const { return dir.path() + "/printerlog"; }

private slots:
    void init()
    {
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        sarvente().TakeLogBatch();
        // One batch need not hold the whole queue, so batches are taken until none is left.
        while (sarvente().QueuedLineCount() > 0)
            sarvente().TakeLogBatch();
    }

    void lineFormat()
    {
        Logger log(LogPath(), QString());
        const QDateTime before = QDateTime::currentDateTime();
        (log << Logger::info("Printer Application Quit")) << "second";
        const QList<QByteArray> lines = ReadAll(LogPath()).split('\n');
        // Two lines and the empty rest after the last line feed: each << writes a line of its own.
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[2].isEmpty());
        const QRegularExpression form(
            R"(^(\d\d-[A-Z][a-z]{2}-\d\d, \d\d:\d\d:\d\d), Info, Printer, Printer Application Quit$)");
        const QRegularExpressionMatch match = form.match(QString::fromUtf8(lines[0]));
        QVERIFY2(match.hasMatch(), lines[0].constData());
        const QDateTime stamp = QDateTime::fromString(match.captured(1), "yy-MMM-dd, hh:mm:ss");
        // Parsing a two-digit year can give 19yy, so the stamp may match either as read or a
        // hundred years later, within five seconds.
        QVERIFY(qAbs(stamp.addYears(100).secsTo(before)) < 5 || qAbs(stamp.secsTo(before)) < 5);
        QVERIFY(lines[1].endsWith(", second"));
    }

    void infoAndEventPrefixes()
    {
        QCOMPARE(Logger::info("x"), QString("Info, Printer, x"));
        QCOMPARE(Logger::event("y"), QString("Event, Printer, y"));
    }

    void modulePrefixOnFileLinesOnly()
    {
        Logger log(LogPath(), "MOD");
        log << "  text with\nline feed  ";
        const QByteArray file = ReadAll(LogPath());
        QVERIFY(file.startsWith("MOD: "));
        QVERIFY(file.endsWith(", " "  text with\nline feed  \n"));
        const QStringList mirrored = sarvente().TakeLogBatch();
        QCOMPARE(mirrored.size(), 1);
        QVERIFY(!mirrored[0].startsWith("MOD"));
        QVERIFY(mirrored[0].endsWith(", " "  text with\nline feed"));
        // The text has 23 characters; the mirrored copy loses the two trailing spaces but keeps
        // the leading ones, which leaves 21. The line in the file keeps them all.
        QCOMPARE(mirrored[0].size(), StampLength + 21);
    }

    void mirrorSwitchedOff()
    {
        Logger log(LogPath(), QString());
        log.setEnableSarvente(false);
        log << "quiet";
        QCOMPARE(sarvente().QueuedLineCount(), 0);
        QVERIFY(ReadAll(LogPath()).endsWith("quiet\n"));
    }

    void noFileGoesToDebugOutput()
    {
        Logger none(QString(), "M");
        // Must be announced before the line is logged; the test fails if the message never comes.
        // The text has the module prefix but no time stamp.
        QTest::ignoreMessage(QtDebugMsg, "M: to debug");
        none << "to debug";
        Logger unopenable(dir.path(), QString()); // a folder cannot be opened as a file
        QTest::ignoreMessage(QtDebugMsg, "plain");
        unopenable << "plain";
        QCOMPARE(sarvente().QueuedLineCount(), 0);
    }

    void rotatesOnlyAboveTheLimit()
    {
        const QByteArray text(100, 'x');
        // 21 + 100 + 1 for the line feed makes 122. The file is filled to 122 bytes below the
        // limit, so the first line lands exactly on it and nothing rotates yet.
        const int lineLength = StampLength + text.size() + 1;
        WriteAll(LogPath(), QByteArray(Logger::MaxLogFileSize - lineLength, 'a'));
        Logger log(LogPath(), QString());
        log << QString::fromLatin1(text);
        QCOMPARE(QFileInfo(LogPath()).size(), qint64(Logger::MaxLogFileSize));
        QVERIFY(!QFile::exists(LogPath() + ".1"));

        // The line that crosses the limit is written first and moves away with the old file, so it
        // ends ".1" and the current log has no bytes.
        log << "over";
        QCOMPARE(QFileInfo(LogPath()).size(), qint64(0));
        QVERIFY(ReadAll(LogPath() + ".1").endsWith(", over\n"));
        log << "after";
        QVERIFY(ReadAll(LogPath()).endsWith(", after\n"));
    }

    void shiftsGenerations_data()
    {
        QTest::addColumn<QList<int>>("present");
        // 0 stands for the current log and -1 for a file that must not exist.
        QTest::addColumn<QList<int>>("expectedSources"); // generation i+1 came from this one
        QTest::newRow("all five") << QList<int>{1, 2, 3, 4, 5} << QList<int>{0, 1, 2, 3, 4};
        // The old ".2" becomes ".3" and the log becomes ".1", so nothing is left to fill ".2".
        QTest::newRow("only .2") << QList<int>{2} << QList<int>{0, -1, 2, -1, -1};
        QTest::newRow("none") << QList<int>{} << QList<int>{0, -1, -1, -1, -1};
    }
    void shiftsGenerations()
    {
        QFETCH(QList<int>, present);
        QFETCH(QList<int>, expectedSources);
        for (int generation : present)
            WriteAll(LogPath() + QString(".%1").arg(generation), "gen" + QByteArray::number(generation));
        // Filled exactly to the limit, so that a single line triggers the rotation.
        WriteAll(LogPath(), QByteArray(Logger::MaxLogFileSize, 'a'));
        Logger log(LogPath(), QString());
        log << "rotate";
        for (int generation = 1; generation <= Logger::MaxLogFiles; ++generation) {
            const QString path = LogPath() + QString(".%1").arg(generation);
            const int source = expectedSources[generation - 1];
            if (source < 0)
                QVERIFY2(!QFile::exists(path), qPrintable(path));
            else if (source == 0)
                QVERIFY(ReadAll(path).endsWith(", rotate\n"));
            else
                QCOMPARE(ReadAll(path), "gen" + QByteArray::number(source));
        }
        QVERIFY(!QFile::exists(LogPath() + ".6"));
        QCOMPARE(QFileInfo(LogPath()).size(), qint64(0));
    }

    void unmovableFileDoesNotLoop()
    {
        // Non-empty folders on every generation's name: nothing can be deleted or moved.
        for (int generation = 1; generation <= Logger::MaxLogFiles; ++generation) {
            const QString path = LogPath() + QString(".%1").arg(generation);
            QDir().mkpath(path);
            WriteAll(path + "/keep", "k");
        }
        // Already above the limit, so both lines below meet a rotation that cannot succeed.
        WriteAll(LogPath(), QByteArray(Logger::MaxLogFileSize + 10, 'a'));
        Logger log(LogPath(), QString());
        log << "first";
        log << "second";
        const QByteArray file = ReadAll(LogPath());
        // The last 28 bytes are the second line, stamp included, so this shows that "first" stands
        // directly before it in the same file.
        QVERIFY(file.endsWith(", first\n" + file.right(StampLength + 7)));
        QVERIFY(file.endsWith(", second\n"));
    }
};

QTEST_GUILESS_MAIN(TestLogger)
#include "tst_logger.moc"
