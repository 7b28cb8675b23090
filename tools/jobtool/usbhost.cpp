/*
 * Runs the exchange in one poll loop that reads replies while it still writes, so a printer
 * blocked on its replies cannot hold up the stream. Bytes of an unfinished reply wait in
 * `received` for the next read. Once the stream is sent, the reply count, the idle time or a
 * hang-up ends the loop.
 */
#include "usbhost.h"

#include "jobstream.h"

#include <QElapsedTimer>
#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace UsbHost {
namespace {

const int writeChunk = 65536;

// Reads what is there; false on end of file or a hard error.
bool ReadReplies(int fd, QByteArray* received, QStringList* replies)
{
    char bytes[4096];
    const ssize_t got = read(fd, bytes, sizeof bytes);
    if (got < 0)
        return errno == EINTR || errno == EAGAIN;
    if (got == 0)
        return false;
    received->append(bytes, int(got));
    *replies << JobStream::TakeQueryReplies(received);
    return true;
}

} // namespace

bool Play(int fd, const QByteArray& stream, const Exchange& exchange, QStringList* replies)
{
    QByteArray received;
    int sent = 0;
    QElapsedTimer idle;
    idle.start();
    for (;;) {
        const bool sending = sent < stream.size();
        if (!sending && exchange.stopAfterReplies >= 0 &&
            replies->size() >= exchange.stopAfterReplies)
            return true;
        // While sending there is no time limit, only a new poll every 1000 ms. Afterwards the rest
        // of the idle time counts: 2000 ms with 1500 gone waits 500.
        const int waitMs = sending ? 1000 : int(qMax<qint64>(0, exchange.idleMs - idle.elapsed()));
        if (!sending && waitMs == 0)
            return true;
        pollfd device{fd, short(POLLIN | (sending ? POLLOUT : 0)), 0};
        const int ready = poll(&device, 1, waitMs);
        if (ready < 0 && errno != EINTR)
            return !sending;
        if (ready <= 0)
            continue;
        if ((device.revents & POLLIN) && ReadReplies(fd, &received, replies))
            idle.start();
        else if (device.revents & (POLLERR | POLLNVAL | POLLHUP | POLLIN))
            return !sending;
        if (sending && (device.revents & POLLOUT)) {
            const ssize_t put = write(fd, stream.constData() + sent,
                                      size_t(qMin(writeChunk, stream.size() - sent)));
            if (put < 0 && errno != EINTR && errno != EAGAIN)
                return false;
            if (put > 0)
                sent += int(put);
            // Restarted here too, so the idle time runs from the last write or read.
            idle.start();
        }
    }
}

} // namespace UsbHost
