#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QImage>
#include <QPoint>
#include <QString>

class QIODevice;

// The client side of an RFB session on a connected byte stream: the handshake without
// security, 32-bit true colour, the raw encoding only. Every call blocks until it is done,
// the device fails or its deadline passes; after any failure the session stays failed
// (the stream is out of step) and Error() says why.
class RfbSession
{
public:
    // Largest framebuffer side accepted from a server.
    static constexpr int maxSide = 4096;

    explicit RfbSession(QIODevice& device);

    bool Start(QDeadlineTimer deadline);
    // Asks for an area of the screen and reads messages until the update has arrived.
    // The server answers after it has taken in everything sent before.
    bool ReadScreen(QRect area, QDeadlineTimer deadline);
    // A pointer event: buttons is the button mask (bit 0 = left button).
    bool Pointer(QPoint position, quint8 buttons, QDeadlineTimer deadline);

    const QImage& Screen() const { return screen; }
    const QString& Name() const { return name; }
    const QString& Error() const { return error; }
    bool Failed() const { return !error.isEmpty(); }

private:
    bool Fail(const QString& why);
    bool Read(char* out, qint64 size);
    bool Read(QByteArray* out, qint64 size);
    bool Skip(qint64 size);
    bool ReadU8(quint8* value);
    bool ReadU16(quint16* value);
    bool ReadU32(quint32* value);
    bool Write(const QByteArray& bytes);

    bool ReadVersion();
    bool ReadSecurity();
    bool ReadReason(const QString& what);
    bool ReadServerInit();
    bool ReadMessage(bool* update);
    bool ReadUpdate();
    bool ReadRawRectangle(int x, int y, int width, int height);

    QIODevice& device;
    QDeadlineTimer deadline;
    int minor = 0;
    QImage screen;
    QString name;
    QString error;
};
