/*
 * Writes log lines by two paths. Normal lines go under the mutex through the text stream, then to
 * the mirror, and are followed by the size check; signal handlers write straight to the descriptor
 * in handlerFd. Opening, rotation and destruction must keep that descriptor in step with the file.
 */
#include "core/logger.h"

#include "platform/signalsafe.h"
#include "platform/sysroot.h"
#include "remote/sarvente.h"

#include <QDateTime>
#include <QDebug>
#include <ctime>

Logger::Logger(const QString& filename, const QString& module)
    : moduleName(module), logName(filename)
{
    // Without a file name the lines go to qDebug instead.
    if (!logName.isEmpty()) {
        logFile.setFileName(logName);
        OpenLogFile();
    }
}

Logger::~Logger()
{
    // Cleared before the close so that a handler starting later does not pick up a closed
    // descriptor.
    handlerFd = -1;
    if (logFile.isOpen())
        logFile.close();
}

bool Logger::OpenLogFile()
{
    if (!logFile.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    logStream.setDevice(&logFile);
    handlerFd = logFile.handle();
    return true;
}

Logger& Logger::operator<<(const QString& object)
{
    // The mutex is not recursive, so nothing called from WriteLine may log through this object.
    QMutexLocker lock(&logMutex);
    WriteLine(object);
    return *this;
}

void Logger::WriteLineFromHandler(const char* text)
{
    SignalSafeText line;
    line.LogStamp(std::time(nullptr)) << text << '\n';
    line.WriteTo(handlerFd.load());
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
    // The stream lets go of the file before it is closed and moved; OpenLogFile attaches it again.
    logStream.setDevice(nullptr);
    handlerFd = -1;
    logFile.close();
    RotateGenerations();
    QFile::rename(logName, logName + ".1");
    logFile.setFileName(logName);
    OpenLogFile();
}

void Logger::RotateGenerations()
{
    // Runs from the oldest down, so each target name is free: .5 is removed, .4 becomes .5, and so
    // on until .1 becomes .2.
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
