// The simulated printer hardware for a platform root: creates what the printer program
// probes, serves the CAN bus at <root>/run/can0.sock, the carriage's USB device at
// <root>/dev/carriage, and takes commands, one per line,
// on <root>/run/devsim.ctl. Runs until SIGINT or SIGTERM. The root is a laid-out one
// (scripts/make-devroot): devsim makes no root of its own.
//   devsim [--screen <size>] <root>  serve the root, the frame buffer <size> large
//   devsim <root> <command...>       send one command to the devsim serving the root
#include "platform/instancelock.h"
#include "platform/printergadget.h"
#include "platform/sysroot.h"
#include "sim/simcontrol.h"
#include "sim/simprinter.h"
#include "sim/simsticks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSize>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const CONTROL_PATH = "/run/devsim.ctl";
const char* const LOCK_PATH = "/run/devsim.lock";
// The screens the printer program lays out.
const QSize SCREENS[] = {{1280, 800}, {1024, 768}, {1024, 600}};

const char USAGE[] =
    "usage: devsim [--screen 1280x800|1024x768|1024x600] <platform root>\n"
    "         serve the root (laid out by scripts/make-devroot; screen 1280x800 by default)\n"
    "       devsim <platform root> <command>...\n"
    "         send one command to the devsim serving the root (command help lists them)\n";

// What the command line asks for; `failure` is set when it asks for nothing runnable.
struct Invocation
{
    QString root;
    QSize screen = SimPanel::DEFAULT_SCREEN;
    QByteArrayList command;
    bool help = false;
    QString failure;
};

bool ParseScreen(const QString& text, QSize* screen)
{
    for (const QSize& known : SCREENS) {
        if (text == QStringLiteral("%1x%2").arg(known.width()).arg(known.height())) {
            *screen = known;
            return true;
        }
    }
    return false;
}

// A folder the printer's files were laid out in: it holds the application folder.
QString WhyNotRoot(const QString& root)
{
    if (!QFileInfo(root).isDir())
        return QStringLiteral("%1 is no folder").arg(root);
    if (!QFileInfo(root + "/usr/local/bin").isDir())
        return QStringLiteral("%1 is no platform root (no usr/local/bin; lay one out with "
                              "scripts/make-devroot)")
            .arg(root);
    return QString();
}

Invocation Parse(const QStringList& arguments)
{
    Invocation invocation;
    int next = 0;
    if (arguments.value(0) == "--help" || arguments.value(0) == "-h") {
        invocation.help = true;
        return invocation;
    }
    if (arguments.value(0) == "--screen") {
        if (!ParseScreen(arguments.value(1), &invocation.screen)) {
            invocation.failure = QStringLiteral("no such screen: %1").arg(arguments.value(1));
            return invocation;
        }
        next = 2;
    }
    const QString root = arguments.value(next);
    if (root.isEmpty() || root.startsWith('-')) {
        invocation.failure = root.isEmpty() ? QStringLiteral("no platform root")
                                            : QStringLiteral("unknown option %1").arg(root);
        return invocation;
    }
    invocation.failure = WhyNotRoot(root);
    invocation.root = QDir(root).absolutePath();
    for (const QString& word : arguments.mid(next + 1))
        invocation.command.append(word.toLocal8Bit());
    if (next > 0 && !invocation.command.isEmpty())
        invocation.failure = QStringLiteral("--screen goes with serving a root, not a command");
    return invocation;
}

std::atomic<bool>& Stop()
{
    static std::atomic<bool> stop{false};
    return stop;
}

void OnSignal(int)
{
    Stop().store(true);
}

// Sends one command line to a running devsim and prints its reply line.
int SendCommand(const QByteArray& line)
{
    const std::string path = SysRoot::Path(std::string(CONTROL_PATH));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (path.size() >= sizeof address.sun_path || fd < 0) {
        std::fprintf(stderr, "devsim: bad control path %s\n", path.c_str());
        return 1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        write(fd, line.constData(), size_t(line.size())) != ssize_t(line.size())) {
        std::fprintf(stderr, "devsim: no devsim serves %s\n", path.c_str());
        close(fd);
        return 1;
    }
    shutdown(fd, SHUT_WR); // one command: the reply ends with the connection
    QByteArray reply;
    char chunk[512];
    ssize_t got;
    while ((got = read(fd, chunk, sizeof chunk)) > 0)
        reply.append(chunk, int(got));
    close(fd);
    std::fputs(reply.constData(), stdout);
    return reply.startsWith("error") || reply.isEmpty() ? 1 : 0;
}

