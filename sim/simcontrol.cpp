/*
 * Turns lines of text into calls on the simulated machine and gives back text replies, either
 * directly through Execute or, through Serve, to clients of a local stream socket. A line is split
 * into words: the first picks a handler from the command map and the rest are its arguments. The
 * built-in handlers put CAN frames on the bus and list its log. Handlers run on the thread that
 * calls Execute or Serve, and no lock guards the map, so commands have to be added before another
 * thread starts serving.
 */
#include "sim/simcontrol.h"

#include "devices/canid.h"
#include "sim/simbus.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int SERVE_POLL_MS = 100;
constexpr int MAX_LINE = 1024;
constexpr size_t FRAMES_PER_REPLY = 2000;

int ListenStream(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path's closing zero byte has to fit too, so a path of exactly the field's size is
    // refused.
    if (path.size() >= sizeof address.sun_path)
        return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // A socket file left by an earlier run would make bind fail with EADDRINUSE.
    unlink(path.c_str());
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, 4) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Loops because send may take only part of the bytes. MSG_NOSIGNAL turns a hung-up peer into an
// error instead of a SIGPIPE, and the rest of the reply is then dropped.
void WriteAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t sent =
            send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (sent <= 0)
            return;
        done += sent;
    }
}

} // namespace

SimControl::SimControl(SimBus& bus) : bus(bus)
{
    Add("help", "help", [this](const QStringList&) { return Help(); });
    Add("frame", "frame <identifier> [<byte>...] (numbers decimal or 0x hexadecimal)",
        [this](const QStringList& arguments) { return InjectFrame(arguments); });
    Add("frames",
        QStringLiteral("frames [<from>]  (logged frames from that running number on: "
                       "<number> <ms> <frame>, at most %1, then the number to ask from next)")
            .arg(FRAMES_PER_REPLY),
        [this](const QStringList& arguments) { return ListFrames(arguments); });
}

// A command added under a name already in the map replaces the earlier one.
void SimControl::Add(const QString& command, const QString& usage, Handler handler)
{
    commands.insert(command, {usage, std::move(handler)});
}

QString SimControl::Execute(const QString& line) const
{
    // simplified() also strips a carriage return, so lines ending in CR LF work.
    QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return Error("empty command");
    const auto command = commands.find(words.takeFirst());
    if (command == commands.end())
        return Error("unknown command; try help");
    return command->handler(words);
}

bool SimControl::ParseNumber(const QString& text, long long min, long long max, long long* value)
{
    bool ok = false;
    // The base is given explicitly, so "010" is ten and not an octal eight.
    const long long parsed = text.startsWith("0x", Qt::CaseInsensitive)
                                 ? text.mid(2).toLongLong(&ok, 16)
                                 : text.toLongLong(&ok, 10);
    if (!ok || parsed < min || parsed > max)
        return false;
    *value = parsed;
    return true;
}

QString SimControl::Help() const
{
    QStringList usages;
    for (const Command& command : commands)
        usages.append(command.usage);
    return usages.join('\n');
}

// "frame 0x123 1 0xFF" sends the bytes 01 FF under identifier 0x123. The frame goes out only after
// every byte has parsed, so a bad one sends nothing.
QString SimControl::InjectFrame(const QStringList& arguments) const
{
    long long id = 0;
    if (arguments.isEmpty() || arguments.size() > 9 ||
        !ParseNumber(arguments[0], 0, CAN_EFF_MASK, &id))
        return Error("usage: frame <identifier> [<byte>...], at most 8 bytes");
    QByteArray data;
    for (int i = 1; i < arguments.size(); ++i) {
        long long byte = 0;
        if (!ParseNumber(arguments[i], 0, 0xFF, &byte))
            return Error("bad byte " + arguments[i]);
        data.append(char(byte));
    }
    bus.Send(SimFrame::Make(int(id), data), "control");
    return Ok();
}

// A client pages through the log by passing the last line's number back as `from`: when the last
// frame listed has index 41, the reply ends with "next 42".
QString SimControl::ListFrames(const QStringList& arguments) const
{
    long long from = 0;
    if (arguments.size() > 1 ||
        (arguments.size() == 1 && !ParseNumber(arguments[0], 0, LLONG_MAX, &from)))
        return Error("usage: frames [<from>]");
    const std::vector<SimFrame> frames = bus.Frames(from, FRAMES_PER_REPLY);
    QStringList lines;
    for (const SimFrame& frame : frames)
        lines.append(
            QStringLiteral("%1 %2 %3").arg(frame.index).arg(frame.ms).arg(frame.Describe()));
    // Where to ask from next time; past the end of the log, its end.
    const qint64 next =
        frames.empty() ? std::min<qint64>(from, bus.NextIndex()) : frames.back().index + 1;
    lines.append(QStringLiteral("next %1").arg(next));
    return lines.join('\n');
}

bool SimControl::Serve(const std::string& path, const std::atomic<bool>& stop) const
{
    const int listener = ListenStream(path);
    if (listener < 0)
        return false;
    std::map<int, QByteArray> pending; // connection -> bytes of an unfinished line
    while (!stop.load()) {
        std::vector<pollfd> watched{{listener, POLLIN, 0}};
        for (const auto& connection : pending)
            watched.push_back({connection.first, POLLIN, 0});
        // The timeout bounds how long a set `stop` goes unnoticed while clients are silent.
        if (poll(watched.data(), watched.size(), SERVE_POLL_MS) <= 0)
            continue;
        for (const pollfd& entry : watched) {
            if (!entry.revents)
                continue;
            if (entry.fd == listener) {
                const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0)
                    pending[fd];
                continue;
            }
            char chunk[512];
            const ssize_t got = recv(entry.fd, chunk, sizeof chunk, 0);
            QByteArray& buffer = pending[entry.fd];
            if (got > 0)
                buffer.append(chunk, int(got));
            int end;
            // A read may end anywhere in a line: after "hel" and then "p\nfra", "help" is executed
            // and "fra" waits for the next read.
            while ((end = buffer.indexOf('\n')) >= 0) {
                WriteAll(entry.fd, Execute(QString::fromUtf8(buffer.left(end))).toUtf8() + '\n');
                buffer.remove(0, end + 1);
            }
            // Complete lines are already taken out here, so the limit applies to the unfinished
            // rest alone. A line cut off by a hang-up is dropped unexecuted.
            if (got <= 0 || buffer.size() > MAX_LINE) {
                close(entry.fd);
                pending.erase(entry.fd);
            }
        }
    }
    for (const auto& connection : pending)
        close(connection.first);
    close(listener);
    unlink(path.c_str());
    return true;
}
