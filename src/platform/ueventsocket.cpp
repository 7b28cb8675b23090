/*
 * Opens, reads and feeds the datagram socket for device events, netlink or AF_UNIX as
 * SysRoot::IsDevice decides. Open creates the descriptor, enlarges its buffer and binds it, then
 * hands back either the descriptor or the failed step with its errno. Receive serves both kinds of
 * socket, while Send speaks to the AF_UNIX path alone. Close asks IsDevice again, so the root has
 * to stay the same from Open to Close.
 */
#include "platform/ueventsocket.h"

#include "platform/sysroot.h"

#include <cerrno>
#include <cstring>
#include <linux/netlink.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace UeventSocket {

namespace {

// The kernel's own uevent multicast group.
const unsigned KernelEventGroup = 1;

void SizeReceiveBuffer(int fd)
{
    const int bytes = ReceiveBufferBytes;
    // Forcing passes the system's limit but needs the right to do so; else ask politely.
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) != 0)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

bool UnixAddress(sockaddr_un& address)
{
    const std::string path = Path();
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    // The terminating zero needs a byte too, so a path exactly as long as sun_path is refused.
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

int BindDevice(int fd)
{
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_pid = 0; // the kernel picks our port id
    address.nl_groups = KernelEventGroup;
    return bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
}

int BindRoot(int fd)
{
    sockaddr_un address;
    // UnixAddress leaves errno alone, and Open reports errno after a failed bind, so it is set by
    // hand here.
    if (!UnixAddress(address)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    // The result is not looked at: the folder may exist already, and if it cannot be made the bind
    // below fails and is reported.
    mkdir(SysRoot::Path(std::string("/run")).c_str(), 0755);
    unlink(address.sun_path); // left behind by an earlier run
    return bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
}

} // namespace

std::string Path()
{
    return SysRoot::Path(std::string("/run/uevent.sock"));
}

Opened Open()
{
    Opened opened;
    const bool device = SysRoot::IsDevice();
    const int fd = device ? socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT)
                          : socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        opened.failure = Failure::Socket;
        opened.error = errno;
        return opened;
    }
    SizeReceiveBuffer(fd);
    if ((device ? BindDevice(fd) : BindRoot(fd)) != 0) {
        opened.failure = Failure::Bind;
        // Saved before close(), which may overwrite errno.
        opened.error = errno;
        close(fd);
        return opened;
    }
    opened.fd = fd;
    return opened;
}

void Close(int fd)
{
    if (fd < 0)
        return;
    close(fd);
    if (!SysRoot::IsDevice())
        unlink(Path().c_str());
}

ssize_t Receive(int fd, char* buffer, size_t size)
{
    sockaddr_storage sender{};
    socklen_t senderLength = sizeof sender;
    // A datagram longer than `size` is cut to fit, and the rest of it is discarded.
    const ssize_t received =
        recvfrom(fd, buffer, size, 0, reinterpret_cast<sockaddr*>(&sender), &senderLength);
    if (received < 0)
        return -1;
    // Device events come from the kernel alone (port id 0); anything a process sent
    // to the group is dropped.
    if (sender.ss_family == AF_NETLINK && reinterpret_cast<const sockaddr_nl&>(sender).nl_pid != 0)
        return 0;
    return received;
}

// Each message goes out through a fresh unbound socket; sendto() fails when no socket is bound at
// the path.
bool Send(const std::string& message)
{
    sockaddr_un address;
    if (!UnixAddress(address))
        return false;
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const ssize_t sent = sendto(fd, message.data(), message.size(), 0,
                                reinterpret_cast<sockaddr*>(&address), sizeof address);
    close(fd);
    return sent == ssize_t(message.size());
}

} // namespace UeventSocket
