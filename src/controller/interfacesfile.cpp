/*
 * Reads and edits the interface file purely as text in memory; the caller does the file access.
 * The content is split into lines that keep their line ends, and a stanza is found by its iface
 * line. Stanza makes the new text, which Replace, Append or WholeFile then puts in place.
 */
#include "controller/interfacesfile.h"

#include "core/ipv4.h"

#include <QList>

namespace InterfacesFile {

namespace {

QList<QByteArray> Words(const QByteArray& line)
{
    // Leading blanks vanish, so an indented iface line is recognised too. An empty line gives one
    // empty word, which is why callers check the count before using a second word.
    return line.simplified().split(' ');
}

bool IsIndented(const QByteArray& line)
{
    return !line.isEmpty() && (line[0] == ' ' || line[0] == '\t');
}

bool IsComment(const QByteArray& line)
{
    return line.startsWith('#');
}

// "iface <iface> ..." of this interface.
bool StartsStanza(const QByteArray& line, const QByteArray& iface)
{
    if (IsComment(line))
        return false;
    const QList<QByteArray> words = Words(line);
    return words.size() >= 2 && words[0] == "iface" && words[1] == iface;
}

// Lines with their line ends, so that copies keep every byte.
QList<QByteArray> Lines(const QByteArray& content)
{
    QList<QByteArray> lines;
    int start = 0;
    while (start < content.size()) {
        int end = content.indexOf('\n', start);
        // A last line without a line end runs to the end of the content: "a\nb" gives "a\n" and
        // "b".
        end = end < 0 ? content.size() : end + 1;
        lines << content.mid(start, end - start);
        start = end;
    }
    return lines;
}

QByteArray Chomp(const QByteArray& line)
{
    return line.endsWith('\n') ? line.left(line.size() - 1) : line;
}

void ReadStaticBody(const QList<QByteArray>& lines, int first, InterfaceSettings& settings)
{
    for (int i = first; i < lines.size(); ++i) {
        const QByteArray line = Chomp(lines[i]);
        // An unindented line ends the body, and so does an empty one: options after it are not
        // read.
        if (!IsIndented(line))
            return;
        const QList<QByteArray> words = Words(line);
        // A line of blanks or an option without a value also ends the body, while an indented
        // comment of two or more words is merely passed over.
        if (words.size() < 2)
            return;
        const QString value = QString::fromLatin1(words[1]);
        // Values are stored as found, without a check; a repeated option overwrites the earlier
        // one.
        if (words[0] == "address")
            settings.ip = value;
        else if (words[0] == "netmask")
            settings.mask = value;
        else if (words[0] == "gateway")
            settings.gateway = value;
    }
}

} // namespace

void Read(const QByteArray& content, const QString& iface, InterfaceSettings& settings)
{
    const QByteArray name = iface.toLatin1();
    const QList<QByteArray> lines = Lines(content);
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray line = Chomp(lines[i]);
        if (!StartsStanza(line, name))
            continue;
        const QList<QByteArray> words = Words(line);
        // The loop goes on after a dhcp stanza, so a later static one for the same interface still
        // wins.
        if (words.contains("dhcp")) {
            settings.mode = NETWORK_MODE_DYNAMIC;
        } else if (words.contains("static")) {
            settings.mode = NETWORK_MODE_STATIC;
            ReadStaticBody(lines, i + 1, settings);
            return;
        }
    }
}

QByteArray Stanza(const QString& iface, const InterfaceSettings& settings, bool withGateway)
{
    if (settings.mode == NETWORK_MODE_DYNAMIC)
        return QStringLiteral("iface %1 inet dhcp\n").arg(iface).toLatin1();
    QString text = QStringLiteral("iface %1 inet static\n    address %2\n    netmask %3\n")
                       .arg(iface, Ipv4::Canonical(settings.ip), Ipv4::Canonical(settings.mask));
    if (withGateway) {
        const quint32 broadcast = *Ipv4::Parse(settings.ip) | ~*Ipv4::Parse(settings.mask);
        text += QStringLiteral("    gateway %1\n    broadcast %2\n")
                    .arg(Ipv4::Canonical(settings.gateway), Ipv4::Text(broadcast));
    }
    return text.toLatin1();
}

bool Replace(QByteArray& content, const QString& iface, const QByteArray& stanza)
{
    const QByteArray name = iface.toLatin1();
    const QList<QByteArray> lines = Lines(content);
    int first = 0;
    while (first < lines.size() && !StartsStanza(Chomp(lines[first]), name))
        ++first;
    if (first == lines.size())
        return false;
    int end = first + 1;
    // These lines still have their line ends, so an empty one is "\n", counts as not indented and
    // stays in the file. Indented comments go with the old stanza.
    while (end < lines.size() && IsIndented(lines[end]))
        ++end;
    QByteArray result;
    for (int i = 0; i < first; ++i)
        result += lines[i];
    result += stanza;
    for (int i = end; i < lines.size(); ++i)
        result += lines[i];
    content = result;
    return true;
}

QByteArray Append(const QByteArray& content, const QString& iface, const QByteArray& stanza)
{
    QByteArray result = content;
    // An unterminated last line is closed first, then an empty line separates the new stanza:
    // "auto lo" becomes "auto lo\n\nauto ...". Empty content gets neither.
    if (!result.isEmpty() && !result.endsWith('\n'))
        result += '\n';
    if (!result.isEmpty())
        result += '\n';
    return result + "auto " + iface.toLatin1() + '\n' + stanza;
}

QByteArray WholeFile(const QString& iface, const QByteArray& stanza)
{
    // The stanza must bring its own line end, because the "\n" joined after it serves as the empty
    // line before the CAN section.
    const QByteArray name = iface.toLatin1();
    return "# /etc/network/interfaces -- configuration file for ifup(8), ifdown(8)\n"
           "\n"
           "# The loopback interface\n"
           "auto lo\n"
           "iface lo inet loopback\n"
           "\n"
           "# Wired or wireless interfaces\n"
           "auto " +
           name + "\n" + stanza +
           "\n"
           "auto can0\n"
           "    iface can0 inet manual\n"
           "    up ip link set $IFACE type can triple-sampling on\n"
           "    up ip link set $IFACE type can bitrate 1000000\n"
           "    up ip link set can0 up\n"
           "    down ip link set can0 down\n";
}

} // namespace InterfacesFile
