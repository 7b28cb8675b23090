/*
 * Tests the VNC client at two levels. RfbSession runs on a scripted device that replays a server's
 * bytes in small steps and records what the client writes, which covers the protocol versions, the
 * refusals and broken streams. VncClient runs against a real Qt program started on the vnc
 * platform, where pointer actions are checked through the program's stdout and through the pixels
 * grabbed back. The small builders put together the big-endian server messages that the scripted
 * rows join into whole sessions.
 */
#include "testsupport.h"
#include "vncclient.h"

#include <QTcpServer>
#include <QtTest>
#include <cstring>

namespace {

// A server's bytes handed out a few at a time: more arrive only on each wait, and the
// connection ends when they run out. What the client writes is kept.
class DribbleDevice : public QIODevice
{
public:
    DribbleDevice(QByteArray server, int step) : server(std::move(server)), step(step)
    {
        // Unbuffered, so that QIODevice keeps no bytes of its own: bytesAvailable() counts from
        // `position` alone and would miss any that were read ahead.
        open(QIODevice::ReadWrite | QIODevice::Unbuffered);
    }

    qint64 bytesAvailable() const override { return arrived - position; }
    // Releases the next `step` bytes without really waiting. False means the script has run out,
    // which stands for a lost connection.
    bool waitForReadyRead(int) override
    {
        if (arrived == server.size())
            return false;
        arrived = qMin(arrived + step, qint64(server.size()));
        return true;
    }

    QByteArray written;

protected:
    qint64 readData(char* data, qint64 size) override
    {
        // Hands out no more than has arrived, so a read can be shorter than asked, down to 0 bytes
        // before the next wait.
        const qint64 part = qMin(size, arrived - position);
        std::memcpy(data, server.constData() + position, size_t(part));
        position += part;
        return part;
    }
    qint64 writeData(const char* data, qint64 size) override
    {
        written.append(data, int(size));
        return size;
    }

private:
    QByteArray server;
    qint64 step;
    qint64 arrived = 0;
    qint64 position = 0;
};

// Big-endian, as RFB sends its numbers: 320 becomes the bytes 01 40.
QByteArray U16(quint16 value)
{
    return QByteArray(1, char(value >> 8)) + char(value);
}

QByteArray U32(quint32 value)
{
    return U16(quint16(value >> 16)) + U16(quint16(value));
}

// The 16 bytes of 0x07 stand where the server's own pixel format goes. The client sets a format
// itself, so nothing in the test depends on their meaning.
QByteArray ServerInit(quint16 width, quint16 height)
{
    return U16(width) + U16(height) + QByteArray(16, '\x07') + U32(4) + "peer";
}

QByteArray Rectangle(quint16 x, quint16 y, quint16 width, quint16 height, QRgb colour,
                     qint32 encoding = 0)
{
    // Four bytes a pixel, blue first, as in the little-endian format the client asks for. The
    // fourth byte is unused and not zero, so it would show if it leaked into a colour.
    QByteArray pixels;
    for (int i = 0; i < width * height; ++i)
        pixels += QByteArray(1, char(qBlue(colour))) + char(qGreen(colour)) + char(qRed(colour)) +
                  char(0x5a);
    return U16(x) + U16(y) + U16(width) + U16(height) + U32(quint32(encoding)) + pixels;
}

QByteArray Update(const QList<QByteArray>& rectangles)
{
    // Message type 0 and a padding byte, then the number of rectangles.
    return QByteArray(2, '\0') + U16(quint16(rectangles.size())) + rectangles.join();
}

// A 4x2 screen in three rectangles, after a colour map, a bell and a cut text.
QByteArray Messages()
{
    // Two entries of six bytes each. The client has to skip exactly these 12 bytes, or it would
    // take the middle of the map for the next message type.
    const QByteArray colourMap = QByteArray("\x01\x00", 2) + U16(0) + U16(2) + QByteArray(12, 'c');
    const QByteArray cutText = QByteArray("\x03\0\0\0", 4) + U32(5) + "hello";
    return colourMap + "\x02" + cutText +
           Update({Rectangle(0, 0, 2, 2, qRgb(255, 0, 0)), Rectangle(2, 0, 2, 1, qRgb(0, 255, 0)),
                   Rectangle(2, 1, 2, 1, qRgb(1, 2, 3))});
}

QByteArray Version(const char* version)
{
    return QByteArray("RFB ") + version + "\n";
}

// Port 0 lets the system choose. The probe closes on return, which leaves the port for the caller
// to use; 0 means that listening failed.
quint16 FreePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::Any, 0) ? probe.serverPort() : 0;
}

} // namespace

