/*
 * Checks how a DataProcessor turns the byte stream of a print job into a stored job file, however
 * the stream is cut up or damaged. The tests build streams with JobStream, pass them to work()
 * through Feed or WorkOn, and compare the calls noted by a RecordingProcessor and the file in the
 * media folder. work() returns the number of bytes it did not use, and the caller has to put those
 * in front of the next ones. Other tests cover storage limits, checksum comparison and file names.
 * The media folder and the log capture are shared, so init() empties both first.
 */
#include "fakecommandrunner.h"
#include "jobs/dataprocessor.h"
#include "jobstream.h"
#include "platform/sysroot.h"
#include "recordingprocessor.h"
#include "syslogcapture.h"
#include "testsupport.h"

#include <QtTest>

// Lets a fault be the type of a QTest column; the macro has to stand at global scope, outside the
// anonymous namespace.
Q_DECLARE_METATYPE(JobStream::Fault)

namespace {

// Feeds `stream` as a receiver does: in pieces of `piece` bytes, each call getting the
// unconsumed tail of the one before followed by new bytes. Returns the tail kept at the end.
QByteArray Feed(DataProcessor& processor, const QByteArray& stream, int piece,
                QByteArray kept = QByteArray())
{
    // With pieces of 64 bytes and 59 left over, for example, the next buffer holds 59 old and up
    // to 64 new bytes, so a buffer can be longer than `piece`.
    for (int pos = 0; pos < stream.size(); pos += piece) {
        QByteArray buffer = kept + stream.mid(pos, piece);
        const int tail =
            processor.work(reinterpret_cast<unsigned char*>(buffer.data()), buffer.size());
        kept = buffer.right(tail);
    }
    return kept;
}

// Makes a single work() call and returns its unused byte count. The bytes are taken by value
// because work() wants a writable buffer, so nothing it does there reaches the caller's array.
int WorkOn(DataProcessor& processor, QByteArray bytes)
{
    return processor.work(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size());
}

QString MediaPath()
{
    return SysRoot::Path("/media/internal");
}
QString JobPath(const QString& name)
{
    return MediaPath() + '/' + name + ".tovarn";
}

// An absent file and an empty one give the same result here, so existence has to be checked
// separately.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A short stream keeps splitInvariance() quick: it replays the whole job for each offset, so its
// cost grows with the square of the length.
JobStream::Options SmallJob()
{
    JobStream::Options options;
    options.swathFires = 8;
    options.heads = 1;
    options.noPreview = true;
    return options;
}

// Job files of `size` bytes with modification times one minute apart, the first the oldest.
QStringList MakeJobFiles(int count, int size = 0)
{
    QStringList paths;
    const QDateTime start = QDateTime::currentDateTime().addDays(-1);
    for (int i = 0; i < count; ++i) {
        const QString path = JobPath(QStringLiteral("stored%1").arg(i, 2, 10, QChar('0')));
        QFile file(path);
        // Unbuffered, so that the bytes are in the file before its time is set; a write flushed on
        // closing would replace that time with the present one.
        file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        file.write(QByteArray(size, 'j'));
        file.setFileTime(start.addSecs(60 * i), QFileDevice::FileModificationTime);
        paths << path;
    }
    return paths;
}

} // namespace

class TestDataProcessor : public QObject
{
    Q_OBJECT

    TestSupport::SysLogCapture log;

private slots:
    // Runs before each test function and again before each data row, so no stored file or log line
    // carries over.
    void init()
    {
        QDir(MediaPath()).removeRecursively();
        QDir().mkpath(MediaPath());
        log.Clear();
    }

