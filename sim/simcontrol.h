#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <string>

class SimBus;

// The command set that drives the simulated machine by hand: one command per line,
// words separated by blanks, one reply line ("ok", "error: ..." or a command's text;
// "help" answers one line per command, "frames" one per frame). Boards add their own
// commands.
class SimControl
{
public:
    using Handler = std::function<QString(const QStringList& arguments)>;

    explicit SimControl(SimBus& bus);

    void Add(const QString& command, const QString& usage, Handler handler);
    QString Execute(const QString& line) const;

    // Serves the commands on a stream socket at the host path `path` until `stop` is set.
    bool Serve(const std::string& path, const std::atomic<bool>& stop) const;

    static QString Ok() { return QStringLiteral("ok"); }
    static QString Error(const QString& why) { return "error: " + why; }

    // A whole number in [min, max]: decimal, or hexadecimal with "0x".
    static bool ParseNumber(const QString& text, long long min, long long max, long long* value);

private:
    struct Command
    {
        QString usage;
        Handler handler;
    };

    QString Help() const;
    QString InjectFrame(const QStringList& arguments) const;
    QString ListFrames(const QStringList& arguments) const;

    SimBus& bus;
    QMap<QString, Command> commands;
};
