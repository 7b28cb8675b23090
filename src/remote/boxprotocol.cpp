/*
 * Builds the messages sent to the box and takes its replies apart, keeping no state between calls.
 * Both JSON parsers go through ParseObject, which scans the raw text for repeated keys before Qt's
 * parser gets it whole. Bad input shows in the returned fields: a discovery reply keeps TooShort,
 * a registration stays unaccepted, a box info stays invalid. Texts taken from a reply pass through
 * BoxText before they are returned.
 */
#include "remote/boxprotocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QtEndian>
#include <climits>
#include <cmath>
#include <vector>

namespace BoxProtocol {
namespace {

quint32 TransactionId(const QByteArray& datagram)
{
    // Reads bytes 4 to 7, so the caller must have checked the length first, as CheckDiscoverReply
    // does.
    return qFromBigEndian<quint32>(datagram.constData() + 4);
}

// A text of the box as it may be logged or shown: cut, without control characters.
QString BoxText(const QJsonValue& value)
{
    // Numbers become text here as well; a missing key, an object or an array gives an empty text.
    QString text = value.toVariant().toString().left(MaxBoxText);
    for (QChar& c : text) {
        // Line breaks are in this category, so a text of the box cannot start a new line in the
        // log.
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    }
    return text;
}

bool IsDecimal(const QString& text)
{
    // Nine digits reach 999999999 at most, which fits an int, so the later toInt() cannot
    // overflow.
    if (text.isEmpty() || text.size() > 9)
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

bool ReadDeviceNo(const QJsonValue& value, int& deviceNo)
{
    if (value.isString() && IsDecimal(value.toString())) {
        deviceNo = value.toString().toInt();
        return true;
    }
    // Range and wholeness are tested before the cast, since converting a double that int cannot
    // hold is undefined. 12.0 passes, 12.5 fails the floor test.
    const double number = value.toDouble(-1.0);
    if (!value.isDouble() || number < 0 || number > INT_MAX || std::floor(number) != number)
        return false;
    deviceNo = int(number);
    return true;
}

// A key as the JSON parser reads the string token `token` (quotes included).
QString KeyOf(const QByteArray& token)
{
    return QJsonDocument::fromJson('[' + token + ']').array().at(0).toString();
}

// Whether an object of the JSON text names a key twice. Qt's parser keeps the last value
// of such a key and never frees an earlier object or array.
bool RepeatsAKey(const QByteArray& text)
{
    std::vector<QSet<QString>> keys; // of each open object, empty for an array
    std::vector<bool> inObject;
    bool keyNext = false;
    for (int at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '"') {
            int end = at + 1;
            // A backslash takes the next byte with it, so an escaped quote does not end the
            // string. In an unterminated string `end` runs past the text; mid() then cuts at the
            // end and the outer loop stops.
            while (end < text.size() && text[end] != '"')
                end += text[end] == '\\' ? 2 : 1;
            // Strings in value position are skipped. In {"a":"x","a":1} the brace expects a key
            // and "a" is stored, "x" is passed over, the comma expects a key again, and the second
            // "a" is found.
            if (keyNext) {
                const QString key = KeyOf(text.mid(at, end + 1 - at));
                if (keys.back().contains(key))
                    return true;
                keys.back().insert(key);
            }
            keyNext = false;
            at = end;
        } else if (c == '{' || c == '[') {
            keys.emplace_back();
            inObject.push_back(c == '{');
            keyNext = c == '{';
        } else if ((c == '}' || c == ']') && !keys.empty()) {
            // Either closing bracket pops the innermost level; a mismatched pair is left for the
            // parser to reject.
            keys.pop_back();
            inObject.pop_back();
            keyNext = false;
        } else if (c == ',' && !keys.empty()) {
            keyNext = inObject.back();
        }
    }
    return false;
}

// A reply that repeats a key is taken as no JSON.
QJsonObject ParseObject(const QByteArray& reply, bool& isJson)
{
    isJson = false;
    if (RepeatsAKey(reply))
        return QJsonObject();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(reply, &error);
    isJson = error.error == QJsonParseError::NoError;
    // A reply that is a JSON array counts as JSON but gives an empty object, so its keys all read
    // as missing.
    return document.object();
}

} // namespace

QByteArray DiscoverRequest(quint32 transId)
{
    QByteArray packet(DiscoverPacketLength, '\0');
    packet[0] = char(DiscoverRequestCode);
    qToBigEndian(transId, packet.data() + 4);
    return packet;
}

DiscoverReply CheckDiscoverReply(const QByteArray& datagram, quint32 expected)
{
    DiscoverReply reply;
    // The default check is TooShort. Bytes beyond the eighth are accepted and not looked at.
    if (datagram.size() < DiscoverPacketLength)
        return reply;
    reply.operation = quint8(datagram[0]);
    reply.transId = TransactionId(datagram);
    if (reply.operation != DiscoverReplyCode)
        reply.check = DiscoverReply::WrongOperation;
    else if (reply.transId != expected)
        reply.check = DiscoverReply::WrongTransaction;
    else
        reply.check = DiscoverReply::Valid;
    return reply;
}

QHostAddress IPv4Sender(const QHostAddress& sender)
{
    bool isIPv4 = false;
    const quint32 address = sender.toIPv4Address(&isIPv4);
    return isIPv4 ? QHostAddress(address) : QHostAddress();
}

QByteArray JsonString(const QString& text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // The one-element array ["a\"b"] loses its outer brackets and leaves "a\"b", quoted and
    // escaped by Qt.
    return array.mid(1, array.size() - 2);
}

QByteArray RegistrationBody(const QString& serial)
{
    return "{ \"serialNo\": " + JsonString(serial) + " }";
}

QByteArray LogBody(const QStringList& lines)
{
    QByteArray body = "{  \"type\": \"DEBUG\",\n    \"log\": [\n";
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            body += ",\n";
        body += "      " + JsonString(lines[i]);
    }
    body += " ]\n}";
    return body;
}

Registration ParseRegistration(const QByteArray& reply)
{
    Registration registration;
    bool isJson = false;
    const QJsonObject object = ParseObject(reply, isJson);
    if (!isJson)
        return registration;
    // A usable deviceNo alone decides acceptance; errors in the same reply are then not read.
    registration.accepted = ReadDeviceNo(object.value("deviceNo"), registration.deviceNo);
    if (registration.accepted)
        return registration;
    const QJsonArray errors = object.value("errors").toArray();
    for (int i = 0; i < errors.size() && i < MaxBoxErrors; ++i) {
        const QJsonObject error = errors[i].toObject();
        registration.errors.append(
            {BoxText(error.value("message")), BoxText(error.value("detail"))});
    }
    return registration;
}

BoxInfo ParseBoxInfo(const QByteArray& reply)
{
    BoxInfo info;
    const QJsonObject object = ParseObject(reply, info.valid);
    info.version = BoxText(object.value("version"));
    info.serial = BoxText(object.value("serialNo"));
    return info;
}

} // namespace BoxProtocol
