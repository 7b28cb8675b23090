/*
 * Runs the printer as a real process against simulated devices and lets a test drive and watch it.
 * Start fills a root folder, then starts devsim, devbox and the printer in that order, waiting for
 * each to serve, because the printer's environment includes what devbox reports. After that a test
 * reaches devsim through a Unix socket and the printer through UDP queries and the job tool, and
 * reads the logs under the shared root. Stop ends the programs in reverse order and returns the
 * problems found as text, empty if there were none.
 */
#include "liveprinter.h"

#include "testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>
#include <QUdpSocket>
#include <climits>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// All limits are in milliseconds. START_MS bounds a program's launch and, separately, the wait
// until it serves, so one program may take up to 120 s.
constexpr int START_MS = 60000;
constexpr int QUERY_MS = 2000;
constexpr int TOOL_MS = 60000;
constexpr int CONTROL_MS = 30000;
constexpr int STOP_MS = 30000;
constexpr int POLL_MS = 50;
constexpr int EXIT_BY_SIGNAL = 3; // the printer's status after SIGTERM

// A port free for TCP and, when asked, for UDP too; 0 if none was found.
quint16 FreePort(bool udpToo)
{
    // The system picks the TCP port, and the UDP bind then tries the same number; if that is in
    // use, the next attempt gets another. Both sockets close on return, so the port is free but
    // not reserved.
    for (int attempt = 0; attempt < 50; ++attempt) {
        QTcpServer tcp;
        if (!tcp.listen(QHostAddress::Any, 0))
            continue;
        const quint16 port = tcp.serverPort();
        QUdpSocket udp;
        if (!udpToo || udp.bind(QHostAddress::Any, port))
            return port;
    }
    return 0;
}

// One line to a stream socket at `path`, the reply up to the server's end of it.
QByteArray Exchange(const QString& path, const QByteArray& line)
{
    const QByteArray local = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The copy below includes the terminating zero, so the path must be shorter than the array:
    // with Linux's 108 bytes, at most 107.
    if (size_t(local.size()) >= sizeof address.sun_path)
        return "error: control path too long";
    std::memcpy(address.sun_path, local.constData(), size_t(local.size()) + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0)
            close(fd);
        return "error: no devsim at " + local;
    }
    // Each read gives up after 30 s without data, so a silent server cannot hang the test; what
    // came until then is returned.
    timeval timeout{CONTROL_MS / 1000, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    const QByteArray sent = line + '\n';
    QByteArray reply;
    if (write(fd, sent.constData(), size_t(sent.size())) == ssize_t(sent.size())) {
        shutdown(fd, SHUT_WR); // one command: the reply ends with the connection
        char chunk[65536];
        ssize_t got;
        while ((got = read(fd, chunk, sizeof chunk)) > 0)
            reply.append(chunk, int(got));
    }
    close(fd);
    return reply;
}

bool ParseFrame(const QString& line, LivePrinter::Frame* frame)
{
    // Takes a line such as "12 340 bus a id=0x1f (group 1 device 2 msg 3 param 4) [0a ff]": index
    // 12, ms 340, from "bus a", not remote, two data bytes. The id is matched but not kept, since
    // its parts follow in brackets.
    static const QRegularExpression pattern(
        "^(\\d+) (\\d+) (.*) id=0x[0-9a-f]+ \\(group (\\d+) device (\\d+) msg (\\d+) param "
        "(\\d+)\\)( remote)? \\[([0-9a-f ]*)\\]$");
    const QRegularExpressionMatch match = pattern.match(line);
    if (!match.hasMatch())
        return false;
    frame->index = match.captured(1).toLongLong();
    frame->ms = match.captured(2).toLongLong();
    frame->from = match.captured(3);
    frame->group = match.captured(4).toInt();
    frame->device = match.captured(5).toInt();
    frame->message = match.captured(6).toInt();
    frame->parameter = match.captured(7).toInt();
    frame->remote = !match.captured(8).isEmpty();
    frame->data = QByteArray::fromHex(match.captured(9).remove(' ').toLatin1());
    return true;
}

// Waits for `done`, keeping the test's event loop running; false after `ms`.
template <typename Condition> bool WaitUntil(Condition done, int ms)
{
    // The condition is checked before the clock, so one that already holds succeeds even with a
    // limit of 0. A slow condition can overrun the limit by its own duration.
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QTest::qWait(POLL_MS);
    }
    return true;
}

// A file that cannot be opened reads as empty, so callers can poll a log before it exists.
QString ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

bool LivePrinter::Frame::Is(int group, int device, int message) const
{
    return this->group == group && this->device == device && this->message == message;
}

