/*
 * Sends a byte stream over one TCP connection and takes the peer's close as the receipt. Send
 * chains Connect, SendAll and WaitForClose, so the first failure ends the run and leaves its
 * reason in `error`. The socket is non-blocking and WaitFor does the waiting, which makes the
 * time-out count for each wait, not for the whole job. The system calls report through errno, so
 * it must be read before another call can change it.
 */
#include "tcpsend.h"

#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TcpSend {
namespace {

// Sole owner of a descriptor, closed on every way out of Send. A copy would close the same number
// twice, perhaps after it was given to another file.
class Socket
{
public:
    Socket() = default;
    ~Socket() { Reset(-1); }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    void Reset(int descriptor)
    {
        if (fd >= 0)
            close(fd);
        fd = descriptor;
    }

    int fd = -1;
};

// Reads errno, so call it straight after the step that failed.
QString Failure(const char* step)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(step),
                                        QString::fromLocal8Bit(strerror(errno)));
}

// Until `fd` is ready for `events`; false with errno set on a time-out or an error.
bool WaitFor(int fd, short events, int timeoutMs)
{
    pollfd ready{fd, events, 0};
    int result = 0;
    do
        result = poll(&ready, 1, timeoutMs);
    while (result < 0 && errno == EINTR);
    // poll leaves errno alone on a time-out, and both Failure and WaitForClose rely on finding it
    // there.
    if (result == 0)
        errno = ETIMEDOUT;
    return result > 0;
}

// True once `fd` is connected to `address`; errno tells why not.
bool ConnectTo(int fd, const addrinfo& address, int timeoutMs)
{
    if (connect(fd, address.ai_addr, address.ai_addrlen) == 0)
        return true;
    if (errno != EINPROGRESS || !WaitFor(fd, POLLOUT, timeoutMs))
        return false;
    // Writable only means that the attempt has ended. SO_ERROR holds its outcome, which goes into
    // errno so that Failure can name it, for example a refused connection.
    int result = 0;
    socklen_t size = sizeof result;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &result, &size) != 0)
        return false;
    errno = result;
    return result == 0;
}

// Tries the addresses in turn, each with its own time-out: two silent ones at 10000 ms take 20 s.
// The reported error is that of the last one tried.
bool Connect(Socket& socket, const QString& host, quint16 port, int timeoutMs, QString* error)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int lookup = getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(),
                                   &hints, &found);
    if (lookup != 0) {
        *error = QStringLiteral("cannot resolve %1: %2").arg(host, gai_strerror(lookup));
        return false;
    }
    bool connected = false;
    for (const addrinfo* address = found; address && !connected; address = address->ai_next) {
        socket.Reset(::socket(address->ai_family,
                              address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                              address->ai_protocol));
        connected = socket.fd >= 0 && ConnectTo(socket.fd, *address, timeoutMs);
    }
    if (!connected)
        *error = Failure("cannot connect");
    freeaddrinfo(found);
    return connected;
}

bool SendAll(int fd, const QByteArray& stream, int timeoutMs, QString* error)
{
    for (qint64 sent = 0; sent < stream.size();) {
        if (!WaitFor(fd, POLLOUT, timeoutMs)) {
            *error = Failure("sending stopped");
            return false;
        }
        // May take only part of the rest, so the loop goes on from `sent`. Without MSG_NOSIGNAL a
        // connection closed by the printer would raise SIGPIPE and end the program instead of
        // returning an error.
        const ssize_t put =
            send(fd, stream.constData() + sent, size_t(stream.size() - sent), MSG_NOSIGNAL);
        if (put < 0 && errno != EINTR && errno != EAGAIN) {
            *error = Failure("sending stopped");
            return false;
        }
        sent += put > 0 ? put : 0;
    }
    return true;
}

// The printer sends nothing back: its orderly close says it has the job. A reset, as for
// a refused connection, is a failure.
bool WaitForClose(int fd, int timeoutMs, QString* error)
{
    for (;;) {
        if (!WaitFor(fd, POLLIN, timeoutMs)) {
            *error = errno == ETIMEDOUT ? QStringLiteral("the printer did not close the connection")
                                        : Failure("waiting for the printer");
            return false;
        }
        char ignored[256];
        const ssize_t got = recv(fd, ignored, sizeof ignored, 0);
        if (got == 0)
            return true;
        if (got < 0 && errno != EINTR && errno != EAGAIN) {
            *error = Failure("the printer refused or dropped the connection");
            return false;
        }
    }
}

} // namespace

bool Send(const QString& host, quint16 port, const QByteArray& stream, int timeoutMs,
          QString* error)
{
    Socket socket;
    return Connect(socket, host, port, timeoutMs, error) &&
           SendAll(socket.fd, stream, timeoutMs, error) &&
           WaitForClose(socket.fd, timeoutMs, error);
}

} // namespace TcpSend
