/*
 * Tests the query that looks for a printer over USB and the reading of its reply. Both directions
 * use the same block: a one-byte id, a four-byte little-endian length, then the text. The parsing
 * slots hand built blocks straight to ParseReply and check the result, the text and the last log
 * line. The search slots run Search on one end of a socket pair while a thread answers on the
 * other, or on a descriptor that cannot be written.
 */
#include "descriptortransport.h"
#include "syslogcapture.h"
#include "usblibtest.h"

#include <QtEndian>
#include <QtTest>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using TestSupport::SysLogCapture;

namespace {

// Fills five bytes with the id, then overwrites the last four with the length. The length is not
// taken from the text, so a row can announce 200 bytes and deliver two.
QByteArray Reply(char id, qint32 length, const QByteArray& text)
{
    QByteArray block(5, id);
    qToLittleEndian<qint32>(length, block.data() + 1);
    return block + text;
}

// A printer on the far end of a socket pair: reads one query block and answers it.
class StandInPrinter
{
public:
    explicit StandInPrinter(const QByteArray& answer)
    {
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
        // The thread stops reading at 18 bytes, the size of the one query expected (5 of header,
        // 13 of text), or when the other end shuts down.
        peer = std::thread([this, answer] {
            char bytes[64];
            ssize_t got;
            while (query.size() < 18 && (got = read(fds[1], bytes, sizeof bytes)) > 0)
                query.append(bytes, int(got));
            if (!answer.isEmpty())
                (void)!write(fds[1], answer.constData(), size_t(answer.size()));
        });
    }
    ~StandInPrinter()
    {
        // Ends a read still blocked in the thread when no full query came; without it the join
        // below could wait forever. The descriptors are closed after the join, so the thread never
        // uses a closed one.
        shutdown(fds[0], SHUT_RDWR);
        if (peer.joinable())
            peer.join();
        close(fds[0]);
        close(fds[1]);
    }
    int HostSide() const { return fds[0]; }
    // Joining first makes the read of `query` free of a race. Call it once: a second join on the
    // same thread throws.
    QByteArray Query()
    {
        peer.join();
        return query;
    }

private:
    int fds[2] = {-1, -1};
    QByteArray query;
    std::thread peer;
};

} // namespace

class TestUsbQuery : public QObject
{
    Q_OBJECT

private slots:
    void queryBlock()
    {
        QCOMPARE(UsbQuery::QueryBlock(UsbQuery::SEARCH_TEXT),
                 QByteArray("\x80\x0d\x00\x00\x00quazel search", 18));
    }

    void parseReply_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("log");
        QTest::newRow("printer") << Reply(char(0x81), 7, "Printer") << true << "Printer"
                                 << "UsbLibTest: Found printer: 7 'Printer'";
        QTest::newRow("zero ends the text")
            << Reply(char(0x81), 8, QByteArray("Pr\0inter", 8)) << true << "Pr"
            << "UsbLibTest: Found printer: 8 'Pr'";
        QTest::newRow("text ends at its length") << Reply(char(0x81), 2, "Printer") << true << "Pr"
                                                 << "UsbLibTest: Found printer: 2 'Pr'";
        // The announced length may exceed what arrived: the text is then what came, while the log
        // keeps the announced 200.
        QTest::newRow("length beyond what came") << Reply(char(0x81), 200, "Pr") << true << "Pr"
                                                 << "UsbLibTest: Found printer: 200 'Pr'";
        QTest::newRow("nothing") << QByteArray() << false << QString()
                                 << "UsbLibTest: invalid count: 0";
        QTest::newRow("short header") << QByteArray("\x81\x01\x00\x00", 4) << false << QString()
                                      << "UsbLibTest: invalid count: 4";
        QTest::newRow("other id") << Reply(char(0x80), 7, "Printer") << false << QString()
                                  << "UsbLibTest: unknown id 128";
        QTest::newRow("empty") << Reply(char(0x81), 0, "") << false << QString()
                               << "UsbLibTest: incorrect len 0";
        QTest::newRow("negative") << Reply(char(0x81), -3, "abc") << false << QString()
                                  << "UsbLibTest: incorrect len -3";
    }

    void parseReply()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, valid);
        QFETCH(QString, text);
        QFETCH(QString, log);
        SysLogCapture lines;
        QString found;
        QCOMPARE(UsbQuery::ParseReply(reply, &found), valid);
        QCOMPARE(found, text);
        QCOMPARE(lines.Lines().last(), log);
    }

    void searchOverDescriptor()
    {
        StandInPrinter printer(Reply(char(0x81), 11, "DTG printer"));
        DescriptorTransport transport(printer.HostSide(), 2000);
        QString found;
        QVERIFY(UsbQuery::Search(transport, &found));
        QCOMPARE(found, QString("DTG printer"));
        QCOMPARE(printer.Query(), UsbQuery::QueryBlock("quazel search"));
    }

    void silentPrinter()
    {
        // The peer takes the query but sends nothing and keeps its end open, so no end of stream
        // arrives and Search has to stop waiting by itself.
        StandInPrinter printer({});
        DescriptorTransport transport(printer.HostSide(), 50);
        SysLogCapture lines;
        QString found;
        QVERIFY(!UsbQuery::Search(transport, &found));
        QCOMPARE(lines.Lines().last(), QString("UsbLibTest: invalid count: 0"));
    }

    void sendFails()
    {
        DescriptorTransport transport(-1, 50);
        SysLogCapture lines;
        QString found;
        QVERIFY(!UsbQuery::Search(transport, &found));
        // The whole log is compared: after a failed send no reply is parsed, so no second line
        // appears.
        QCOMPARE(lines.Lines(), QStringList("UsbLibTest: send bulk transfer failed"));
    }
};

QTEST_GUILESS_MAIN(TestUsbQuery)
#include "tst_usbquery.moc"