LivePrinter::LivePrinter(double timeScale)
    : timeScale(timeScale), root(TestSupport::Root() + "/devroot")
{
    devsim.name = "devsim";
    devbox.name = "devbox";
    printer.name = "printer";
}

// Covers tests that end without Stop. The printer goes first, so that devbox and devsim are still
// there while it shuts down; nothing is checked or reported here.
LivePrinter::~LivePrinter()
{
    for (Program* program : {&printer, &devbox, &devsim}) {
        if (program->process && program->process->state() != QProcess::NotRunning) {
            program->process->terminate();
            if (!program->process->waitForFinished(STOP_MS))
                program->process->kill();
        }
    }
}

// Returns an empty string on success, else the reason. A failure leaves the programs started so
// far running, for Stop or the destructor to end.
QString LivePrinter::Start(const std::function<void(const QString& root)>& beforePrinter)
{
    QDir().mkpath(root);
    QProcess layout;
    layout.start(LIVE_MAKE_DEVROOT, {root, LIVE_BUILD_DIR});
    if (!layout.waitForFinished(TOOL_MS) || layout.exitCode() != 0)
        return "make-devroot failed: " + QString::fromUtf8(layout.readAllStandardError());
    // A sanitized printer reserves terabytes of address space; against this computer's
    // total it would always be short of memory and ask for a restart after every print.
    QFile meminfo(root + "/proc/meminfo");
    // 2^40 kB is 1 PiB, well above the terabytes reserved. It has to be written before the printer
    // starts.
    if (!meminfo.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        meminfo.write("MemTotal: 1099511627776 kB\n") < 0)
        return "cannot write " + meminfo.fileName();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PRINTER_ROOT", root);
    environment.insert("PRINTER_TIME_SCALE", QString::number(timeScale));
    QString failure = StartProgram(devsim, LIVE_DEVSIM_PROGRAM, {root}, environment);
    if (failure.isEmpty())
        failure = WaitForDevsim();
    // A copy, so that devbox's settings and the screen, port and sanitizer settings below reach
    // only the printer.
    QProcessEnvironment printerEnvironment = environment;
    if (failure.isEmpty())
        failure = StartDevbox(&printerEnvironment);
    if (!failure.isEmpty())
        return failure;

    // Picked only now, because FreePort reserves nothing and the waits above would give other
    // programs more time to take the ports. The job port must be free for UDP too, as Query sends
    // its datagrams there.
    vncPort = FreePort(false);
    jobPort = FreePort(true);
    if (vncPort == 0 || jobPort == 0)
        return "no free port";
    printerEnvironment.insert("QT_QPA_PLATFORM",
                              QStringLiteral("vnc:size=1280x800:port=%1").arg(vncPort));
    printerEnvironment.insert("PRINTER_JOB_PORT", QString::number(jobPort));
    // Its ends by signal or power-down are no place for a leak report.
    printerEnvironment.insert("ASAN_OPTIONS",
                              printerEnvironment.value("ASAN_OPTIONS") + ":detect_leaks=0");
    // The root is filled and both simulators serve, so the test can still change files before the
    // printer starts.
    if (beforePrinter)
        beforePrinter(root);
    failure = StartProgram(printer, LIVE_PRINTER_PROGRAM, {}, printerEnvironment);
    if (failure.isEmpty())
        failure = WaitForScreen();
    return failure;
}

// The screen on its port: a port taken meanwhile by another program would leave the
// printer without one, and a VNC client would meet the other program.
QString LivePrinter::WaitForScreen() const
{
    // The message goes to stderr, which StartProgram directs into errorFile.
    const QString serving = QStringLiteral("QVncServer created on port %1").arg(vncPort);
    return WaitWhileRunning(
        printer, [&] { return ReadText(printer.errorFile).contains(serving); },
        "the printer serves no screen");
}

QString LivePrinter::WaitWhileRunning(const Program& program, const std::function<bool()>& ready,
                                      const QString& failure) const
{
    // The wait also stops when the program ends, so a crash at startup is reported at once with
    // its stderr, not after 60 s. The last check makes a program that became ready but has ended
    // count as failed.
    const auto running = [&] { return program.process->state() == QProcess::Running; };
    if (!WaitUntil([&] { return !running() || ready(); }, START_MS) || !running())
        return failure + ": " + ReadText(program.errorFile);
    return QString();
}

