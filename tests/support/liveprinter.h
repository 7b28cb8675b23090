#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

// The whole printer as an operator meets it: a fresh dev root inside the test program's
// root (laid out as scripts/run does), with devsim, devbox and the printer program run as
// separate processes. The printer's screen is served by VNC on a free port and its job
// port is a free one too, so several run side by side. Everything is driven from outside:
// devsim's control socket, UDP queries, the job tool.
class LivePrinter
{
public:
    // One frame of devsim's frame log.
    struct Frame
    {
        qint64 index = 0; // running number on the bus
        qint64 ms = 0;    // since devsim started its bus
        QString from;     // "client <n>", a board's name, "fpga", "control"
        int group = 0;
        int device = 0;
        int message = 0;
        int parameter = 0;
        bool remote = false;
        QByteArray data;

        bool Is(int group, int device, int message) const;
    };

    // `timeScale` scales every delay of the printer and devsim (PRINTER_TIME_SCALE).
    explicit LivePrinter(double timeScale = 0.1);
    ~LivePrinter(); // ends what still runs
    LivePrinter(const LivePrinter&) = delete;
    LivePrinter& operator=(const LivePrinter&) = delete;

    // Lays out the root and starts devsim, devbox and the printer; an error text on failure.
    // `beforePrinter` may change the laid-out root before the printer starts.
    QString Start(const std::function<void(const QString& root)>& beforePrinter = {});

    QString Root() const { return root; }
    quint16 VncPort() const { return vncPort; }
    quint16 JobPort() const { return jobPort; }

    // A devsim control command and its reply (several lines for some commands).
    QString Devsim(const QString& command) const;
    // devsim's frames from running number `from` on, oldest first.
    std::vector<Frame> Frames(qint64 from = 0) const;
    // The running number the next frame will get.
    qint64 NextFrame() const;

    // A UDP query to the printer and its reply; empty without a reply.
    QString Query(const QString& text) const;
    // The <state> of the status reply; empty without a reply.
    QString State() const;
    bool WaitForState(const QString& state, int ms) const;

    // jobtool make with `options` into `stream`, and the job file the printer must store
    // for it into `expectedJobFile` unless empty; jobtool's output, or an error text.
    QString MakeJob(const QString& stream, const QStringList& options,
                    const QString& expectedJobFile = QString()) const;
    // jobtool send to the printer's job port; jobtool's output, or an error text.
    QString SendJob(const QString& stream) const;

    // The printer's log file.
    QString Log() const;
    // Waits until the log holds `text` past its first `skip` characters.
    bool WaitForLog(const QString& text, int ms, int skip = 0) const;
    // The log's line for the printer entering `state`.
    static QString StateLine(const QString& state);
    // The system log file; each box the printer shows and closes has a line there.
    QString SystemLog() const;
    // Waits until the system log holds `text` past its first `skip` characters.
    bool WaitForSystemLog(const QString& text, int ms, int skip = 0) const;

    // Waits until the printer program ended by itself; its exit status, -1 if it still
    // runs, -2 after a crash.
    int WaitForPrinterEnd(int ms);
    // Ends every program still running (SIGTERM) and checks how each ended: devsim and
    // devbox with 0, the printer with the status of an end by signal unless it had ended
    // by itself, and nothing a sanitizer found. An empty text when all is well.
    QString Stop();

    // Where a test puts what it wants to keep (screenshots): $PRINTER_ACCEPTANCE_SHOTS or
    // a folder in the root.
    static QString ShotFolder();

private:
    struct Program
    {
        QString name;
        std::unique_ptr<QProcess> process;
        QString errorFile;
        bool endedByItself = false;
    };

    QString StartProgram(Program& program, const QString& path, const QStringList& arguments,
                         const QProcessEnvironment& environment);
    // Waits until `ready` while `program` runs; `failure` and its error output if not.
    QString WaitWhileRunning(const Program& program, const std::function<bool()>& ready,
                             const QString& failure) const;
    QString WaitForDevsim() const;
    QString WaitForScreen() const;
    QString StartDevbox(QProcessEnvironment* printerEnvironment);
    QString RunTool(const QStringList& arguments) const;
    QString Ended(Program& program, int expectedStatus) const;

    double timeScale;
    QString root;
    quint16 vncPort = 0;
    quint16 jobPort = 0;
    Program devsim;
    Program devbox;
    Program printer;
};
