#pragma once

#include <QString>
#include <optional>

// IPv4 addresses in dotted text: exactly four decimal octets of at most 255. Leading
// zeros are read as decimal ("010" is ten), never as octal, and a text without three dots
// is no address.
namespace Ipv4 {

std::optional<quint32> Parse(const QString& text);
QString Text(quint32 address);
// The canonical text of an address text; empty when it is none.
QString Canonical(const QString& text);
// A mask whose one-bits are all in front of its zero-bits.
bool IsContiguousMask(quint32 mask);

} // namespace Ipv4
