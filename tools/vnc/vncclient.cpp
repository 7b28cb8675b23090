#include "vncclient.h"

#include <QHostAddress>

namespace {

const quint8 leftButton = 1;

} // namespace

VncClient::VncClient() : session(socket) {}

bool VncClient::Connect(quint16 port, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(int(deadline.remainingTime()))) {
        connectError = QString("cannot connect to port %1: %2").arg(port).arg(socket.errorString());
        return false;
    }
    return session.Start(deadline);
}

QImage VncClient::Grab(int timeoutMs)
{
    if (!connectError.isEmpty() ||
        !session.ReadScreen(session.Screen().rect(), QDeadlineTimer(timeoutMs)))
        return {};
    return session.Screen().copy();
}

bool VncClient::Tap(QPoint position)
{
    return Move(position) && Press(position) && Release(position);
}

bool VncClient::Press(QPoint position)
{
    buttons = leftButton;
    return Move(position);
}

// Each pointer event is followed by a one-pixel update: when it arrives the server has
// taken the event in. So the events reach the program one by one, as a finger's do, and
// a tap is over when Tap returns, even for a caller that disconnects at once.
bool VncClient::Move(QPoint position)
{
    const QDeadlineTimer deadline(defaultTimeoutMs);
    return connectError.isEmpty() && session.Pointer(position, buttons, deadline) &&
           session.ReadScreen(QRect(0, 0, 1, 1), deadline);
}

bool VncClient::Release(QPoint position)
{
    buttons = 0;
    return Move(position);
}

QString VncClient::Error() const
{
    return connectError.isEmpty() ? session.Error() : connectError;
}