    void goldenJobFile_data()
    {
        QTest::addColumn<int>("layers");
        QTest::addColumn<bool>("checksum");
        QTest::addColumn<bool>("extras");
        QTest::newRow("one layer") << 1 << false << false;
        QTest::newRow("two layers with checksum") << 2 << true << false;
        QTest::newRow("queries and resync blocks") << 3 << true << true;
    }
    void goldenJobFile()
    {
        QFETCH(int, layers);
        QFETCH(bool, checksum);
        QFETCH(bool, extras);
        JobStream::Options options;
        options.name = QStringLiteral("golden");
        options.layers = layers;
        options.swathsPerLayer = 3;
        options.checksum = checksum;
        options.resync = extras;
        if (extras)
            options.queries = QStringList{"get status", "quazel search"};
        const JobStream::Job job = JobStream::Build(options);

        RecordingProcessor processor;
        // An empty tail after the last piece means that the job-done byte was consumed and nothing
        // is left waiting.
        QCOMPARE(Feed(processor, job.stream, DataProcessor::defaultReadWindow), QByteArray());

        // Queries are reported before the start of the job, one event each, in the order given.
        QStringList expected;
        for (const QString& query : options.queries)
            expected << "query:" + query;
        expected << "start:" + JobPath("golden") << "complete:" + JobPath("golden");
        QCOMPARE(processor.events, expected);
        QCOMPARE(ReadFile(JobPath("golden")), job.jobFile);
        // Completing a job clears its name and leaves the parser waiting for a command again.
        QCOMPARE(processor.jobName(), QString());
        QCOMPARE(processor.parserState(), int(DataProcessor::STATE_CMD));
    }

    // Whole, byte by byte and split at every offset: the same calls and the same file.
    void splitInvariance()
    {
        JobStream::Options options = SmallJob();
        options.layers = 2;
        options.checksum = true;
        options.resync = true;
        options.queries = QStringList{"get status"};
        const JobStream::Job job = JobStream::Build(options);

        RecordingProcessor whole;
        Feed(whole, job.stream, job.stream.size());
        QCOMPARE(ReadFile(JobPath("testjob")), job.jobFile);

        RecordingProcessor bytewise;
        // One new byte per call makes the parser stop at each possible place, in headers as well
        // as in data; dataBlocks must still count blocks and not pieces.
        Feed(bytewise, job.stream, 1);
        QCOMPARE(bytewise.events, whole.events);
        QCOMPARE(bytewise.dataBlocks, whole.dataBlocks);
        QCOMPARE(ReadFile(JobPath("testjob")), job.jobFile);

        // Both parts are non-empty, as the offset runs from 1 to size - 1. What the first call
        // leaves over goes in front of the second part, so the two calls together see the stream
        // once.
        for (int offset = 1; offset < job.stream.size(); ++offset) {
            RecordingProcessor split;
            const QByteArray kept = Feed(split, job.stream.left(offset), offset);
            QCOMPARE(Feed(split, job.stream.mid(offset), job.stream.size(), kept), QByteArray());
            QCOMPARE(split.events, whole.events);
            QCOMPARE(split.dataBlocks, whole.dataBlocks);
            QCOMPARE(ReadFile(JobPath("testjob")), job.jobFile);
        }
    }

