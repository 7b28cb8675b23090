#pragma once

#include "usb.h"

#include <QByteArray>
#include <QString>

// The discovery query of the printer's USB query service.
namespace UsbQuery {

const quint8 QUERY_ENDPOINT = 1;
const char QUERY_ID = char(0x80);
const char REPLY_ID = char(0x81);
const int HEADER_SIZE = 5;
const int REPLY_BUFFER_SIZE = 256;
const char SEARCH_TEXT[] = "quazel search";

// The query block: its id, the text's length (32 bits, little-endian), the text.
QByteArray QueryBlock(const QByteArray& text);
// The text of one reply block; false (with the reason logged) when it is not one.
bool ParseReply(const QByteArray& reply, QString* text);
// Sends the discovery query and reads the printer's answer.
bool Search(BulkTransport& transport, QString* found);

} // namespace UsbQuery

// The printer on the host's USB, queried with a short time-out.
class UsbLibTest : public Usb
{
public:
    static constexpr int TIMEOUT_MS = 1000;

    UsbLibTest(quint16 vendorId, quint16 productId);
    bool Search(QString* found) { return UsbQuery::Search(*this, found); }
};
