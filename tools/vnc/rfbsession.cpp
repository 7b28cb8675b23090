/*
 * Client side of an RFB (VNC) session over a QIODevice, with blocking reads and writes. Start
 * comes first: it runs the handshake, which sizes screen, and then fixes the pixel format and
 * encoding. After that ReadScreen asks for an area and handles server messages until an update has
 * been painted into screen, and Pointer sends one mouse event. Each of these three sets the
 * deadline shared by the reads and writes beneath it. Errors go through Fail.
 */
#include "rfbsession.h"

#include <QIODevice>
#include <QRegularExpression>
#include <QtEndian>

namespace {

enum ClientMessage : quint8
{
    setPixelFormat = 0,
    setEncodings = 2,
    framebufferUpdateRequest = 3,
    pointerEvent = 5,
};

enum ServerMessage : quint8
{
    framebufferUpdate = 0,
    setColourMapEntries = 1,
    bell = 2,
    serverCutText = 3,
};

const quint8 securityNone = 1;
const qint32 rawEncoding = 0;
// Bounds the memory spent on texts whose length the server chooses: the desktop name and the
// reason for a refusal.
const quint32 maxNameLength = 1 << 16;

// RFB sends integers high byte first: 640 (0x0280) is appended as 02 80.
void PutU16(QByteArray* bytes, quint16 value)
{
    bytes->append(char(value >> 8)).append(char(value));
}

void PutU32(QByteArray* bytes, quint32 value)
{
    PutU16(bytes, quint16(value >> 16));
    PutU16(bytes, quint16(value));
}

// 32 bits per pixel, depth 24, little endian, true colour 0xRRGGBB.
QByteArray PixelFormat()
{
    // The format is 16 bytes: four single bytes (the 0 and 1 are the big-endian and true-colour
    // flags), three 16-bit maxima, three shifts and three bytes of padding. ReadRawRectangle
    // decodes exactly this layout, so the two must change together.
    QByteArray format;
    format.append(char(32)).append(char(24)).append(char(0)).append(char(1));
    for (int i = 0; i < 3; ++i)
        PutU16(&format, 255);
    format.append(char(16)).append(char(8)).append(char(0));
    format.append(3, '\0');
    return format;
}

} // namespace

RfbSession::RfbSession(QIODevice& device) : device(device) {}

bool RfbSession::Start(QDeadlineTimer until)
{
    deadline = until;
    // The order is the protocol's. The single byte 1 is the shared flag, which asks the server to
    // leave other clients connected.
    if (!ReadVersion() || !ReadSecurity() || !Write(QByteArray(1, char(1))) || !ReadServerInit())
        return false;
    QByteArray format(1, char(setPixelFormat));
    format.append(3, '\0').append(PixelFormat());
    QByteArray encodings(1, char(setEncodings));
    encodings.append('\0');
    // One encoding is listed, raw, which is why ReadUpdate can refuse the others.
    PutU16(&encodings, 1);
    PutU32(&encodings, quint32(rawEncoding));
    return Write(format + encodings);
}

bool RfbSession::ReadScreen(QRect area, QDeadlineTimer until)
{
    deadline = until;
    if (Failed())
        return false;
    // The screen's sides arrived as 16-bit values, so an area inside it loses nothing in the casts
    // below.
    if (area.isEmpty() || !screen.rect().contains(area))
        return Fail("asked for an area off the screen");
    QByteArray request(1, char(framebufferUpdateRequest));
    // Zero means not incremental: the server is to send the area even if nothing in it has
    // changed.
    request.append('\0');
    PutU16(&request, quint16(area.x()));
    PutU16(&request, quint16(area.y()));
    PutU16(&request, quint16(area.width()));
    PutU16(&request, quint16(area.height()));
    if (!Write(request))
        return false;
    // Bells, clipboard texts and colour maps may arrive before the update; they are consumed under
    // the same deadline.
    bool update = false;
    while (!update)
        if (!ReadMessage(&update))
            return false;
    return true;
}

bool RfbSession::Pointer(QPoint position, quint8 buttons, QDeadlineTimer until)
{
    deadline = until;
    if (Failed())
        return false;
    // On a 1280x720 screen x may run from 0 to 1279.
    if (!screen.rect().contains(position))
        return Fail(QString("pointer at %1,%2 is off the %3x%4 screen")
                        .arg(position.x())
                        .arg(position.y())
                        .arg(screen.width())
                        .arg(screen.height()));
    QByteArray event(1, char(pointerEvent));
    // The mask is the state of the buttons after the event, so a click takes two calls: one with
    // the bit set and one without.
    event.append(char(buttons));
    PutU16(&event, quint16(position.x()));
    PutU16(&event, quint16(position.y()));
    return Write(event);
}

