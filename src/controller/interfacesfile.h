#pragma once

#include <QByteArray>
#include <QString>

// How an interface gets its address, and the addresses of a fixed set-up.
enum NetworkMode
{
    NETWORK_MODE_DYNAMIC = 0,
    NETWORK_MODE_STATIC = 1
};

struct InterfaceSettings
{
    NetworkMode mode = NETWORK_MODE_DYNAMIC;
    QString ip = QStringLiteral("0.0.0.0");
    QString mask = QStringLiteral("255.255.255.0");
    QString gateway = QStringLiteral("0.0.0.0");
};

// The text of the Debian-style interface file: one interface's stanza read, written,
// replaced or added. Option lines may be indented with blanks or tabs; words are split at
// any run of white space and the interface is matched as a whole word.
namespace InterfacesFile {

// Settings from the interface's stanzas: a dhcp stanza makes it dynamic, the first static
// stanza gives the mode and addresses and ends the reading. Missing values stay as given.
void Read(const QByteArray& content, const QString& iface, InterfaceSettings& settings);

// The stanza for `settings` (canonical addresses), four-blank indented. The gateway and
// broadcast lines are there only when `withGateway`.
QByteArray Stanza(const QString& iface, const InterfaceSettings& settings, bool withGateway);

// Replaces the interface's first stanza (its iface line and the indented lines after it)
// by `stanza`, every other byte kept; false, and nothing changed, when there is none.
bool Replace(QByteArray& content, const QString& iface, const QByteArray& stanza);

// `content` with an "auto" line and `stanza` added at its end.
QByteArray Append(const QByteArray& content, const QString& iface, const QByteArray& stanza);

// The whole file for a system without one: loopback, the interface and the CAN bus.
QByteArray WholeFile(const QString& iface, const QByteArray& stanza);

} // namespace InterfacesFile
