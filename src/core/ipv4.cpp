/*
 * Converts between dotted text and a 32-bit number with the first octet in the top byte; Canonical
 * chains the two directions, and the mask test works on the number alone.
 */
#include "core/ipv4.h"

#include <QStringList>

namespace Ipv4 {

std::optional<quint32> Parse(const QString& text)
{
    const QStringList octets = text.split(QLatin1Char('.'));
    if (octets.size() != 4)
        return std::nullopt;
    quint32 address = 0;
    for (const QString& octet : octets) {
        if (octet.isEmpty())
            return std::nullopt;
        for (const QChar c : octet)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        // Keeps the last digit, so "000" becomes "0".
        int first = 0;
        while (first < octet.size() - 1 && octet[first] == QLatin1Char('0'))
            ++first;
        const int value = octet.mid(first).toInt();
        // The length test also catches digit runs too long for toInt(), which returns 0 for them.
        if (octet.size() - first > 3 || value > 255)
            return std::nullopt;
        address = (address << 8) | quint32(value);
    }
    return address;
}

QString Text(quint32 address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xff)
        .arg((address >> 8) & 0xff)
        .arg(address & 0xff);
}

QString Canonical(const QString& text)
{
    const std::optional<quint32> address = Parse(text);
    return address ? Text(*address) : QString();
}

bool IsContiguousMask(quint32 mask)
{
    // Host bits 0xff plus 1 make 0x100, which shares no bit with them; for mask 0 the sum wraps to
    // 0 and passes too.
    const quint32 hostBits = ~mask;
    return (hostBits & (hostBits + 1)) == 0;
}

} // namespace Ipv4
