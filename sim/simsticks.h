#pragma once

#include <QString>
#include <QStringList>

class SimControl;

// USB sticks in the printer's front and back sockets under a platform root. Plugging one
// plays udev and the kernel: the root's mount script is run to mount the stick's folder
// (ACTION=add), then the kernel's add messages of the disk and its partition go to the
// hot-plug socket. Pulling one runs the script's unmount (ACTION=remove), then sends the
// remove messages. Each stick gets the first free kernel name "sda1", "sdb1", ...
class SimSticks
{
public:
    enum Socket
    {
        FRONT = 0,
        BACK = 1,
        SOCKETS = 2
    };

    static const char* const MOUNT_SCRIPT; // "/etc/udev/scripts/mount.sh"

    // Plugs a stick holding the files of the host folder `folder`. An error text when
    // the socket is taken, the folder is missing or the mount script failed; a warning
    // is not an error: when no program listens for hot-plug messages the stick is in.
    QString Plug(Socket socket, const QString& folder);
    QString Pull(Socket socket);
    // The partition's kernel name of the stick in `socket`; empty when there is none.
    QString KernelName(Socket socket) const { return kernelNames[socket]; }

    // "stick plug front|back [folder]" (a folder under run/sticks by default) and
    // "stick pull front|back".
    void AddCommands(SimControl& control);

private:
    QString FreeKernelName() const;
    static QString DefaultFolder(Socket socket);
    static QString RunMountScript(const QString& action, const QString& kernelName,
                                  const QStringList& environment);
    static bool SendUevents(const QString& action, Socket socket, const QString& kernelName);

    QString kernelNames[SOCKETS];
};
