/*
 * Loads one interface's settings from the system's interface file, writes them back and restarts
 * the interface. The constructor does the loading; applying checks the addresses, builds the
 * stanza, merges it into the current file and only then runs the restart programs. The settings
 * member is what both directions share.
 */
#include "controller/network.h"

#include "core/ipv4.h"
#include "core/logger.h"
#include "platform/commandrunner.h"
#include "platform/hostname.h"
#include "platform/syslog.h"
#include "platform/sysroot.h"
#include "platform/wholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>

Network::Network(const QString& interface) : networkInterface(interface)
{
    GetSystemNetworkSettings();
}

void Network::GetSystemNetworkSettings()
{
    const QString path = SysRoot::Path(INTERFACES_FILE);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // The settings keep their earlier values, which at construction are the defaults: dynamic
        // mode.
        SysLog(LOG_ERR, "Could not open '%s' for reading.", qPrintable(path));
        return;
    }
    InterfacesFile::Read(file.readAll(), networkInterface, settings);
}

bool Network::StaticAddressesValid(const InterfaceSettings& s)
{
    const std::optional<quint32> mask = Ipv4::Parse(s.mask);
    return Ipv4::Parse(s.ip) && mask && Ipv4::IsContiguousMask(*mask);
}

bool Network::GatewayInSubnet(const InterfaceSettings& s)
{
    const std::optional<quint32> ip = Ipv4::Parse(s.ip);
    const std::optional<quint32> mask = Ipv4::Parse(s.mask);
    const std::optional<quint32> gateway = Ipv4::Parse(s.gateway);
    return ip && mask && gateway && (*ip & *mask) == (*gateway & *mask);
}

QByteArray Network::NewContent(const QByteArray& stanza) const
{
    const QString path = SysRoot::Path(INTERFACES_FILE);
    QFile old(path);
    if (old.open(QIODevice::ReadOnly)) {
        QByteArray content = old.readAll();
        if (InterfacesFile::Replace(content, networkInterface, stanza))
            return content;
        // Other interfaces stay as they are.
        return InterfacesFile::Append(content, networkInterface, stanza);
    }
    SysLog(LOG_ERR, "Could not open '%s' for reading or file corrupted.  Restoring...",
           qPrintable(path));
    // With no text to merge into, the result has to be a complete file, including loopback and the
    // CAN bus.
    return InterfacesFile::WholeFile(networkInterface, stanza);
}

Network::ApplyResult Network::WriteNetworkSettings()
{
    const bool isStatic = settings.mode == NETWORK_MODE_STATIC;
    // This must come before the stanza is built, since that code relies on addresses that parse.
    // In dynamic mode the stored addresses are not used, so they are not checked.
    if (isStatic && !StaticAddressesValid(settings))
        return APPLY_INVALID;
    // A gateway outside the subnet is no error: it is logged, the gateway and broadcast lines are
    // left out, and the rest is still applied.
    const bool withGateway = isStatic && GatewayInSubnet(settings);
    if (isStatic && !withGateway)
        logger() << Logger::event(tr("Gateway %1 not within subnet %2/%3")
                                      .arg(settings.gateway, settings.ip, settings.mask));
    const QByteArray stanza = InterfacesFile::Stanza(networkInterface, settings, withGateway);

    const QString path = SysRoot::Path(INTERFACES_FILE);
    // The result is ignored because a directory that could not be made shows up as a failed write
    // below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The new content is computed in full from the old file before the write begins.
    if (!WriteWholeFile(path, NewContent(stanza))) {
        SysLog(LOG_ERR, "Could not open '%s' for writing.", qPrintable(path));
        return APPLY_FAILED;
    }
    // The gateway is logged as given, not in canonical form, because it may not be a valid
    // address.
    const QString mode = isStatic ? QStringLiteral("static %1/%2 gw %3")
                                        .arg(Ipv4::Canonical(settings.ip),
                                             Ipv4::Canonical(settings.mask), settings.gateway)
                                  : QStringLiteral("dynamic");
    logger() << Logger::event(tr("Set Ethernet Mode") + QStringLiteral(": ") + mode);
    return APPLY_RESTART;
}

void Network::RestartInterface() const
{
    // Down comes before up so that the new stanza takes effect. A failure of the first program is
    // only logged and the second still runs; each has its own time limit.
    for (const char* program : {"/sbin/ifdown", "/sbin/ifup"}) {
        Command command;
        command.program = QString::fromLatin1(program);
        command.arguments = QStringList{QStringLiteral("-f"), networkInterface};
        command.timeoutMs = RESTART_TIMEOUT_MS;
        // A positive exit code is passed over without a log line.
        const CommandResult result = CommandRunner::Instance().Run(command);
        // Not started and crashed both leave a negative exit code.
        if (result.timedOut)
            SysLog(LOG_ERR, "%s did not end within %d ms", program, RESTART_TIMEOUT_MS);
        else if (result.exitCode < 0)
            SysLog(LOG_ERR, "%s returned error code %d", program, result.exitCode);
    }
}

Network::ApplyResult Network::ApplyNetworkSettings()
{
    const ApplyResult result = WriteNetworkSettings();
    // The restart runs only after a successful write. Its failures do not change the result, so
    // APPLY_RESTART means the file was written, not that the interface is up.
    if (result == APPLY_RESTART)
        RestartInterface();
    return result;
}

QString Network::GetCurrentIp4Address()
{
    const QHostAddress loopback(QHostAddress::LocalHost);
    // Takes the first match in Qt's order from all interfaces, not just the configured one; the
    // text is empty when only loopback or IPv6 addresses exist.
    for (const QHostAddress& address : QNetworkInterface::allAddresses())
        if (address.protocol() == QAbstractSocket::IPv4Protocol && address != loopback)
            return address.toString();
    return QString();
}

QString Network::GetHostName()
{
    return HostName::Current();
}

void Network::SetHostName(const QString& name)
{
    HostName::Set(name);
}
