#pragma once

#include "controller/interfacesfile.h"

#include <QObject>
#include <QString>

// The wired network of the computer: one interface's stanza of "/etc/network/interfaces",
// its restart with ifdown and ifup, the current IPv4 address, and the host name.
class Network : public QObject
{
    Q_OBJECT

public:
    static constexpr const char* INTERFACES_FILE = "/etc/network/interfaces";
    // The longest ifdown or ifup may take (a DHCP request without a server ends there).
    static const int RESTART_TIMEOUT_MS = 60000;

    enum ApplyResult
    {
        APPLY_RESTART, // written: restart the interface
        APPLY_INVALID, // static addresses that are no addresses: nothing written
        APPLY_FAILED   // the file could not be written
    };

    // Reads the interface's settings from the file.
    explicit Network(const QString& interface);

    void GetSystemNetworkSettings();
    // Writes the settings into the file (replaced atomically), then restarts the interface
    // with a bounded wait. Blocks the calling thread.
    ApplyResult ApplyNetworkSettings();
    // The two halves of ApplyNetworkSettings, so the restart can run on another thread.
    ApplyResult WriteNetworkSettings();
    void RestartInterface() const;

    // The first IPv4 address of any interface other than 127.0.0.1; empty with none.
    static QString GetCurrentIp4Address();
    // The computer's host name.
    static QString GetHostName();
    // Names the computer; see HostName::Set for the characters taken.
    static void SetHostName(const QString& name);

    QString GetNetworkInterface() const { return networkInterface; }
    NetworkMode GetNetworkMode() const { return settings.mode; }
    void SetNetworkMode(NetworkMode mode) { settings.mode = mode; }
    QString GetStaticIp() const { return settings.ip; }
    void SetStaticIp(const QString& ip) { settings.ip = ip; }
    QString GetStaticMask() const { return settings.mask; }
    void SetStaticMask(const QString& mask) { settings.mask = mask; }
    QString GetStaticGateway() const { return settings.gateway; }
    void SetStaticGateway(const QString& gateway) { settings.gateway = gateway; }

    // Static addresses that can be written: address and contiguous mask.
    static bool StaticAddressesValid(const InterfaceSettings& settings);
    // The gateway lies inside the subnet of address and mask.
    static bool GatewayInSubnet(const InterfaceSettings& settings);

private:
    QByteArray NewContent(const QByteArray& stanza) const;

    QString networkInterface;
    InterfaceSettings settings;
};