// Plays the USB host on the gadget stand-in: writes the stream, reading away whatever
// the printer answers meanwhile (query replies) so neither side blocks the other.
QString SendOverGadget(int master, const QString& streamPath)
{
    QFile file(streamPath);
    if (master < 0 || !file.open(QIODevice::ReadOnly))
        return SimControl::Error("cannot read " + streamPath);
    const QByteArray stream = file.readAll();
    qint64 sent = 0;
    while (sent < stream.size()) {
        pollfd ready{master, POLLIN | POLLOUT, 0};
        if (poll(&ready, 1, 10000) <= 0)
            return SimControl::Error("the printer does not read the gadget");
        char answer[4096];
        if (ready.revents & POLLIN && read(master, answer, sizeof answer) < 0)
            return SimControl::Error("gadget read failed");
        if (ready.revents & POLLOUT) {
            const ssize_t written = write(master, stream.constData() + sent,
                                          size_t(std::min<qint64>(stream.size() - sent, 65536)));
            if (written < 0 && errno != EAGAIN && errno != EINTR)
                return SimControl::Error("gadget write failed");
            sent += std::max<ssize_t>(written, 0);
        }
    }
    return SimControl::Ok();
}

// The caller's paths in a command: a relative one is made absolute against the caller's
// folder, since the devsim that serves the root runs in a folder of its own.
QByteArrayList WithAbsolutePaths(QByteArrayList words)
{
    int path = -1;
    if (words.size() == 2 && words[0] == "usb")
        path = 1;
    else if (words.size() == 4 && words[0] == "stick" && words[1] == "plug")
        path = 3;
    if (path > 0)
        words[path] =
            QFile::encodeName(QDir::current().absoluteFilePath(QFile::decodeName(words[path])));
    return words;
}

} // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const Invocation invocation = Parse(arguments);
    if (invocation.help) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (!invocation.failure.isEmpty()) {
        std::fprintf(stderr, "devsim: %s\n%s", qPrintable(invocation.failure), USAGE);
        return 2;
    }
    SysRoot::SetRoot(invocation.root.toStdString());
    if (!invocation.command.isEmpty())
        return SendCommand(WithAbsolutePaths(invocation.command).join(' ') + '\n');
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    QDir().mkpath(SysRoot::Path("/run"));
    if (InstanceLock::Take(SysRoot::Path(std::string(LOCK_PATH))) ==
        InstanceLock::Result::HeldElsewhere) {
        std::fprintf(stderr, "devsim: another devsim serves %s\n", SysRoot::Root().c_str());
        return 1;
    }
    SimPrinter printer;
    printer.CoupleHeadVoltages();
    // Nothing in a run reads the carriage's transfer log, which would keep the image data
    // of thousands of transfers.
    printer.fpga.SetLogging(false);
    const QString failure = printer.Serve(invocation.screen);
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "devsim: %s\n", qPrintable(failure));
        return 1;
    }
    // The USB printer gadget with no host on it: the printer opens it quietly.
    int gadgetSlave = -1;
    const std::string gadgetPath = SysRoot::Path(std::string(PrinterGadget::DEVICE_PATH));
    const int gadgetMaster = PrinterGadget::CreateStandIn(gadgetPath, &gadgetSlave);
    if (gadgetMaster < 0)
        std::fprintf(stderr, "devsim: cannot lay out the USB printer gadget\n");
    else
        fcntl(gadgetMaster, F_SETFL, fcntl(gadgetMaster, F_GETFL) | O_NONBLOCK);
    SimControl control(printer.bus);
    printer.AddCommands(control);
    SimSticks sticks;
    sticks.AddCommands(control);
    control.Add("usb", "usb <stream path>  (a print stream sent over the USB printer gadget)",
                [gadgetMaster](const QStringList& arguments) {
                    if (arguments.size() != 1)
                        return SimControl::Error("usage: usb <stream file>");
                    return SendOverGadget(gadgetMaster, arguments[0]);
                });

    const std::string controlPath = SysRoot::Path(std::string(CONTROL_PATH));
    const bool served = control.Serve(controlPath, Stop());
    if (!served)
        std::fprintf(stderr, "devsim: cannot serve commands at %s\n", controlPath.c_str());
    close(gadgetMaster);
    close(gadgetSlave);
    if (gadgetMaster >= 0)
        unlink(gadgetPath.c_str());
    return served ? 0 : 1;
}
