#pragma once

#include <QByteArray>
#include <QtGlobal>

// Bulk transfers to one device: a USB device on the host, or a descriptor that carries
// the same bytes.
class BulkTransport
{
public:
    virtual ~BulkTransport() = default;

    // One OUT transfer; true only when every byte (at least one) went out.
    virtual bool SendBulkTransfer(quint8 endpoint, const QByteArray& data) = 0;
    // One IN transfer of up to buffer.size() bytes; the buffer is cut to what came and
    // that count is returned.
    virtual int ReceiveBulkTransfer(quint8 endpoint, QByteArray& buffer) = 0;
};
