#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// One external program run: an absolute program path and a list of arguments, never a
// shell string, so no outside text can change what runs.
struct Command
{
    QString program; // absolute platform path, e.g. "/bin/sync"; resolved under the root
    QStringList arguments;
    QMap<QString, QString> environment; // added to the inherited environment
    int timeoutMs = 30000;
    QByteArray input; // written to the program's standard input
};

struct CommandResult
{
    bool refused = false; // not run: the program is not where a command may run it from
    bool started = false;
    bool timedOut = false;
    int exitCode = -1;
    QByteArray output;      // standard output
    QByteArray errorOutput; // standard error
    QString error;          // why it did not start or finish

    bool ok() const { return started && !timedOut && exitCode == 0; }
};

class CommandRunner
{
public:
    virtual ~CommandRunner() = default;
    virtual CommandResult Run(const Command& command) = 0;

    // The runner in use: the process runner unless a test installed another.
    static CommandRunner& Instance();
    // Installs `runner` (not owned); nullptr restores the process runner.
    static void SetInstance(CommandRunner* runner);
};

// Runs /bin/sync through the runner in use: what the system still holds goes to disk.
CommandResult RunSync();

// Runs programs as child processes. The program must exist at its resolved path:
// under a root only programs inside the root run, links that lead out of it included;
// PATH is never searched.
class ProcessRunner : public CommandRunner
{
public:
    CommandResult Run(const Command& command) override;
};