class TestVncClient : public QObject
{
    Q_OBJECT

private slots:
    void sessionOnScriptedServer_data()
    {
        QTest::addColumn<QByteArray>("server");
        QTest::addColumn<int>("step");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("error");

        // Two security types offered, 2 and then 1, followed by a result of 0 for success. The
        // client must pick type 1 although it is not the first.
        const QByteArray none38 = QByteArray("\x02\x02\x01", 3) + U32(0);
        const QByteArray init = ServerInit(4, 2);
        // In 3.3 the server dictates the type as a 32-bit number, so the client sends just its
        // version and the shared flag. From 3.7 on it also sends the type it chose, hence the two
        // 01 bytes in the next rows.
        QTest::newRow("3.3 byte by byte") << Version("003.003") + U32(1) + init + Messages() << 1
                                          << QByteArray("RFB 003.003\n\x01") << QString();
        QTest::newRow("3.7") << Version("003.007") + "\x01\x01" + init + Messages() << 5
                             << QByteArray("RFB 003.007\n\x01\x01") << QString();
        QTest::newRow("3.8") << Version("003.008") + none38 + init + Messages() << 7
                             << QByteArray("RFB 003.008\n\x01\x01") << QString();
        QTest::newRow("newer 3.x") << Version("003.889") + none38 + init + Messages() << 1000
                                   << QByteArray("RFB 003.008\n\x01\x01") << QString();
        QTest::newRow("not rfb") << QByteArray("SSH-2.0-x\r\n\r\n") << 100 << QByteArray()
                                 << "not an RFB 3.x server";
        // No types offered means a refusal, and the reason follows as a length and a text.
        QTest::newRow("refused") << Version("003.008") + '\0' + U32(4) + "busy" << 3
                                 << QByteArray("RFB 003.008\n") << "connection refused: busy";
        QTest::newRow("3.3 password")
            << Version("003.003") + U32(2) << 3 << QByteArray("RFB 003.003\n")
            << "server asks for security type 2";
        QTest::newRow("password only")
            << Version("003.008") + "\x01\x02" << 3 << QByteArray("RFB 003.008\n")
            << "server offers no connection without security";
        QTest::newRow("security failed")
            << Version("003.008") + "\x01\x01" + U32(1) + U32(3) + "bad" << 3
            << QByteArray("RFB 003.008\n\x01") << "security handshake failed: bad";
        QTest::newRow("huge screen")
            << Version("003.003") + U32(1) + ServerInit(5000, 2) << 64
            << QByteArray("RFB 003.003\n\x01") << "unusable screen size 5000x2";
        const QByteArray started = Version("003.003") + U32(1) + init;
        // Columns 3 and 4 are addressed, but a screen 4 wide ends at column 3.
        QTest::newRow("off the screen")
            << started + Update({Rectangle(3, 0, 2, 1, 0)}) << 64 << QByteArray("RFB 003.003\n\x01")
            << "rectangle 2x1 at 3,0 is off the screen";
        QTest::newRow("other encoding")
            << started + Update({Rectangle(0, 0, 1, 1, 0, 5)}) << 64
            << QByteArray("RFB 003.003\n\x01") << "rectangle in encoding 5, not asked for";
        QTest::newRow("unknown message")
            << started + "\x09" << 64 << QByteArray("RFB 003.003\n\x01")
            << "unknown server message 9";
        // The last pixel lacks three of its four bytes: the stream ends inside a rectangle whose
        // header was fine.
        QTest::newRow("cut mid-rectangle") << started + Messages().chopped(3) << 64
                                           << QByteArray("RFB 003.003\n\x01") << "connection lost";
    }

