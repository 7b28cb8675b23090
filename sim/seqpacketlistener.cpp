/*
 * Sets up a listening packet socket on a file path; the caller owns the returned descriptor.
 */
#include "sim/seqpacketlistener.h"

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int ListenSeqPacket(const std::string& path, int backlog)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An equal length is refused too, as the terminating zero needs a byte.
    if (path.size() >= sizeof address.sun_path)
        return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // bind fails if the path already exists.
    unlink(path.c_str());
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, backlog) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}