QString LivePrinter::StartProgram(Program& program, const QString& path,
                                  const QStringList& arguments,
                                  const QProcessEnvironment& environment)
{
    program.process = std::make_unique<QProcess>();
    program.errorFile = root + "/var/log/" + program.name + ".stderr";
    program.process->setProcessEnvironment(environment);
    program.process->setWorkingDirectory(root);
    program.process->setStandardOutputFile(QProcess::nullDevice());
    // A file instead of a pipe, so the text can be read both while the program runs and after its
    // end.
    program.process->setStandardErrorFile(program.errorFile);
    program.process->start(path, arguments);
    if (!program.process->waitForStarted(START_MS))
        return program.name + " did not start: " + program.process->errorString();
    return QString();
}

QString LivePrinter::WaitForDevsim() const
{
    // Until the socket accepts connections, Exchange answers with a text starting with "error";
    // the first other reply shows that commands get through.
    return WaitWhileRunning(
        devsim, [&] { return !Devsim("help").startsWith("error"); }, "devsim did not serve");
}

// devbox writes the printer's settings for reaching it once it serves.
QString LivePrinter::StartDevbox(QProcessEnvironment* printerEnvironment)
{
    const QString settings = root + "/run/devbox.env";
    // A file left by an earlier run in this root would look like a ready devbox and pass on its
    // old settings.
    QFile::remove(settings);
    QString failure = StartProgram(devbox, LIVE_DEVBOX_PROGRAM, {root}, *printerEnvironment);
    if (!failure.isEmpty())
        return failure;
    // Size rather than existence is tested, since a file just created may still be empty.
    failure = WaitWhileRunning(
        devbox, [&] { return QFileInfo(settings).size() > 0; }, "devbox did not serve");
    if (!failure.isEmpty())
        return failure;
    // Only the first '=' separates name and value: "A=b=c" sets A to "b=c".
    for (const QString& line : ReadText(settings).split('\n', Qt::SkipEmptyParts))
        printerEnvironment->insert(line.section('=', 0, 0), line.section('=', 1));
    return QString();
}

QString LivePrinter::Devsim(const QString& command) const
{
    const QByteArray reply = Exchange(root + "/run/devsim.ctl", command.toUtf8());
    return QString::fromUtf8(reply.endsWith('\n') ? reply.chopped(1) : reply);
}

std::vector<LivePrinter::Frame> LivePrinter::Frames(qint64 from) const
{
    std::vector<Frame> frames;
    // Each reply ends with a line "next N", and the following request starts from N: after "next
    // 42" comes "frames 42". A reply with that line alone ends the loop, and so does one without
    // it, such as an error text.
    for (;;) {
        QStringList lines = Devsim(QStringLiteral("frames %1").arg(from)).split('\n');
        // Splitting even an empty reply gives one item, so there is a last line to take.
        const QString next = lines.takeLast();
        if (lines.isEmpty() || !next.startsWith("next "))
            return frames;
        for (const QString& line : lines) {
            Frame frame;
            if (ParseFrame(line, &frame))
                frames.push_back(frame);
            else
                qWarning("devsim frame line not understood: %s", qPrintable(line));
        }
        from = next.section(' ', 1).toLongLong();
    }
}

qint64 LivePrinter::NextFrame() const
{
    // No frame should have so high an index, so the reply is just "next N" and no frames are
    // transferred. A reply without a number there gives 0.
    return Devsim(QStringLiteral("frames %1").arg(LLONG_MAX)).section(' ', 1).toLongLong();
}

QString LivePrinter::Query(const QString& text) const
{
    // A new socket for each query keeps a late reply to an earlier one from being taken for this
    // answer. No reply within 2 s gives an empty string.
    QUdpSocket socket;
    socket.writeDatagram(text.toLatin1(), QHostAddress::LocalHost, jobPort);
    if (!socket.waitForReadyRead(QUERY_MS))
        return QString();
    QByteArray reply(int(socket.pendingDatagramSize()), Qt::Uninitialized);
    socket.readDatagram(reply.data(), reply.size());
    return QString::fromLatin1(reply);
}

QString LivePrinter::State() const
{
    // Empty when the printer did not answer or its reply has no such element.
    static const QRegularExpression pattern("<state>(.*)</state>");
    return pattern.match(Query("get status")).captured(1);
}

bool LivePrinter::WaitForState(const QString& state, int ms) const
{
    // An unanswered query takes 2 s, so the wait can last about that much longer than asked.
    return WaitUntil([&] { return State() == state; }, ms);
}

QString LivePrinter::RunTool(const QStringList& arguments) const
{
    QProcess tool;
    tool.start(LIVE_JOBTOOL_PROGRAM, arguments);
    // Also false when the tool could not be started. One still running is killed when its QProcess
    // is destroyed.
    if (!tool.waitForFinished(TOOL_MS))
        return "error: jobtool did not finish";
    const QString output = QString::fromUtf8(tool.readAllStandardOutput());
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return "error: " + QString::fromUtf8(tool.readAllStandardError()) + output;
    return output;
}