    void sessionOnScriptedServer()
    {
        QFETCH(QByteArray, server);
        QFETCH(int, step);
        QFETCH(QByteArray, reply);
        QFETCH(QString, error);

        DribbleDevice device(server, step);
        RfbSession session(device);
        // ReadScreen runs only after a successful handshake, so `ok` is false for a failure in
        // either step and Error() tells which.
        const bool ok =
            session.Start(QDeadlineTimer(5000)) && session.ReadScreen(QRect(0, 0, 4, 2), QDeadlineTimer(5000));
        QVERIFY2(device.written.startsWith(reply), device.written.toHex().constData());
        if (!error.isEmpty()) {
            QVERIFY(!ok);
            QVERIFY2(session.Error().startsWith(error), qPrintable(session.Error()));
            // A session that has failed must go on failing rather than read on from an unknown
            // place in the stream.
            QVERIFY(!session.ReadScreen(QRect(0, 0, 4, 2), QDeadlineTimer(5000)));
            return;
        }
        QVERIFY2(ok, qPrintable(session.Error()));
        QCOMPARE(session.Name(), QString("peer"));
        // After the handshake: 32-bit true colour, the raw encoding, the whole screen.
        const QByteArray format = QByteArray("\x00\x00\x00\x00\x20\x18\x00\x01", 8) + U16(255) +
                                  U16(255) + U16(255) + "\x10\x08" + QByteArray(4, '\0');
        const QByteArray encodings = QByteArray("\x02\x00", 2) + U16(1) + U32(0);
        // The 0 after the message type asks for the full area, not just for what changed since an
        // earlier update.
        const QByteArray request = QByteArray("\x03\x00", 2) + U16(0) + U16(0) + U16(4) + U16(2);
        // Compared to the end of what was written, so a repeated request or any other extra
        // message fails the test.
        QCOMPARE(device.written.mid(reply.size()).toHex(), (format + encodings + request).toHex());
        const QImage& screen = session.Screen();
        QCOMPARE(screen.size(), QSize(4, 2));
        const QList<QRgb> expected{qRgb(255, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0),
                                   qRgb(0, 255, 0), qRgb(255, 0, 0), qRgb(255, 0, 0),
                                   qRgb(1, 2, 3),   qRgb(1, 2, 3)};
        // The expected colours run row by row: index 6 is x 2, y 1, the first pixel of the third
        // rectangle.
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(screen.pixel(i % 4, i / 4), expected.at(i));
    }

    void screenAndPointerOnQtServer()
    {
        const quint16 port = FreePort();
        QVERIFY(port != 0);
        QProcess peer;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", QString("vnc:size=320x200:port=%1").arg(port));
        peer.setProcessEnvironment(environment);
        peer.start(VNCPEER_PROGRAM, QStringList());
        QByteArray reports;
        // Output arrives in pieces, so it is collected and the whole of it searched each time. The
        // added newline keeps a line that is half received from matching.
        const auto reported = [&](const QByteArray& line) {
            reports += peer.readAllStandardOutput();
            return reports.contains(line + "\n");
        };
        QTRY_VERIFY_WITH_TIMEOUT(reported("ready"), 30000);

        VncClient client;
        QVERIFY2(client.Connect(port), qPrintable(client.Error()));
        QCOMPARE(client.Size(), QSize(320, 200));
        const QList<QPair<QPoint, QRgb>> quarters{{{80, 50}, qRgb(255, 0, 0)},
                                                  {{240, 50}, qRgb(0, 255, 0)},
                                                  {{80, 150}, qRgb(0, 0, 255)},
                                                  {{240, 150}, qRgb(255, 255, 255)}};
        // The first grabs may come before the window is painted, so this answers false for a
        // missing or unfinished picture and the caller tries again.
        const auto shows = [&](const QList<QPair<QPoint, QRgb>>& colours) {
            const QImage screen = client.Grab();
            for (const auto& [point, colour] : colours)
                if (screen.isNull() || screen.pixel(point) != colour)
                    return false;
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(shows(quarters), 30000);

        QVERIFY(client.Tap({240, 150}));
        QTRY_VERIFY_WITH_TIMEOUT(reported("press 240 150\nrelease 240 150"), 10000);
        // The peer blackens 11x11 pixels around the release, x 235 to 245 and y 145 to 155, so
        // 250,160 must still be white.
        QTRY_VERIFY_WITH_TIMEOUT(
            shows({{{240, 150}, qRgb(0, 0, 0)}, {{250, 160}, qRgb(255, 255, 255)}}), 10000);

        QVERIFY(client.Press({10, 10}) && client.Move({60, 40}) && client.Release({60, 40}));
        QTRY_VERIFY_WITH_TIMEOUT(reported("press 10 10\nmove 60 40\nrelease 60 40"), 10000);
        // Columns run from 0 to 319, so 320 is the first one refused.
        QVERIFY(!client.Tap({320, 10}));
        QCOMPARE(client.Error(), QString("pointer at 320,10 is off the 320x200 screen"));

        peer.terminate();
        QVERIFY(peer.waitForFinished(30000));
    }

    void noServer()
    {
        // Nothing listens on the port once the probe has closed, so the connection has to fail and
        // name that port.
        const quint16 port = FreePort();
        VncClient client;
        QVERIFY(!client.Connect(port));
        QVERIFY2(client.Error().startsWith(QString("cannot connect to port %1").arg(port)),
                 qPrintable(client.Error()));
        QVERIFY(client.Grab().isNull());
    }
};

QTEST_GUILESS_MAIN(TestVncClient)
#include "tst_vncclient.moc"
