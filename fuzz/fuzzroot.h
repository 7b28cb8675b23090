#pragma once

#include "core/qelexception.h"
#include "platform/clock.h"
#include "platform/syslog.h"
#include "platform/sysroot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

// Fuzz runs keep every file they touch in a temporary platform root of their own, removed
// at exit. The many expected exceptions take no backtrace; the log, the system log and
// debug output stay quiet.
class FuzzRoot
{
public:
    FuzzRoot()
    {
        // In memory where the machine has it: job files are synced for every input.
        char inMemory[] = "/dev/shm/printer-fuzz-XXXXXX";
        char onDisk[] = "/tmp/printer-fuzz-XXXXXX";
        char* folder = mkdtemp(inMemory) ? inMemory : mkdtemp(onDisk);
        if (!folder)
            std::abort();
        path = folder;
        SysRoot::SetRoot(path);
        setenv("PRINTER_ROOT", folder, 1);
        QELException::SetBacktraces(false);
        SetSysLogSink([](int, const std::string&) {});
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    }
    ~FuzzRoot() { QDir(QString::fromStdString(path)).removeRecursively(); }

    std::string path;
};

// A check of a harness: a failed one is a finding.
inline void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// A check that, when it fails, says which it was and with what values before the abort.
__attribute__((format(printf, 2, 3))) inline void Check(bool condition, const char* format, ...)
{
    if (condition)
        return;
    std::fputs("Check failed: ", stderr);
    va_list values;
    va_start(values, format);
    std::vfprintf(stderr, format, values);
    va_end(values);
    std::fputc('\n', stderr);
    std::abort();
}

// The input as the file at `path`.
inline void WriteInput(const QString& path, const uint8_t* data, size_t size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered) ||
        file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        std::abort();
}

// For simulated boards that answer at once or never: a platform root, the application, a
// fast clock, and reply and sleep floors that do not hold every unanswered request and
// every poll for what a loaded machine needs.
inline void InitBoardFuzzing(int* argc, char*** argv)
{
    static FuzzRoot root;
    static QCoreApplication application(*argc, *argv);
    Clock::SetScale(0.001);
    Clock::SetReplyFloor(1);
    Clock::SetSleepFloorUs(1);
}