// Returns false so that callers can fail in one statement. The first reason is kept, since later
// errors tend to follow from it.
bool RfbSession::Fail(const QString& why)
{
    if (error.isEmpty())
        error = why;
    return false;
}

// Fills exactly size bytes or fails. Data may come in pieces, so out and size move on by what each
// read gave; a size of 0 succeeds without touching the device.
bool RfbSession::Read(char* out, qint64 size)
{
    while (size > 0) {
        // Wait only when nothing is buffered, as bytes already received would not signal again.
        if (device.bytesAvailable() <= 0 && !device.waitForReadyRead(deadline.remainingTime()))
            return Fail(deadline.hasExpired() ? QString("timed out waiting for the server")
                                              : "connection lost: " + device.errorString());
        const qint64 got = device.read(out, size);
        if (got < 0)
            return Fail("read failed: " + device.errorString());
        out += got;
        size -= got;
    }
    return true;
}

bool RfbSession::Read(QByteArray* out, qint64 size)
{
    out->resize(int(size));
    return Read(out->data(), size);
}

// Discards in pieces of at most 64 KiB, so a large length from the server never becomes one
// allocation: 150000 bytes go as 65536, 65536 and 18928.
bool RfbSession::Skip(qint64 size)
{
    QByteArray chunk;
    while (size > 0) {
        const qint64 part = qMin<qint64>(size, 1 << 16);
        if (!Read(&chunk, part))
            return false;
        size -= part;
    }
    return true;
}

bool RfbSession::ReadU8(quint8* value)
{
    return Read(reinterpret_cast<char*>(value), 1);
}

bool RfbSession::ReadU16(quint16* value)
{
    uchar bytes[2];
    if (!Read(reinterpret_cast<char*>(bytes), 2))
        return false;
    *value = qFromBigEndian<quint16>(bytes);
    return true;
}

bool RfbSession::ReadU32(quint32* value)
{
    uchar bytes[4];
    if (!Read(reinterpret_cast<char*>(bytes), 4))
        return false;
    *value = qFromBigEndian<quint32>(bytes);
    return true;
}

bool RfbSession::Write(const QByteArray& bytes)
{
    if (device.write(bytes) != bytes.size())
        return Fail("write failed: " + device.errorString());
    // A buffered device may accept bytes without sending them, so success is reported only once
    // its buffer has drained.
    while (device.bytesToWrite() > 0)
        if (!device.waitForBytesWritten(deadline.remainingTime()))
            return Fail("write failed: " + device.errorString());
    return true;
}

bool RfbSession::ReadVersion()
{
    QByteArray version;
    if (!Read(&version, 12))
        return false;
    const QRegularExpression form("^RFB (\\d{3})\\.(\\d{3})\n$");
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(version));
    if (!match.hasMatch() || match.captured(1).toInt() != 3)
        return Fail("not an RFB 3.x server: " + QString::fromLatin1(version.toHex()));
    const int offered = match.captured(2).toInt();
    // Answers with a version this code speaks, not above the one offered: 003.889 becomes 8, and
    // 003.005 falls back to 3.
    minor = offered >= 8 ? 8 : offered == 7 ? 7 : 3;
    return Write(QString("RFB 003.%1\n").arg(minor, 3, 10, QChar('0')).toLatin1());
}

bool RfbSession::ReadSecurity()
{
    // In 3.3 the server dictates one type as a 32-bit number; from 3.7 on it sends a counted list
    // and the client picks.
    if (minor == 3) {
        quint32 type = 0;
        if (!ReadU32(&type))
            return false;
        if (type == 0)
            return ReadReason("connection refused");
        return type == securityNone || Fail(QString("server asks for security type %1").arg(type));
    }
    quint8 count = 0;
    if (!ReadU8(&count))
        return false;
    if (count == 0)
        return ReadReason("connection refused");
    QByteArray types;
    if (!Read(&types, count))
        return false;
    if (!types.contains(char(securityNone)))
        return Fail("server offers no connection without security");
    if (!Write(QByteArray(1, char(securityNone))))
        return false;
    // For a connection without security 3.7 sends no result, so waiting for one would stall until
    // the deadline; 3.8 does send it.
    if (minor == 7)
        return true;
    quint32 result = 0;
    if (!ReadU32(&result))
        return false;
    return result == 0 || ReadReason("security handshake failed");
}

