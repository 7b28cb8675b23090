/*
 * Checks that constructing a QELException writes a backtrace to both the printer log and
 * stacktrace.log, and that the log part still works when the file cannot be opened. The tests
 * count the BEGIN and END markers; the printer log may already hold some, so there the count from
 * before is subtracted. One test hooks the sanitizer's allocator to run the signal handler's
 * backtrace in the middle of an allocation and to count what that backtrace allocates.
 */
#include "core/backtrace.h"
#include "core/logger.h"
#include "core/qelexception.h"
#include "platform/sysroot.h"
#include "testsupport.h"

#include <QtTest>
#include <atomic>

// The address sanitizer's, absent from other builds.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onAllocation)(const volatile void*,
                                                                              size_t),
                                                         void (*onRelease)(const volatile void*))
    __attribute__((weak));

namespace {

// The text has accents, a dash and a Chinese character, so what() in any encoding but UTF-8 would
// not compare equal.
void ThrowFromHere()
{
    throw QELException(QString::fromUtf8("Kopf défaut – 頭"));
}

// Writes a handler's backtrace from inside the next allocation once armed, and counts the
// allocations that backtrace makes itself.
std::atomic<bool> backtraceArmed{false};
std::atomic<int> allocationsByBacktrace{0};
// Kept per thread, so that allocations made by other threads during the backtrace are not counted
// as its own.
thread_local bool inBacktrace = false;

void BacktraceInsideAllocation(const volatile void*, size_t)
{
    // An allocation made by the backtrace enters this hook again; it is counted and left at that,
    // so the hook cannot recurse.
    if (inBacktrace) {
        ++allocationsByBacktrace;
        return;
    }
    // The exchange tests and disarms in one step, so one allocation alone starts the backtrace
    // even if several threads allocate.
    if (!backtraceArmed.exchange(false))
        return;
    inBacktrace = true;
    dump_backtrace_in_handler(false);
    inBacktrace = false;
}

void IgnoreRelease(const volatile void*) {}

int LoggedBacktraceEnds()
{
    return QString::fromUtf8(TestSupport::PrinterLog()).count("**********BACKTRACE END***********");
}

} // namespace

class TestQELException : public QObject
{
    Q_OBJECT

private slots:
    void whatReturnsUtf8Text()
    {
        QCOMPARE(QByteArray(QELException("plain").what()), QByteArray("plain"));
        try {
            ThrowFromHere();
            QFAIL("no exception");
        } catch (const std::exception& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QString::fromUtf8("Kopf défaut – 頭"));
        }
    }

    void constructionAppendsBacktrace()
    {
        // With the old file gone, the counts in it are absolute: two exceptions, two backtraces.
        QFile::remove(SysRoot::AppDir() + "/stacktrace.log");
        const int logged = QString::fromUtf8(TestSupport::PrinterLog())
                               .count("**********BACKTRACE BEGIN***********");
        try {
            ThrowFromHere();
        } catch (const QELException&) {
        }
        // This one is constructed but not thrown, and still has to log. It also uses the char
        // const* constructor, where ThrowFromHere() uses the QString one.
        QELException second("again");

        const QString file =
            QString::fromUtf8(TestSupport::ReadRootFile("/usr/local/bin/stacktrace.log"));
        QCOMPARE(file.count("**********BACKTRACE BEGIN***********\n=== "), 2);
        QCOMPARE(file.count("**********BACKTRACE END***********\n"), 2);
        // The walk starts at the exception's constructor (in another unit: never inlined).
        for (const char* constructor : {"QString const&", "char const\\*"})
            QVERIFY(file.contains(QRegularExpression(
                QString(
                    R"(\n\(0\)\[0x[0-9a-f]{8,}\] : \(QELException::QELException\(%1\)\+0x[0-9a-f]+\)\n)")
                    .arg(constructor))));

        const QString log = QString::fromUtf8(TestSupport::PrinterLog());
        QCOMPARE(log.count("**********BACKTRACE BEGIN***********"), logged + 2);
        // In the printer log the frames follow one another on a line, separated by commas, where
        // the file has one frame per line.
        QVERIFY(log.contains(QRegularExpression(R"(, \(1\)\[0x[0-9a-f]{8,}\])")));
    }

    void backtraceFileIsRotatedOverOneMiB()
    {
        const QString path = SysRoot::AppDir() + "/stacktrace.log";
        // One byte over the limit is the smallest size that must cause a rotation.
        TestSupport::WriteRootFile("/usr/local/bin/stacktrace.log",
                                   QByteArray(MaxBacktraceFileSize + 1, 'x'));
        QELException rotated("rotate");
        // The old content moves to ".1" whole, and the new backtrace starts a fresh file instead
        // of being appended.
        QCOMPARE(QFileInfo(path + ".1").size(), qint64(MaxBacktraceFileSize + 1));
        QVERIFY(QFileInfo(path).size() < MaxBacktraceFileSize);
        QVERIFY(TestSupport::ReadRootFile("/usr/local/bin/stacktrace.log")
                    .startsWith("**********BACKTRACE BEGIN***********\n"));
    }

    // A signal that interrupts an allocation may find the allocator's lock held: the
    // handler's backtrace then allocates nothing, or it would wait for that lock forever.
    void handlerBacktraceInsideAllocationAllocatesNothing()
    {
        // The symbol is weak, so its address is null in a build without the sanitizer and must be
        // tested before the call.
        if (!__sanitizer_install_malloc_and_free_hooks)
            QSKIP("needs the address sanitizer's allocation hooks");
        PrepareBacktraceInHandler();
        QVERIFY(
            __sanitizer_install_malloc_and_free_hooks(BacktraceInsideAllocation, IgnoreRelease));
        // Reading the log allocates, so it is done before arming; otherwise it would set off the
        // backtrace itself.
        const int ends = LoggedBacktraceEnds();
        backtraceArmed = true;
        // The allocation of these 64 bytes is what fires the armed hook.
        const QByteArray allocated(64, 'x');
        // Proves that the hook ran; without this, a count of zero allocations would say nothing.
        QVERIFY(!backtraceArmed);
        QCOMPARE(allocationsByBacktrace.load(), 0);
        QCOMPARE(LoggedBacktraceEnds(), ends + 1);
    }

    void backtraceStillLoggedWithoutFile()
    {
        // A folder in the file's place: it cannot be opened, even as root.
        const QString path = SysRoot::AppDir() + "/stacktrace.log";
        QFile::remove(path);
        QVERIFY(QDir().mkpath(path));
        const int before = QString::fromUtf8(TestSupport::PrinterLog()).count("BACKTRACE END");
        QELException ex("no file");
        const int after = QString::fromUtf8(TestSupport::PrinterLog()).count("BACKTRACE END");
        QCOMPARE(after, before + 1);
        // Takes the folder away again, since it would block the file for whatever logs a backtrace
        // next.
        QDir(path).removeRecursively();
    }
};

QTEST_GUILESS_MAIN(TestQELException)
#include "tst_qelexception.moc"
