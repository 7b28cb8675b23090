#pragma once

#include "platform/commandrunner.h"

#include <QList>
#include <QMap>
#include <QMutex>

// Records every command and answers with scripted results; installed while it lives.
class FakeCommandRunner : public CommandRunner
{
public:
    FakeCommandRunner();
    ~FakeCommandRunner() override;

    CommandResult Run(const Command& command) override;

    // The result for every later run of `program` (default: started, exit code 0).
    void Script(const QString& program, const CommandResult& result);
    static CommandResult Exited(int exitCode, const QByteArray& output = QByteArray());

    QList<Command> Calls();

private:
    QMutex mutex;
    QList<Command> calls;
    QMap<QString, CommandResult> scripted;
};
