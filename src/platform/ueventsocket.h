#pragma once

#include <string>
#include <sys/types.h>

// The socket that carries the kernel's device events ("action@devpath\0KEY=VALUE\0...").
// On the device a netlink kobject-uevent socket on the kernel's own multicast group;
// under a root an AF_UNIX datagram socket bound at <root>/run/uevent.sock, into which a
// test or the simulated machine sends the same bytes.
namespace UeventSocket {

// Receive buffer asked for, so that a burst of events (a hub full of sticks) is not lost.
const int ReceiveBufferBytes = 1024 * 1024;

enum class Failure
{
    None,
    Socket,
    Bind
};

struct Opened
{
    int fd = -1;
    Failure failure = Failure::None;
    int error = 0; // errno of the failed step
};

Opened Open();
// Closes the socket (and, under a root, removes its path so senders are refused).
void Close(int fd);

// Receives one message into `buffer`. Returns the number of bytes kept, 0 for a message
// that did not come from the kernel, -1 on failure.
ssize_t Receive(int fd, char* buffer, size_t size);

// The socket path under a root.
std::string Path();

// Sends one message to the socket under the root; false when nobody listens.
bool Send(const std::string& message);

} // namespace UeventSocket
