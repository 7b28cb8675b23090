#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Every test program runs under a fresh platform root of its own, made before main
// and removed at exit, so nothing a test does can reach the machine's own files.
namespace TestSupport {

// The least height of a list row and width of a scroll bar that a finger hits.
constexpr int FINGER_PX = 48;

QString Root();

// Writes `bytes` to the platform path `absolute` under the root, making its folders.
void WriteRootFile(const QString& absolute, const QByteArray& bytes);
QByteArray ReadRootFile(const QString& absolute);

// Copies a file the program ships in its application folder (`name` relative to it, as
// in data/) into the root's application folder.
void InstallShippedFile(const QString& name);

// Makes an executable shell script at the platform path `absolute` under the root.
void WriteRootScript(const QString& absolute, const QByteArray& body);

// Installs a script of the source tree's scripts folder (a stub of a system program) at
// the platform path `absolute` under the root.
void InstallShippedScript(const QString& name, const QString& absolute);

// The program's log file as it is now; empty when there is none.
QByteArray PrinterLog();

// Installs the shipped command stub at each platform path in `programs`: every call is
// added to the command log, and the stub ends with status 0.
void StubCommands(const QStringList& programs);
// The calls the command stubs logged, a line each: the stub's path and the arguments.
QByteArray Commands();
void ClearCommands();

// A printer gadget under the root that no host talks to, for tests that start the job
// receivers without testing them: the USB receiver then opens it quietly.
class IdleGadget
{
public:
    IdleGadget();
    ~IdleGadget();

private:
    int master = -1;
    int slave = -1;
};

} // namespace TestSupport
