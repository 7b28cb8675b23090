#pragma once

#include "bulktransport.h"

// Bulk transfers over a descriptor carrying the gadget's bytes (a socket or the gadget
// stand-in's pseudo-terminal master). The endpoint is not used; the descriptor stays the
// caller's.
class DescriptorTransport : public BulkTransport
{
public:
    DescriptorTransport(int fd, int timeoutMs) : fd(fd), timeoutMs(timeoutMs) {}

    bool SendBulkTransfer(quint8 endpoint, const QByteArray& data) override;
    int ReceiveBulkTransfer(quint8 endpoint, QByteArray& buffer) override;

private:
    int fd;
    int timeoutMs;
};
