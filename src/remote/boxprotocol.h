#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

// The management box's formats: the discovery datagrams and the JSON bodies. Replies of
// the box are outside input: every parser here takes any bytes.
namespace BoxProtocol {

const int DiscoverPacketLength = 8;
const quint8 DiscoverRequestCode = 0x01;
const quint8 DiscoverReplyCode = 0x02;

// Characters kept of a text the box sends (error texts, version, serial).
const int MaxBoxText = 256;
// Errors of one refusal that are reported.
const int MaxBoxErrors = 8;

// 01 00 00 00 and the id, most significant byte first.
QByteArray DiscoverRequest(quint32 transId);

struct DiscoverReply
{
    enum Check
    {
        Valid,
        TooShort,
        WrongOperation,
        WrongTransaction
    };
    Check check = TooShort;
    quint8 operation = 0;
    quint32 transId = 0;
};
// Checks a datagram against the id of the latest request, in the order: length,
// operation code, transaction id.
DiscoverReply CheckDiscoverReply(const QByteArray& datagram, quint32 expected);

// The sender as a plain IPv4 address (an IPv4-mapped IPv6 form reduced); null for any
// other sender.
QHostAddress IPv4Sender(const QHostAddress& sender);

// `text` as a JSON string with its quotation marks, UTF-8.
QByteArray JsonString(const QString& text);

// { "serialNo": "<serial>" }
QByteArray RegistrationBody(const QString& serial);

// The upload body of a batch of log lines, laid out line by line as the box expects.
QByteArray LogBody(const QStringList& lines);

struct BoxError
{
    QString message;
    QString detail;
};

struct Registration
{
    bool accepted = false;
    int deviceNo = -1;
    QList<BoxError> errors; // of a refusal, at most MaxBoxErrors
};
// A reply to the registration: "deviceNo" a whole number 0 or more, as a JSON number or a
// string of decimal digits; otherwise the "errors" it lists.
Registration ParseRegistration(const QByteArray& reply);

struct BoxInfo
{
    bool valid = false; // the reply is JSON
    QString version;
    QString serial;
};
BoxInfo ParseBoxInfo(const QByteArray& reply);

} // namespace BoxProtocol