QString LivePrinter::MakeJob(const QString& stream, const QStringList& options,
                             const QString& expectedJobFile) const
{
    QStringList arguments = QStringList{"make"} + options + QStringList{stream};
    if (!expectedJobFile.isEmpty())
        arguments.append(expectedJobFile);
    return RunTool(arguments);
}

QString LivePrinter::SendJob(const QString& stream) const
{
    // The job port is chosen anew in each Start, so the tool has to be told.
    return RunTool({"send", "--port", QString::number(jobPort), stream});
}

QString LivePrinter::Log() const
{
    return ReadText(root + "/usr/local/bin/printerlog");
}

bool LivePrinter::WaitForLog(const QString& text, int ms, int skip) const
{
    // The first `skip` characters are ignored: a test that takes the log's length before an
    // action, say 500, and passes it here is not satisfied by an older match.
    return WaitUntil([&] { return Log().mid(skip).contains(text); }, ms);
}

QString LivePrinter::StateLine(const QString& state)
{
    return "Printer State: " + state;
}

QString LivePrinter::SystemLog() const
{
    return ReadText(root + "/var/log/messages");
}

bool LivePrinter::WaitForSystemLog(const QString& text, int ms, int skip) const
{
    return WaitUntil([&] { return SystemLog().mid(skip).contains(text); }, ms);
}

int LivePrinter::WaitForPrinterEnd(int ms)
{
    if (!printer.process || !printer.process->waitForFinished(ms))
        return -1;
    // Tells Ended that the test waited for this end, so the exit code is not compared with the one
    // for SIGTERM.
    printer.endedByItself = true;
    return printer.process->exitStatus() == QProcess::NormalExit ? printer.process->exitCode() : -2;
}

QString LivePrinter::Ended(Program& program, int expectedStatus) const
{
    // Start may have failed before it reached this program.
    if (!program.process)
        return QString();
    if (program.process->state() != QProcess::NotRunning) {
        ::kill(pid_t(program.process->processId()), SIGTERM);
        if (!program.process->waitForFinished(STOP_MS)) {
            program.process->kill();
            program.process->waitForFinished(STOP_MS);
            // After a forced kill the exit status says nothing about the program, so the checks
            // below are left out.
            return program.name + " did not end on SIGTERM\n";
        }
    } else if (program.endedByItself) {
        // Accepts whatever code the program chose; a crash is still reported, through exitStatus.
        expectedStatus = program.process->exitCode();
    }
    QString problems;
    // A program that ended before it was asked to is caught here too: a printer that quit with 0
    // does not match 3.
    if (program.process->exitStatus() != QProcess::NormalExit ||
        program.process->exitCode() != expectedStatus)
        problems += QStringLiteral("%1 ended with status %2, not %3\n")
                        .arg(program.name)
                        .arg(program.process->exitCode())
                        .arg(expectedStatus);
    // The exit status alone is not enough: by default UBSan prints its finding and lets the
    // program go on.
    const QString errors = ReadText(program.errorFile);
    if (errors.contains("runtime error:") || errors.contains("ERROR: AddressSanitizer"))
        problems += program.name + " had a sanitizer finding:\n" + errors;
    return problems;
}

QString LivePrinter::Stop()
{
    // The printer has ended before its logs are read, so its last lines are included.
    QString problems = Ended(printer, EXIT_BY_SIGNAL);
    if (Log().contains("BACKTRACE"))
        problems += "the printer logged a backtrace\n";
    const QString systemLog = ReadText(root + "/var/log/messages");
    // FreePort's result may be outdated by the time the printer binds; these messages tell a lost
    // port from a fault in the printer.
    for (const char* failure : {"Failed to bind udp port", "Failed to listen on tcp port"}) {
        if (systemLog.contains(failure))
            problems += QStringLiteral("the printer's job port was taken: %1\n").arg(failure);
    }
    // Unlike the printer, these two are expected to end with status 0 on SIGTERM.
    problems += Ended(devbox, 0);
    problems += Ended(devsim, 0);
    return problems;
}

QString LivePrinter::ShotFolder()
{
    QString folder = qEnvironmentVariable("PRINTER_ACCEPTANCE_SHOTS");
    // An unset variable and an empty one both lead to the default folder.
    if (folder.isEmpty())
        folder = TestSupport::Root() + "/shots";
    QDir().mkpath(folder);
    return folder;
}
