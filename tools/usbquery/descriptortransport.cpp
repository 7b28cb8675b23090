/*
 * Carries bulk bytes over a plain descriptor: a send loops until write has taken the whole block,
 * while a receive waits once and makes a single read.
 */
#include "descriptortransport.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

bool DescriptorTransport::SendBulkTransfer(quint8, const QByteArray& data)
{
    int sent = 0;
    while (sent < data.size()) {
        const ssize_t put = write(fd, data.constData() + sent, size_t(data.size() - sent));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        sent += int(put);
    }
    return sent > 0;
}

int DescriptorTransport::ReceiveBulkTransfer(quint8, QByteArray& buffer)
{
    pollfd device{fd, POLLIN, 0};
    ssize_t got = 0;
    if (poll(&device, 1, timeoutMs) == 1)
        got = read(fd, buffer.data(), size_t(buffer.size()));
    // Time-out, end of stream and failed read all give an empty buffer.
    buffer.truncate(got > 0 ? int(got) : 0);
    return buffer.size();
}