// Returns false in either case: with the server's reason, or with the read error if the reason
// cannot be fetched.
bool RfbSession::ReadReason(const QString& what)
{
    quint32 length = 0;
    QByteArray reason;
    if (!ReadU32(&length) || !Read(&reason, qMin(length, maxNameLength)))
        return false;
    return Fail(what + ": " + QString::fromUtf8(reason));
}

bool RfbSession::ReadServerInit()
{
    quint16 width = 0;
    quint16 height = 0;
    quint32 nameLength = 0;
    // The 16 bytes skipped are the server's own pixel format, which Start replaces.
    if (!ReadU16(&width) || !ReadU16(&height) || !Skip(16) || !ReadU32(&nameLength))
        return false;
    // Checked before the image is allocated, because both sides come from the server.
    if (width == 0 || height == 0 || width > maxSide || height > maxSide)
        return Fail(QString("unusable screen size %1x%2").arg(width).arg(height));
    if (nameLength > maxNameLength)
        return Fail(QString("desktop name of %1 bytes").arg(nameLength));
    QByteArray desktop;
    if (!Read(&desktop, nameLength))
        return false;
    name = QString::fromUtf8(desktop);
    screen = QImage(width, height, QImage::Format_RGB32);
    screen.fill(Qt::black);
    return true;
}

// Must consume the whole message, or the next type byte would be taken from the middle of this
// one.
bool RfbSession::ReadMessage(bool* update)
{
    quint8 type = 0;
    if (!ReadU8(&type))
        return false;
    switch (type) {
    case framebufferUpdate:
        *update = true;
        return ReadUpdate();
    case setColourMapEntries: {
        quint16 first = 0;
        quint16 count = 0;
        // Each entry is three 16-bit colours, so 256 entries take 1536 bytes. True colour pixels
        // do not need the map.
        return Skip(1) && ReadU16(&first) && ReadU16(&count) && Skip(qint64(count) * 6);
    }
    case bell:
        return true;
    case serverCutText: {
        quint32 length = 0;
        return Skip(3) && ReadU32(&length) && Skip(length);
    }
    default:
        // The length of an unknown message is unknown too, so the stream cannot be followed past
        // it.
        return Fail(QString("unknown server message %1").arg(type));
    }
}

bool RfbSession::ReadUpdate()
{
    quint16 count = 0;
    if (!Skip(1) || !ReadU16(&count))
        return false;
    for (int i = 0; i < count; ++i) {
        quint16 x = 0, y = 0, width = 0, height = 0;
        quint32 encoding = 0;
        if (!ReadU16(&x) || !ReadU16(&y) || !ReadU16(&width) || !ReadU16(&height) ||
            !ReadU32(&encoding))
            return false;
        // Encodings are signed, hence the cast. The data of another encoding has another layout
        // and could not be read as rows of pixels.
        if (qint32(encoding) != rawEncoding)
            return Fail(QString("rectangle in encoding %1, not asked for").arg(qint32(encoding)));
        // ReadRawRectangle writes pixels without checking bounds and relies on this test.
        // QRect::contains is false for an empty rectangle, so those are excepted by size.
        if (!screen.rect().contains(QRect(x, y, width, height)) && width > 0 && height > 0)
            return Fail(QString("rectangle %1x%2 at %3,%4 is off the screen")
                            .arg(width)
                            .arg(height)
                            .arg(x)
                            .arg(y));
        if (!ReadRawRectangle(x, y, width, height))
            return false;
    }
    return true;
}

bool RfbSession::ReadRawRectangle(int x, int y, int width, int height)
{
    QByteArray row;
    for (int line = 0; line < height; ++line) {
        if (!Read(&row, qint64(width) * 4))
            return false;
        const uchar* pixel = reinterpret_cast<const uchar*>(row.constData());
        QRgb* target = reinterpret_cast<QRgb*>(screen.scanLine(y + line)) + x;
        // The bytes 33 22 11 00 read as 0x00112233; the unused top byte is masked off and replaced
        // with ff, the value Format_RGB32 expects, giving 0xff112233.
        for (int column = 0; column < width; ++column, pixel += 4)
            target[column] = 0xff000000u | (qFromLittleEndian<quint32>(pixel) & 0xffffffu);
    }
    return true;
}
