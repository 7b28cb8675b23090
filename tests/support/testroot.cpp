/*
 * Gives the test program a temporary folder as its platform root and fills it on request with
 * files, scripts and command stubs. A static object makes the folder before main and deletes it at
 * exit; the helpers turn platform paths into paths below it through SysRoot. Setup that cannot be
 * done ends the program, while reading a missing file just gives empty bytes.
 */
#include "testsupport.h"

#include "platform/printergadget.h"
#include "platform/sysroot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <unistd.h>

namespace {

// Where the shipped command stub logs its calls.
const QString COMMAND_LOG = QStringLiteral("/var/log/commands.log");

class TestRoot
{
public:
    TestRoot()
    {
        // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
        // X's.
        char folder[] = "/tmp/printer-test-XXXXXX";
        if (!mkdtemp(folder))
            std::abort();
        path = folder;
        // Set before the folders are made, as their paths come from SysRoot. The environment
        // variable passes the same root to child processes.
        SysRoot::SetRoot(folder);
        setenv("PRINTER_ROOT", folder, 1);
        QDir().mkpath(SysRoot::AppDir());
        QDir().mkpath(SysRoot::Path("/var/log"));
        QDir().mkpath(SysRoot::Path("/media/storage"));
    }
    ~TestRoot() { QDir(QString::fromLocal8Bit(path.c_str())).removeRecursively(); }

    std::string path;
};

TestRoot& Instance()
{
    // Built at the first call, so a static initialiser elsewhere that asks earlier still finds the
    // root ready.
    static TestRoot root;
    return root;
}

// Made during static initialisation, before any test code runs.
const TestRoot& madeAtStart = Instance();

} // namespace

namespace TestSupport {

QString Root()
{
    return QString::fromLocal8Bit(Instance().path.c_str());
}

void WriteRootFile(const QString& absolute, const QByteArray& bytes)
{
    const QString path = SysRoot::Path(absolute);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray ReadRootFile(const QString& absolute)
{
    QFile file(SysRoot::Path(absolute));
    // A missing file and an empty one look the same to the caller.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void InstallShippedFile(const QString& name)
{
    QFile shipped(QStringLiteral(PRINTER_DATA_DIR "/") + name);
    if (!shipped.open(QIODevice::ReadOnly))
        qFatal("cannot read the shipped %s", qPrintable(name));
    // A name with a subfolder keeps it: "fpga/x.bin" lands in /usr/local/bin/fpga, which
    // WriteRootFile makes.
    WriteRootFile("/usr/local/bin/" + name, shipped.readAll());
}

IdleGadget::IdleGadget()
{
    QDir().mkpath(SysRoot::Path("/dev"));
    // Both descriptors stay open until the destructor closes them.
    master = PrinterGadget::CreateStandIn(SysRoot::Path(std::string(PrinterGadget::DEVICE_PATH)),
                                          &slave);
    if (master < 0)
        qFatal("cannot make the gadget stand-in");
}

IdleGadget::~IdleGadget()
{
    ::close(master);
    ::close(slave);
}

void WriteRootScript(const QString& absolute, const QByteArray& body)
{
    WriteRootFile(absolute, "#!/bin/sh\n" + body);
    // The execute bit is set after the write, since a newly created file has none.
    QFile::setPermissions(SysRoot::Path(absolute),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void InstallShippedScript(const QString& name, const QString& absolute)
{
    QFile shipped(QStringLiteral(PRINTER_SCRIPTS_DIR "/") + name);
    if (!shipped.open(QIODevice::ReadOnly))
        qFatal("cannot read the script %s", qPrintable(name));
    WriteRootFile(absolute, shipped.readAll());
    QFile::setPermissions(SysRoot::Path(absolute),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QByteArray PrinterLog()
{
    return ReadRootFile(QStringLiteral("/usr/local/bin/printerlog"));
}

void StubCommands(const QStringList& programs)
{
    for (const QString& program : programs)
        InstallShippedScript(QStringLiteral("command-stub"), program);
}

QByteArray Commands()
{
    return ReadRootFile(COMMAND_LOG);
}

void ClearCommands()
{
    // Until a stub logs again, Commands returns empty bytes.
    QFile::remove(SysRoot::Path(COMMAND_LOG));
}

} // namespace TestSupport