    // `ending` is the event that closes the job, empty where none is expected. `stored` says
    // whether the file equals the job file built by JobStream. An empty `logged` skips the log
    // check.
    void brokenStreams_data()
    {
        QTest::addColumn<JobStream::Fault>("fault");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("logged");
        using F = JobStream::Fault;
        QTest::newRow("short unknown block skipped")
            << F::ShortUnknown << "complete" << true
            << "ip cmd unknown, blockcmd=200 blocklength=10";
        QTest::newRow("negative length dropped") << F::NegativeLength << "complete" << true << "";
        QTest::newRow("oversized checksum ignored")
            << F::BigChecksum << "complete" << true
            << "Checksum unknown(128), accepting file anyways.";
        // The mismatch is found after the data is written: the job is cancelled, yet at this level
        // the file still holds all its bytes.
        QTest::newRow("wrong checksum")
            << F::BadChecksum << "cancel" << true << "checksum failed: " + JobPath("testjob");
        QTest::newRow("command 7 breaks") << F::UnknownCommand << "abort" << false << "ip abort";
        QTest::newRow("long unknown breaks") << F::LongUnknown << "abort" << false << "ip abort";
        // Nothing tells the processor here that the connection has ended, so a job cut off stays
        // open, with just its start reported.
        QTest::newRow("truncated") << F::Truncated << "" << true << "";
        QTest::newRow("no job-done byte") << F::NoJobDone << "" << true << "";
    }
    void brokenStreams()
    {
        QFETCH(JobStream::Fault, fault);
        QFETCH(QString, ending);
        QFETCH(bool, stored);
        QFETCH(QString, logged);
        JobStream::Options options = SmallJob();
        options.fault = fault;
        const JobStream::Job job = JobStream::Build(options);

        RecordingProcessor processor;
        Feed(processor, job.stream, job.stream.size());
        // An unknown command first leaves the parser in STATE_UNKNOWN; the abort is carried out by
        // the following work() call, for which an empty buffer is enough.
        QCOMPARE(WorkOn(processor, QByteArray()), 0); // the next read
        QStringList expected{"start:" + JobPath("testjob")};
        if (!ending.isEmpty())
            expected << ending + ":" + JobPath("testjob");
        QCOMPARE(processor.events, expected);
        QCOMPARE(ReadFile(JobPath("testjob")) == job.jobFile, stored);
        if (!logged.isEmpty())
            QVERIFY2(log.Lines().filter(logged).size() == 1, qPrintable(log.Lines().join('\n')));
        if (ending == "abort") {
            QCOMPARE(processor.parserState(), int(DataProcessor::STATE_RECOVER));
            QCOMPARE(processor.jobName(), QString());
        }
    }

    // The file keeps block headers as they came: a command byte and a four-byte length, lowest
    // byte first. A block 3 without data therefore stores 03 00 00 00 00, while the name block and
    // the job-done byte leave no trace in the file. The block is still counted, with a length of
    // 0.
    void emptyDataBlockIsABareHeader()
    {
        RecordingProcessor processor;
        const QByteArray stream = JobStream::Block(255, "empty") + JobStream::Block(3, "") + "\xfe";
        Feed(processor, stream, stream.size());
        QCOMPARE(processor.dataBlocks, 1);
        QCOMPARE(processor.lastLengths, QList<int>{0});
        QCOMPARE(ReadFile(JobPath("empty")), QByteArray("\x03\0\0\0\0", 5));
        QCOMPARE(processor.events.last(), "complete:" + JobPath("empty"));
    }

    // The job-done command is a lone byte without a length, so two in a row are two commands. With
    // no job open each is logged, but no event is reported.
    void jobDoneWithoutJobReportsNothing()
    {
        RecordingProcessor processor;
        QCOMPARE(WorkOn(processor, "\xfe\xfe"), 0);
        QCOMPARE(processor.events, QStringList());
        QCOMPARE(log.Lines(), (QStringList{"CMD_JOB_DONE", "CMD_JOB_DONE"}));
    }

