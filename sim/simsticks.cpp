/*
 * Plays the part of udev and the kernel for a USB stick in one of two sockets. Plug chooses a free
 * partition name, runs the mount script and then sends the hot-plug messages; Pull runs the script
 * and sends the messages for the removal. `kernelNames` links the two: it holds the partition name
 * for each socket, and an empty name means the socket is free. Both methods answer with the reply
 * text of the control command.
 */
#include "sim/simsticks.h"

#include "platform/commandrunner.h"
#include "platform/sysroot.h"
#include "platform/ueventsocket.h"
#include "sim/simcontrol.h"

#include <QDir>

const char* const SimSticks::MOUNT_SCRIPT = "/etc/udev/scripts/mount.sh";

namespace {

constexpr int MOUNT_SCRIPT_TIMEOUT_MS = 10000;
const char* const SOCKET_NAMES[] = {"front", "back"};

// The kernel's device path of a disk ("sda") or partition ("sda1") on a socket's port.
QString DevicePath(SimSticks::Socket socket, const QString& disk, const QString& partition)
{
    // Ports count from 1 but hosts from 0: socket 0 with disk sda gives
    // "/devices/platform/soc/usb1/1-1/1-1:1.0/host0/target0:0:0/0:0:0:0/block/sda".
    const int port = socket + 1;
    QString path = QStringLiteral("/devices/platform/soc/usb%1/%1-1/%1-1:1.0/host%2/"
                                  "target%2:0:0/%2:0:0:0/block/%3")
                       .arg(port)
                       .arg(socket)
                       .arg(disk);
    if (!partition.isEmpty())
        path += '/' + partition;
    return path;
}

} // namespace

QString SimSticks::FreeKernelName() const
{
    // Only first partitions are handed out: sda1, or sdb1 when the other socket holds sda1. With
    // at most two names taken the search ends at sdc1 at the latest, and an empty socket's name
    // never matches.
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        const QString name = QStringLiteral("sd%1").arg(QChar(letter)) + '1';
        if (name != kernelNames[FRONT] && name != kernelNames[BACK])
            return name;
    }
    return QString();
}

QString SimSticks::RunMountScript(const QString& action, const QString& kernelName,
                                  const QStringList& environment)
{
    Command script;
    script.program = QString::fromLatin1(MOUNT_SCRIPT);
    script.environment = {
        {QStringLiteral("ACTION"), action},
        {QStringLiteral("DEVNAME"), QStringLiteral("/dev/") + kernelName},
        {QStringLiteral("PRINTER_ROOT"), QString::fromStdString(SysRoot::Root())}};
    // `environment` is a flat list of name, value, name, value; a last name without a value is
    // skipped.
    for (int i = 0; i + 1 < environment.size(); i += 2)
        script.environment.insert(environment[i], environment[i + 1]);
    script.timeoutMs = MOUNT_SCRIPT_TIMEOUT_MS;
    // The stick plays udev, not the printer program: always the real process runner.
    const CommandResult result = ProcessRunner().Run(script);
    // Success is the empty string, which Plug and Pull test for. Otherwise the runner's error text
    // is preferred, and the exit code is used when there is none.
    if (result.ok())
        return QString();
    return QStringLiteral("the mount script failed (%1)")
        .arg(result.error.isEmpty() ? QString::number(result.exitCode) : result.error);
}

// The disk comes before its partition on the way in, after it on the way out.
bool SimSticks::SendUevents(const QString& action, Socket socket, const QString& kernelName)
{
    // Cuts "sda1" to "sda", which holds because FreeKernelName uses a single letter.
    const QString disk = kernelName.left(3);
    QStringList paths = {DevicePath(socket, disk, QString()), DevicePath(socket, disk, kernelName)};
    if (action == QLatin1String("remove"))
        std::reverse(paths.begin(), paths.end());
    bool heard = true;
    for (const QString& path : paths) {
        // The layout of a kernel uevent: "add@<path>", then ACTION, DEVPATH and SUBSYSTEM, each
        // ended by a NUL. The NULs are added as QChar because one inside a string literal would
        // end the text there.
        const QString message = action + '@' + path + QChar('\0') + "ACTION=" + action +
                                QChar('\0') + "DEVPATH=" + path + QChar('\0') + "SUBSYSTEM=block" +
                                QChar('\0');
        // Send stands before `&& heard` so that the second message still goes out when the first
        // one was not heard.
        heard = UeventSocket::Send(message.toStdString()) && heard;
    }
    return heard;
}

