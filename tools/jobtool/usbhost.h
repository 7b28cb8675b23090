#pragma once

#include <QByteArray>
#include <QStringList>

// The host's side of the USB printer gadget, on a descriptor that carries the gadget's
// bytes (the stand-in's pseudo-terminal master, or a socket): sends a print stream and
// collects the query replies the printer writes back while it reads.
namespace UsbHost {

struct Exchange
{
    int stopAfterReplies = -1; // stop once this many replies arrived; -1: not used
    int idleMs = 2000;         // after the stream is sent, stop after this long without replies
};

// False when the descriptor failed before the whole stream was sent.
bool Play(int fd, const QByteArray& stream, const Exchange& exchange, QStringList* replies);

} // namespace UsbHost
