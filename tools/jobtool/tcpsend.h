#pragma once

#include <QByteArray>
#include <QString>

// The host's side of a job sent over TCP.
namespace TcpSend {

// Sends `stream` to `host`:`port`, then waits until the printer closes the connection, which
// it does once it has read the job. False, with the reason in `error`, when the connection
// fails, the printer resets it (it refuses connections beyond the ones it serves, and
// aborts a broken stream) or a step takes longer than `timeoutMs`.
bool Send(const QString& host, quint16 port, const QByteArray& stream, int timeoutMs,
          QString* error);

} // namespace TcpSend