QString SimSticks::Plug(Socket socket, const QString& folder)
{
    if (!kernelNames[socket].isEmpty())
        return SimControl::Error(
            QStringLiteral("a stick is in the %1 socket").arg(SOCKET_NAMES[socket]));
    if (!QDir(folder).exists())
        return SimControl::Error("no folder " + folder);
    const QString name = FreeKernelName();
    // The script finishes before any message is sent, so a listener that reacts at once does not
    // get ahead of it. The folder is passed as an absolute path, so it does not depend on the
    // script's working directory.
    const QString failure =
        RunMountScript(QStringLiteral("add"), name,
                       {QStringLiteral("STICK_FOLDER"), QDir(folder).absolutePath(),
                        QStringLiteral("STICK_SOCKET"), QString::fromLatin1(SOCKET_NAMES[socket])});
    if (!failure.isEmpty())
        return SimControl::Error(failure);
    // Set only after the script succeeded, so a failed plug leaves the socket free for another
    // try.
    kernelNames[socket] = name;
    // Having no listener is not an error: the stick stays plugged, and the reply still starts with
    // "ok".
    if (!SendUevents(QStringLiteral("add"), socket, name))
        return QStringLiteral("ok: %1, no program listens for hot-plug messages").arg(name);
    return QStringLiteral("ok: %1").arg(name);
}

QString SimSticks::Pull(Socket socket)
{
    const QString name = kernelNames[socket];
    if (name.isEmpty())
        return SimControl::Error(
            QStringLiteral("no stick in the %1 socket").arg(SOCKET_NAMES[socket]));
    // Cleared before the script runs, so the socket is free again even if the script fails; the
    // removal messages are sent in that case too.
    kernelNames[socket].clear();
    const QString failure = RunMountScript(QStringLiteral("remove"), name, {});
    SendUevents(QStringLiteral("remove"), socket, name);
    return failure.isEmpty() ? SimControl::Ok() : SimControl::Error(failure);
}

void SimSticks::AddCommands(SimControl& control)
{
    control.Add(
        "stick",
        "stick plug front|back [<folder>] | stick pull front|back  (a USB stick holding the "
        "files of the folder, run/sticks/<socket> by default)",
        [this](const QStringList& arguments) {
            const QString action = arguments.value(0);
            // A missing or unknown socket word gives -1, which leads to the usage text below.
            const int socket =
                QStringList{SOCKET_NAMES[FRONT], SOCKET_NAMES[BACK]}.indexOf(arguments.value(1));
            if (socket >= 0 && action == QLatin1String("pull") && arguments.size() == 2)
                return Pull(Socket(socket));
            // A known socket already implies two arguments, so this admits exactly two or three;
            // with two, the default folder is used.
            if (socket >= 0 && action == QLatin1String("plug") && arguments.size() <= 3)
                return Plug(Socket(socket),
                            arguments.size() == 3 ? arguments[2] : DefaultFolder(Socket(socket)));
            return SimControl::Error(
                "usage: stick plug front|back [<folder>] | stick pull front|back");
        });
}

QString SimSticks::DefaultFolder(Socket socket)
{
    const QString folder = SysRoot::Path(QStringLiteral("/run/sticks/") + SOCKET_NAMES[socket]);
    // Created on demand so that the existence check in Plug passes; a new folder acts as an empty
    // stick.
    QDir().mkpath(folder);
    return folder;
}
