#pragma once

#include "platform/syslog.h"
#include "platform/sysroot.h"

#include <QDir>
#include <cstdlib>
#include <string>

// Fuzz runs keep every file they touch in a temporary platform root of their own, removed
// at exit. The root has no application folder, so the log and the backtraces of the many
// expected exceptions are not written; the system log and debug output stay quiet.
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
        SetSysLogSink([](int, const std::string&) {});
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    }
    ~FuzzRoot() { QDir(QString::fromStdString(path)).removeRecursively(); }

    std::string path;
};
