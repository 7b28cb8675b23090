#pragma once

#include <QFile>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QTextStream>

// The running log: timestamped lines appended to a file, rotated over 1 MiB into five
// older generations, and mirrored to the remote management client while the mirror is on.
class Logger : public QObject
{
    Q_OBJECT

public:
    static const int MaxLogFileSize = 1048576;
    static const int MaxLogFiles = 5;

    Logger(const QString& filename, const QString& module);
    ~Logger() override;

    // Writes one whole line; every use writes its own line. Any thread.
    Logger& operator<<(const QString& object);

    void setEnableSarvente(bool enable) { enableSarvente = enable; }

    // "Info, Printer, " / "Event, Printer, " (translated words) followed by the text.
    static QString info(const QString& text);
    static QString event(const QString& text);

private:
    void WriteLine(const QString& text);
    void check_logfile();
    void RotateGenerations();
    bool OpenLogFile();

    QString moduleName;
    QString logName;
    QFile logFile;
    QTextStream logStream;
    QMutex logMutex;
    bool enableSarvente = true;
};

// The process-wide log on "printerlog" in the application folder, made at first use.
Logger& logger();
