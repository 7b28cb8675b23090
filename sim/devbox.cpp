// The test management box for dev runs: answers discovery on 127.0.0.1 and serves the
// box's HTTP resources there, on free ports. Writes the printer's settings for reaching
// it to <root>/run/devbox.env and records every datagram and request, with the uploaded
// log lines, in <root>/var/log/devbox.log. Runs until SIGINT or SIGTERM.
//   devbox <root> [--discovery normal|silent|short|wrong-op|stale-id|twice]
//                 [--register|--upload|--box ok|not-json|slow|never|error|reject]
//                 [--refuse]
#include "platform/sysroot.h"
#include "sim/box.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdio>

namespace {

// Set by the signal handler and polled by a timer in main, because a handler may interrupt Qt at a
// point where calling into it is not allowed.
std::atomic<bool> stopRequested{false};

void OnSignal(int)
{
    stopRequested = true;
}

// An unknown or missing name still sets `behaviour` to Normal, so callers must go by the return
// value and not by what was stored.
bool ParseDiscovery(const QString& name, SimBox::Discovery& behaviour)
{
    const QMap<QString, SimBox::Discovery> names{
        {"normal", SimBox::Discovery::Normal},    {"silent", SimBox::Discovery::Silent},
        {"short", SimBox::Discovery::Short},      {"wrong-op", SimBox::Discovery::WrongOperation},
        {"stale-id", SimBox::Discovery::StaleId}, {"twice", SimBox::Discovery::Twice}};
    behaviour = names.value(name, SimBox::Discovery::Normal);
    return names.contains(name);
}

// For "ok" this returns true and leaves `reply` untouched, so the caller installs whatever a
// default SimBox::Reply holds. An unknown name also leaves it untouched but returns false.
bool ParseReply(const QString& name, SimBox::Resource resource, SimBox::Reply& reply)
{
    // Shared by "error" and "reject": the same body goes out once with status 500 and once with
    // 200, so a client has to look at both the status and the errors list.
    const QByteArray refusal = R"({"errors": [{"message": "refused by devbox", "detail": ""}]})";
    const QMap<QString, SimBox::Reply> names{{"not-json", {200, "not json", 0}},
                                             {"slow", {200, "{}", 4000}},
                                             {"never", {200, "{}", -1}},
                                             {"error", {500, refusal, 0}},
                                             {"reject", {200, refusal, 0}}};
    if (name == "ok")
        return true;
    if (!names.contains(name))
        return false;
    reply = names.value(name);
    // Registration alone gets a device number in its slow reply; the other resources keep the
    // empty object.
    if (name == "slow" && resource == SimBox::Resource::Register)
        reply.body = R"({"deviceNo": 7})";
    return true;
}

class Recorder
{
public:
    // Append mode keeps the records of earlier runs in the same log.
    explicit Recorder(const QString& path) : file(path)
    {
        file.open(QIODevice::WriteOnly | QIODevice::Append);
    }

    void Write(const QString& text)
    {
        const QString stamp = QDateTime::currentDateTime().toString("hh:mm:ss.zzz ");
        file.write((stamp + text + '\n').toUtf8());
        // Flushed for each record, so the log can be followed while devbox runs and loses nothing
        // if the process is killed.
        file.flush();
    }

    // The payload is written as spaced hex: the bytes 0x01 0xAB are logged as "01 ab".
    void Datagram(const SimBox::Datagram& datagram)
    {
        Write(QStringLiteral("udp from %1:%2 %3")
                  .arg(datagram.from.toString())
                  .arg(datagram.fromPort)
                  .arg(QString::fromLatin1(datagram.bytes.toHex(' '))));
    }

