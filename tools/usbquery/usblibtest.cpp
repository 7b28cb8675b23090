/*
 * Builds, sends and decodes the discovery query. Search sends one QueryBlock through whichever
 * BulkTransport it is given, reads one reply and hands it to ParseReply, so the same exchange runs
 * over a USB device or a descriptor.
 */
#include "usblibtest.h"

#include "platform/syslog.h"

#include <QtEndian>

namespace UsbQuery {

QByteArray QueryBlock(const QByteArray& text)
{
    // Every header byte starts as the id, then the length overwrites bytes 1 to 4. The 13
    // characters of SEARCH_TEXT give 80 0d 00 00 00 and an 18-byte block.
    QByteArray block(HEADER_SIZE, QUERY_ID);
    qToLittleEndian<qint32>(text.size(), block.data() + 1);
    return block + text;
}

bool ParseReply(const QByteArray& reply, QString* text)
{
    if (reply.size() < HEADER_SIZE) {
        SysLog(LOG_DEBUG, "UsbLibTest: invalid count: %d", int(reply.size()));
        return false;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(reply.constData());
    SysLog(LOG_DEBUG, "UsbLibTest: header: %02x %02x %02x %02x %02x", bytes[0], bytes[1], bytes[2],
           bytes[3], bytes[4]);
    if (reply[0] != REPLY_ID) {
        SysLog(LOG_DEBUG, "UsbLibTest: unknown id %d", bytes[0]);
        return false;
    }
    const qint32 length = qFromLittleEndian<qint32>(bytes + 1);
    // The length is signed, so a value with its top bit set is refused here too.
    if (length <= 0) {
        SysLog(LOG_DEBUG, "UsbLibTest: incorrect len %d", length);
        return false;
    }
    // The text ends at its length, a zero byte or the end of what arrived.
    QByteArray body = reply.mid(HEADER_SIZE, length);
    const int zero = body.indexOf('\0');
    if (zero >= 0)
        body.truncate(zero);
    *text = QString::fromUtf8(body);
    SysLog(LOG_DEBUG, "UsbLibTest: Found printer: %d '%s'", length, body.constData());
    return true;
}

bool Search(BulkTransport& transport, QString* found)
{
    if (!transport.SendBulkTransfer(QUERY_ENDPOINT, QueryBlock(SEARCH_TEXT))) {
        SysLog(LOG_DEBUG, "UsbLibTest: send bulk transfer failed");
        return false;
    }
    QByteArray reply(REPLY_BUFFER_SIZE, '\0');
    // The count is not needed: the transport cuts reply to what came, and ParseReply refuses an
    // empty one as too short.
    transport.ReceiveBulkTransfer(QUERY_ENDPOINT, reply);
    return ParseReply(reply, found);
}

} // namespace UsbQuery

UsbLibTest::UsbLibTest(quint16 vendorId, quint16 productId) : Usb(vendorId, productId)
{
    SetTimeout(TIMEOUT_MS);
}
