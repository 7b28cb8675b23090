#pragma once

#include "rfbsession.h"

#include <QImage>
#include <QPoint>
#include <QTcpSocket>

// A VNC viewer for tests and by-hand runs: connects to a server on this computer, takes
// screenshots and plays the left mouse button (a touch on the printer's screen).
class VncClient
{
public:
    VncClient();

    bool Connect(quint16 port, int timeoutMs = defaultTimeoutMs);
    // The whole screen as it is now; a null image on failure.
    QImage Grab(int timeoutMs = defaultTimeoutMs);
    // Press and release at one point.
    bool Tap(QPoint position);
    // The left button down, moved (dragging while it is down), up.
    bool Press(QPoint position);
    bool Move(QPoint position);
    bool Release(QPoint position);

    QSize Size() const { return session.Screen().size(); }
    QString Name() const { return session.Name(); }
    QString Error() const;

private:
    static constexpr int defaultTimeoutMs = 10000;

    QTcpSocket socket;
    RfbSession session;
    QString connectError;
    quint8 buttons = 0;
};
