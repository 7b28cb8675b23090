#pragma once

#include "platform/syslog.h"
#include "platform/sysroot.h"

#include <QDir>
#include <cstdlib>
#include <string>

// Fuzz runs keep every file they touch (logs, backtraces, job files) in a temporary
// platform root of their own, removed at exit, and keep the system log quiet.
class FuzzRoot
{
public:
    FuzzRoot()
    {
        char folder[] = "/tmp/printer-fuzz-XXXXXX";
        if (!mkdtemp(folder))
            std::abort();
        path = folder;
        SysRoot::SetRoot(path);
        setenv("PRINTER_ROOT", folder, 1);
        QDir().mkpath(SysRoot::AppDir());
        SetSysLogSink([](int, const std::string&) {});
    }
    ~FuzzRoot() { QDir(QString::fromStdString(path)).removeRecursively(); }

    std::string path;
};
