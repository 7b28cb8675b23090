#include "core/logger.h"

#include "platform/sysroot.h"
#include "remote/sarvente.h"

#include <QDateTime>
#include <QDebug>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>

Logger::Logger(const QString& filename, const QString& module)
    : moduleName(module), logName(filename)
{
    if (!logName.isEmpty()) {
        logFile.setFileName(logName);
        OpenLogFile();
    }
}

Logger::~Logger()
{
    if (logFile.isOpen())
        logFile.close();
}

bool Logger::OpenLogFile()
{
    if (!logFile.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    logStream.setDevice(&logFile);
    return true;
}

Logger& Logger::operator<<(const QString& object)
{
    QMutexLocker lock(&logMutex);
    WriteLine(object);
    return *this;
}

// Formats on the stack and writes with one write(2): nothing here allocates, so the
// line gets out even when the interrupted thread holds the allocator's lock.
void Logger::WriteLineFromHandler(const char* text, int waitMs)
{
    const bool locked = logMutex.tryLock(waitMs);
    WriteRawLine(text);
    if (locked)
        logMutex.unlock();
}

void Logger::WriteRawLine(const char* text)
{
    const int fd = logFile.handle();
    if (fd < 0)
        return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%y-%b-%d, %H:%M:%S, ", &local);
    char line[1024];
    const int length = std::snprintf(line, sizeof line, "%s%s\n", stamp, text);
    if (length > 0 && write(fd, line, std::min<size_t>(size_t(length), sizeof line - 1)) < 0)
        return;
}

void Logger::WriteLine(const QString& text)
{
    if (!logFile.isOpen()) {
        qDebug().noquote() << (moduleName.isEmpty() ? text : moduleName + ": " + text);
        return;
    }
    const QString stamp = QDateTime::currentDateTime().toString("yy-MMM-dd, hh:mm:ss, ");
    logStream.setFieldWidth(0);
    if (!moduleName.isEmpty())
        logStream << moduleName << ": ";
    logStream << stamp << text << '\n';
    logStream.flush();
    if (enableSarvente)
        sarvente().SendLog(stamp + text);
    check_logfile();
}

// At most one rotation per line: when the active file cannot be moved away the
// reopened file stays over the limit, and the next line tries again.
void Logger::check_logfile()
{
    if (logFile.size() <= MaxLogFileSize)
        return;
    logStream.setDevice(nullptr);
    logFile.close();
    RotateGenerations();
    QFile::rename(logName, logName + ".1");
    logFile.setFileName(logName);
    OpenLogFile();
}

void Logger::RotateGenerations()
{
    for (int fileix = MaxLogFiles; fileix >= 1; --fileix) {
        const QString generation = logName + QStringLiteral(".%1").arg(fileix);
        if (!QFile::exists(generation))
            continue;
        if (fileix == MaxLogFiles)
            QFile::remove(generation);
        else
            QFile::rename(generation, logName + QStringLiteral(".%1").arg(fileix + 1));
    }
}

QString Logger::info(const QString& text)
{
    return tr("Info") + ", " + tr("Printer") + ", " + text;
}

QString Logger::event(const QString& text)
{
    return tr("Event") + ", " + tr("Printer") + ", " + text;
}

Logger& logger()
{
    static Logger theLogger(SysRoot::AppDir() + "/printerlog", QString());
    return theLogger;
}