    void Request(const SimBox::Request& request)
    {
        // The three texts go into one arg() call, which fills all places in a single pass. Chained
        // calls would also replace a "%3" that happens to stand in the path.
        Write(QStringLiteral("http %1 %2 %3")
                  .arg(QString::fromLatin1(request.method), QString::fromLatin1(request.path),
                       QString::fromUtf8(request.body)));
        if (!SimBox::IsResource(request, SimBox::Resource::Upload))
            return;
        // A body that is not JSON, or has no "log" array, parses to an empty array here, so the
        // request is recorded without log lines.
        const QJsonArray lines = QJsonDocument::fromJson(request.body).object()["log"].toArray();
        for (const QJsonValue& line : lines)
            Write(QStringLiteral("log: ") + line.toString());
    }

private:
    QFile file;
};

int Usage()
{
    std::fprintf(stderr, "usage: devbox <root> [--discovery normal|silent|short|wrong-op|"
                         "stale-id|twice] [--register|--upload|--box ok|not-json|slow|never|"
                         "error|reject] [--refuse]\n");
    // Exit code 2 marks a bad command line; failing to open the ports or the settings file gives
    // 1.
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return Usage();
    // Must come before the SysRoot::Path calls below, which resolve against this root.
    SysRoot::SetRoot(args.takeFirst().toStdString());

    SimBox box;
    const QMap<QString, SimBox::Resource> resources{{"--register", SimBox::Resource::Register},
                                                    {"--upload", SimBox::Resource::Upload},
                                                    {"--box", SimBox::Resource::BoxInfo}};
    bool refusing = false;
    while (!args.isEmpty()) {
        const QString option = args.takeFirst();
        // Only looked at here and removed at the end of the loop, once a parser has accepted it.
        // With "--refuse --upload slow", the first pass drops one word and the second drops two. A
        // missing value is an empty string, which both parsers turn down, so it ends in the usage
        // text.
        const QString value = args.isEmpty() ? QString() : args.first();
        SimBox::Discovery discovery;
        SimBox::Reply reply;
        if (option == "--refuse") {
            refusing = true;
            continue;
        }
        if (option == "--discovery" && ParseDiscovery(value, discovery))
            box.SetDiscovery(discovery);
        else if (resources.contains(option) && ParseReply(value, resources[option], reply))
            box.SetReply(resources[option], reply);
        else
            return Usage();
        args.removeFirst();
    }

    if (!box.Listen(QHostAddress::LocalHost)) {
        std::fprintf(stderr, "devbox: cannot open its ports on 127.0.0.1\n");
        return 1;
    }
    box.SetRefusing(refusing);
    // Opening a file does not create its folder, so the folder has to exist before the recorder
    // opens the log.
    QDir().mkpath(SysRoot::Path("/var/log"));
    Recorder recorder(SysRoot::Path("/var/log/devbox.log"));
    QObject::connect(&box, &SimBox::datagramReceived, &box,
                     [&recorder](const SimBox::Datagram& d) { recorder.Datagram(d); });
    QObject::connect(&box, &SimBox::requestReceived, &box,
                     [&recorder](const SimBox::Request& r) { recorder.Request(r); });

    QDir().mkpath(SysRoot::Path("/run"));
    QFile env(SysRoot::Path("/run/devbox.env"));
    if (!env.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    // Written only after Listen succeeded, since the port numbers are not known before that.
    env.write(QStringLiteral("PRINTER_BOX_DISCOVERY=127.0.0.1:%1\nPRINTER_BOX_HTTP_PORT=%2\n"
                             "PRINTER_BOX_REPLY_PORT=0\n")
                  .arg(box.UdpPort())
                  .arg(box.HttpPort())
                  .toLatin1());
    env.close();
    recorder.Write(QStringLiteral("devbox on 127.0.0.1, udp %1, http %2")
                       .arg(box.UdpPort())
                       .arg(box.HttpPort()));

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // A signal that arrives before exec() is not lost: the flag stays set and the first tick, 100
    // ms into the loop, sees it.
    QTimer stopPoll;
    QObject::connect(&stopPoll, &QTimer::timeout, &app, [] {
        if (stopRequested)
            QCoreApplication::quit();
    });
    stopPoll.start(100);
    return app.exec();
}
