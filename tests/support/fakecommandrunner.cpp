/*
 * Registers itself as the command runner while it lives, keeps each command and picks its result
 * by program name alone, so arguments do not change the answer; one mutex guards both the calls
 * and the scripted results.
 */
#include "fakecommandrunner.h"

FakeCommandRunner::FakeCommandRunner() { CommandRunner::SetInstance(this); }

FakeCommandRunner::~FakeCommandRunner() { CommandRunner::SetInstance(nullptr); }

CommandResult FakeCommandRunner::Run(const Command& command)
{
    QMutexLocker lock(&mutex);
    calls.append(command);
    return scripted.value(command.program, Exited(0));
}

void FakeCommandRunner::Script(const QString& program, const CommandResult& result)
{
    QMutexLocker lock(&mutex);
    scripted.insert(program, result);
}

CommandResult FakeCommandRunner::Exited(int exitCode, const QByteArray& output)
{
    CommandResult result;
    result.started = true;
    result.exitCode = exitCode;
    result.output = output;
    return result;
}

QList<Command> FakeCommandRunner::Calls()
{
    QMutexLocker lock(&mutex);
    // Returns a copy, which the caller can read without the lock.
    return calls;
}
