/*
 * Runs external programs one at a time per call and blocks the caller until each has ended or been
 * killed. Callers reach the runner through CommandRunner::Instance(), which prefers an installed
 * replacement over the built-in ProcessRunner. ProcessRunner::Run checks the path, starts the
 * child, feeds its input and gathers output and exit code into a CommandResult. Refusals and
 * failed starts are logged and returned in the result.
 */
#include "platform/commandrunner.h"

#include "platform/syslog.h"
#include "platform/sysroot.h"

#include <QFileInfo>
#include <QProcess>
#include <atomic>

namespace {

std::atomic<CommandRunner*> installedRunner{nullptr};

CommandResult Refuse(const QString& why)
{
    CommandResult result;
    result.refused = true;
    result.error = why;
    SysLog(LOG_ERR, "command refused: %s", qUtf8Printable(why));
    return result;
}

} // namespace

CommandRunner& CommandRunner::Instance()
{
    static ProcessRunner processRunner;
    CommandRunner* runner = installedRunner.load();
    return runner ? *runner : processRunner;
}

void CommandRunner::SetInstance(CommandRunner* runner)
{
    // The pointer is not owned, so the runner must outlive its installation and every Run already
    // under way on it.
    installedRunner.store(runner);
}

CommandResult ProcessRunner::Run(const Command& command)
{
    if (!command.program.startsWith('/'))
        return Refuse(QStringLiteral("program path is not absolute: %1").arg(command.program));
    const QString program = SysRoot::Path(command.program);
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable())
        return Refuse(QStringLiteral("no such program: %1").arg(program));
    if (!SysRoot::IsInside(program, SysRoot::Path("/")))
        return Refuse(QStringLiteral("program leads out of the root: %1").arg(program));

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (auto it = command.environment.cbegin(); it != command.environment.cend(); ++it)
        environment.insert(it.key(), it.value());
    process.setProcessEnvironment(environment);
    process.setProgram(program);
    process.setArguments(command.arguments);
    process.start(QIODevice::ReadWrite);

    CommandResult result;
    if (!process.waitForStarted()) {
        result.error = process.errorString();
        SysLog(LOG_ERR, "command failed to start: %s: %s", qUtf8Printable(program),
               qUtf8Printable(result.error));
        return result;
    }
    result.started = true;
    if (!command.input.isEmpty())
        process.write(command.input);
    // Closing gives the child end-of-file once the input is written; a program that reads to the
    // end would otherwise wait until the time-out.
    process.closeWriteChannel();
    if (!process.waitForFinished(command.timeoutMs)) {
        result.timedOut = true;
        result.error = QStringLiteral("timed out");
        process.kill();
        // Waits for the killed child to be gone, so that what it printed before can still be
        // collected below.
        process.waitForFinished();
    }
    result.output = process.readAllStandardOutput();
    result.errorOutput = process.readAllStandardError();
    // After a time-out exitCode keeps its initial -1; a crashed child gets -1 too, so neither
    // passes for success.
    if (!result.timedOut)
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

CommandResult RunSync()
{
    Command sync;
    sync.program = QStringLiteral("/bin/sync");
    return CommandRunner::Instance().Run(sync);
}