    // The first data byte is the kind and the rest is the checksum text, with a trailing NUL kept:
    // 00 'a' 'b' 'c' 00 gives kind 0 and four bytes of text. The largest block taken is 8192
    // bytes, which leaves 8191 for the text. One byte more gives kind 128 and no text, and an
    // empty block reads as kind 255.
    void checksumBlocks_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("checksum");
        QTest::newRow("md5 with NUL") << QByteArray("\0abc\0", 5) << 0 << QByteArray("abc\0", 4);
        QTest::newRow("kind only") << QByteArray(1, char(7)) << 7 << QByteArray();
        QTest::newRow("empty block ignored") << QByteArray() << 255 << QByteArray();
        QTest::newRow("8192 bytes taken")
            << QByteArray(8192, 'a') << int('a') << QByteArray(8191, 'a');
        QTest::newRow("8193 bytes too large") << QByteArray(8193, 'a') << 128 << QByteArray();
    }
    void checksumBlocks()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, kind);
        QFETCH(QByteArray, checksum);
        RecordingProcessor processor;
        // The result 0 shows that an oversized block is consumed too; left in the buffer, its data
        // would be taken for commands.
        QCOMPARE(WorkOn(processor, JobStream::Block(255, "job") + JobStream::Block(32, data)), 0);
        QCOMPARE(int(processor.kind()), kind);
        QCOMPARE(processor.checksumText(), checksum);
        QCOMPARE(processor.parserState(), int(DataProcessor::STATE_CMD));
    }

    void recoveryWaitsForTheResyncSequence()
    {
        RecordingProcessor processor;
        processor.abortTransfer();
        const QByteArray resync = JobStream::ResyncBlock();
        // Bytes that may begin the sequence are kept, so a sequence cut between two reads can
        // still be found.
        QCOMPARE(WorkOn(processor, resync.left(18)), 18);
        // Of these 58 bytes the 40 in front are dropped, so waiting in recovery does not pile up
        // input. WorkOn passes no tail on, so each buffer here begins afresh.
        QCOMPARE(WorkOn(processor, QByteArray(40, '\x40') + resync.left(18)), 18);
        QCOMPARE(processor.parserState(), int(DataProcessor::STATE_RECOVER));
        const QByteArray after = JobStream::Block(128, "get status");
        // What follows the sequence is parsed in the same call, here a query.
        QCOMPARE(WorkOn(processor, "garbage" + resync + after), 0);
        QCOMPARE(processor.events.last(), QString("query:get status"));
        QVERIFY(log.Has("ip re-sync sequence seen"));
    }

    // rxqueueIsEmpty() has a side effect: asked while the parser is in recovery, it answers true
    // and puts the parser back to STATE_CMD without a resync sequence. Before the abort it answers
    // false, even though nothing has been received yet.
    void pauseLeavesRecovery()
    {
        RecordingProcessor processor;
        QVERIFY(!processor.rxqueueIsEmpty());
        WorkOn(processor, JobStream::Block(255, "paused"));
        processor.abortTransfer();
        QVERIFY(processor.rxqueueIsEmpty());
        QCOMPARE(processor.parserState(), int(DataProcessor::STATE_CMD));
        QCOMPARE(processor.jobName(), QString());
        QVERIFY(log.Has("re-sync"));
    }

    // `result` is what the failing sink call returns. A short count is as much a failure as -1:
    // taking 4 bytes out of 10 aborts the job.
    void sinkFailureAbortsAndRecovers_data()
    {
        QTest::addColumn<QString>("sink");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("logged");
        QTest::newRow("start") << "start" << -1 << "ip failed to start block data";
        QTest::newRow("write") << "write" << -1 << "ip failed to write block data (len=10)";
        QTest::newRow("short write") << "write" << 4 << "ip failed to write block data (len=10)";
        QTest::newRow("last") << "last" << -1 << "ip failed to write last block data (len=10)";
    }
    void sinkFailureAbortsAndRecovers()
    {
        QFETCH(QString, sink);
        QFETCH(int, result);
        QFETCH(QString, logged);
        RecordingProcessor processor;
        processor.failStart = sink == "start";
        processor.failWrite = sink == "write";
        processor.failLast = sink == "last";
        processor.failResult = result;
        const QByteArray block = JobStream::Block(1, QByteArray(20, 'u'));
        // The block has 5 header bytes and 20 data bytes. The first 15 bytes carry the header and
        // 10 data bytes, which go to the plain write; the second call brings the last 10. Hence
        // len=10 in both messages. Once the job is aborted, remaining data is skipped up to the
        // resync block, and the query behind it is handled.
        WorkOn(processor, JobStream::Block(255, "failing") + block.left(15));
        WorkOn(processor, block.mid(15) + JobStream::ResyncBlock() + JobStream::Block(128, "q"));
        QCOMPARE(processor.events.mid(1, 1), QStringList{"abort:" + JobPath("failing")});
        QCOMPARE(processor.events.last(), QString("query:q"));
        QVERIFY2(log.Has(logged), qPrintable(log.Lines().join('\n')));
    }

    // A block that must be handled whole but cannot fit the read window never completes.
    void wholeBlockLargerThanTheWindowBreaksTheStream()
    {
        RecordingProcessor processor(64);
        // The window limits the data without its header: 64 data bytes pass, although the block
        // has 69. They arrive as 59 and 5, and the query runs when the tail and the new bytes make
        // up the whole text.
        const QByteArray fits = JobStream::Block(128, QByteArray(64, 'q'));
        QCOMPARE(Feed(processor, fits, 64), QByteArray());
        QCOMPARE(processor.events.size(), 1);
        const QByteArray tooLong = JobStream::Block(128, QByteArray(65, 'q'));
        // A length of 65 makes the parser give up while 59 data bytes are there, without keeping a
        // tail. The empty call below then turns STATE_UNKNOWN into STATE_RECOVER.
        QCOMPARE(Feed(processor, tooLong.left(64), 64), QByteArray());
        QCOMPARE(processor.parserState(), int(DataProcessor::STATE_UNKNOWN));
        QCOMPARE(WorkOn(processor, QByteArray()), 0);
        QCOMPARE(processor.parserState(), int(DataProcessor::STATE_RECOVER));
    }

    void headerSplitAndNegativeLength()
    {
        RecordingProcessor processor;
        // The command byte is consumed at once, but the length stays in the buffer until its four
        // bytes are there. The 2 bytes returned, 03 00, open the next call, which completes the
        // length 3 and brings the text.
        QCOMPARE(WorkOn(processor, QByteArray("\x80\x03\x00", 3)), 2);
        QCOMPARE(WorkOn(processor, QByteArray("\x03\x00\x00\x00get", 7)), 0);
        QCOMPARE(processor.events, QStringList{"query:get"});
        // A negative length drops the header; the next byte is a command again.
        QCOMPARE(WorkOn(processor,
                        QByteArray("\x05\xff\xff\xff\xff", 5) + JobStream::Block(128, "next")),
                 0);
        QCOMPARE(processor.events, (QStringList{"query:get", "query:next"}));
        QCOMPARE(processor.dataBlocks, 0);
    }

    void receivedLengthCountsStoredBytes()
    {
        const JobStream::Job job = JobStream::Build(SmallJob());
        RecordingProcessor processor;
        // The count matches the job file and not the stream: the block with the job name has been
        // received as well, but is not stored.
        Feed(processor, job.stream.left(job.stream.size() - 1), 1000); // all but job-done
        QCOMPARE(processor.received(), qint64(job.jobFile.size()));
    }

    void storageLimitAsksTheStoreToRemoveOldest()
    {
        // A limit of 20 has to leave room for one more job, so 22 - 20 + 1 = 3 of the stored ones
        // are to go, the oldest first.
        const QStringList stored = MakeJobFiles(22);
        RecordingProcessor processor;
        // freeSpace returns 0 or an errno value and writes the byte count through its argument;
        // the comma expression does both. With 2^40 bytes free, the number of jobs alone decides.
        processor.freeSpace = [](qint64* bytes) { return (*bytes = 1LL << 40), 0; };
        processor.checkMicroSD();
        QStringList expected;
        // "remove" asks for a removal, while "removed" in the next test reports one that is done.
        for (int i = 0; i < 3; ++i)
            expected << "remove:" + stored[i];
        QCOMPARE(processor.events, expected);
        QVERIFY(QFile::exists(stored[0])); // the job store deletes them
        QVERIFY(log.Has(
            QStringLiteral("job limit will be over on %1, jobs:22, limit:20").arg(MediaPath())));
    }

    // `freedAtOnce` tells, for each file, how far the measured free space rises once that file is
    // deleted.
    void lowSpaceDeletesOldestUntilEnough_data()
    {
        QTest::addColumn<QList<qint64>>("freedAtOnce");
        QTest::addColumn<int>("deleted");
        QTest::newRow("freed at once") << QList<qint64>{400, 400, 400, 400} << 2;
        // The job on show: its reader closes it only after the removal is reported.
        QTest::newRow("oldest held open") << QList<qint64>{0, 400, 400, 400} << 2;
        // Blocks round a file up: what is measured counts over the sizes deleted.
        QTest::newRow("more than its size") << QList<qint64>{800, 800, 800, 800} << 1;
    }
    // Jobs of 400 bytes, 300 bytes free, 1000 needed.
    void lowSpaceDeletesOldestUntilEnough()
    {
        // Space is enough once either figure reaches 1000: the space measured now, or the first
        // 300 bytes plus the sizes deleted. In the first row both are 700 and then 1100, so two
        // files go. With the oldest held open the measure is 300 and then 700, but the sizes still
        // give 1100 after two. With 800 freed per file the measure is 1100 after one, where the
        // sizes give 700.
        QFETCH(QList<qint64>, freedAtOnce);
        QFETCH(int, deleted);
        FakeCommandRunner runner;
        const QStringList stored = MakeJobFiles(4, 400);
        RecordingProcessor processor;
        // The limits are 20 jobs and 1000 free bytes; with four jobs the number of jobs plays no
        // part.
        processor.setStorageLimits({20, 1000});
        processor.freeSpace = [&](qint64* bytes) {
            *bytes = 300;
            for (int i = 0; i < stored.size(); ++i)
                *bytes += QFile::exists(stored[i]) ? 0 : freedAtOnce[i];
            return 0;
        };
        processor.checkMicroSD();
        QStringList expected;
        for (int i = 0; i < deleted; ++i)
            expected << "removed:" + stored[i];
        QCOMPARE(processor.events, expected);
        // Checks both sides of the border: the last file that had to go and the first that may
        // stay.
        QVERIFY(!QFile::exists(stored[deleted - 1]));
        QVERIFY(QFile::exists(stored[deleted]));
        // There are as many commands as deletions, so syncing is not put off until the last file
        // is gone.
        QCOMPARE(runner.Calls().size(), deleted);
        QCOMPARE(runner.Calls()[0].program, QString("/bin/sync"));
    }

    // In an empty folder there is nothing to delete, so the lack of space is logged and the check
    // returns. A measurement that fails is logged with its errno. Neither case reports a removal.
    void storageCheckFailures()
    {
        RecordingProcessor processor;
        processor.freeSpace = [](qint64* bytes) { return (*bytes = 0), 0; };
        processor.checkMicroSD();
        QVERIFY(log.Has("failed to free any space on " + MediaPath()));
        processor.freeSpace = [](qint64*) { return ENOENT; };
        processor.checkMicroSD();
        QVERIFY(log.Has(QStringLiteral("failed to check free space on %1, errno=%2")
                            .arg(MediaPath())
                            .arg(ENOENT)));
        QCOMPARE(processor.events, QStringList());
    }

    void fileListIsOldestFirst()
    {
        QStringList stored = MakeJobFiles(3);
        // The first name becomes the newest file, so sorting by name would give another result
        // than sorting by time. The file notes.txt, which lacks the job suffix, has to be left
        // out.
        QFile newest(stored[0]);
        QVERIFY(newest.open(QIODevice::Append));
        newest.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
        QFile other(MediaPath() + "/notes.txt");
        other.open(QIODevice::WriteOnly);
        QList<QFileInfo> list;
        DataProcessor::getFileList(MediaPath(), list);
        QStringList paths;
        for (const QFileInfo& info : list)
            paths << info.absoluteFilePath();
        QCOMPARE(paths, (QStringList{stored[1], stored[2], stored[0]}));
    }

    // The received text counts up to its first NUL, and that part has to equal the 32 lower-case
    // hex digits exactly. Bytes behind a NUL do no harm, while 31 digits, capitals or a blank
    // after the digest fail.
    void md5Comparison_data()
    {
        QTest::addColumn<QByteArray>("checksum");
        QTest::addColumn<bool>("matches");
        const QByteArray digest = JobStream::Md5Hex("job");
        QTest::newRow("exact") << digest << true;
        QTest::newRow("NUL-terminated") << digest + QByteArray(1, '\0') << true;
        QTest::newRow("text after NUL ignored") << digest + QByteArray("\0zz", 3) << true;
        QTest::newRow("upper case") << digest.toUpper() << false;
        QTest::newRow("cut short") << digest.left(31) << false;
        QTest::newRow("trailing blank") << digest + ' ' << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void md5Comparison()
    {
        QFETCH(QByteArray, checksum);
        QFETCH(bool, matches);
        const QString path = MediaPath() + "/md5.tovarn";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("job");
        file.close();
        RecordingProcessor processor;
        QCOMPARE(processor.verifyMD5AsciiChecksum(checksum, path), matches);
        QCOMPARE(DataProcessor::Md5AsciiMatches(checksum, JobStream::Md5Hex("job")), matches);
        // The digest of empty data is offered for a missing file: a file that cannot be read must
        // not pass as an empty one.
        QVERIFY(!processor.verifyMD5AsciiChecksum(JobStream::Md5Hex(""), path + ".missing"));
    }

    // A leading dot, slashes and control characters become "_", the name ends at a NUL, and an
    // empty name becomes "job". In "../../etc/passwd" the first dot and the three slashes are
    // replaced, which gives "_._.._etc_passwd".
    void hostileJobNamesStayInTheMediaFolder_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("file");
        QTest::newRow("plain") << QByteArray("shirt") << "shirt";
        QTest::newRow("slashes") << QByteArray("../../etc/passwd") << "_._.._etc_passwd";
        QTest::newRow("dot dot") << QByteArray("..") << "_.";
        QTest::newRow("hidden") << QByteArray(".x") << "_x";
        QTest::newRow("empty") << QByteArray() << "job";
        QTest::newRow("cut at NUL") << QByteArray("a\0/b", 4) << "a";
        QTest::newRow("control characters") << QByteArray("a\tb\x7f") << "a_b_";
        QTest::newRow("utf-8") << QByteArray("T-Shirt \xc3\xa9t\xc3\xa9")
                               << QString::fromUtf8("T-Shirt été");
        // A file name may have 255 bytes. Less 55 for eleven ".temp" suffixes and 7 for ".tovarn",
        // 193 are left for the name. Bytes count, not characters, and no character is split: 96
        // two-byte characters take 192 bytes, and one more would need 194.
        QTest::newRow("long") << QByteArray(300, 'a') << QString(193, 'a');
        QTest::newRow("long multibyte")
            << QByteArray("\xc3\xa9").repeated(100) << QString::fromUtf8("\xc3\xa9").repeated(96);
    }
    void hostileJobNamesStayInTheMediaFolder()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, file);
        RecordingProcessor processor;
        WorkOn(processor, JobStream::Block(255, name));
        QCOMPARE(processor.jobName(), JobPath(file));
        QCOMPARE(QFileInfo(processor.jobName()).absolutePath(), MediaPath());
        // The file exists as soon as the name block is handled, before any data has come.
        QVERIFY(QFile::exists(JobPath(file)));
        // Every ".temp" form still fits one file name.
        QVERIFY(QFileInfo(processor.jobName()).fileName().toUtf8().size() + 11 * 5 <= 255);
    }
};

QTEST_GUILESS_MAIN(TestDataProcessor)
#include "tst_dataprocessor.moc"
