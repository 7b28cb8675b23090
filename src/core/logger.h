#pragma once

#include <QFile>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QTextStream>
#include <atomic>

class QEvent;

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

    // For the signal handlers: the log's lock is tried once for the whole handler; when
    // another thread (or the interrupted one) holds it, the handler writes without it
    // rather than wait.
    class HandlerLock
    {
    public:
        explicit HandlerLock(Logger& log) : log(log), locked(log.logMutex.tryLock()) {}
        ~HandlerLock()
        {
            if (locked)
                log.logMutex.unlock();
        }
        HandlerLock(const HandlerLock&) = delete;
        HandlerLock& operator=(const HandlerLock&) = delete;

    private:
        Logger& log;
        const bool locked;
    };
    // Async-signal-safe: the line goes straight to the file with one write(2), without
    // mirror or rotation, stamped with the time zone taken by PrepareSignalSafeTime().
    void WriteLineFromHandler(const char* text);

    void setEnableSarvente(bool enable) { enableSarvente = enable; }

    // "Info, Printer, " / "Event, Printer, " (translated words) followed by the text.
    static QString info(const QString& text);
    static QString event(const QString& text);

    // "Action, <group>, <name>" for an operator action code (MenuAction); a code
    // without a name gets "unknown (<code>)". Only returns text.
    static QString action_string(unsigned int op);
    // The log text of a key release or of one of the system's own events; empty for
    // events that are not logged. Only returns text.
    static QString event_string(QEvent* event);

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
    std::atomic<int> handlerFd{-1}; // the open log file's descriptor, for the handlers
};

// The process-wide log on "printerlog" in the application folder, made at first use.
Logger& logger();
