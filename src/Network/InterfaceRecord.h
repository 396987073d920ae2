#pragma once

#include <QHostAddress>
#include <QList>
#include <QNetworkAddressEntry>
#include <QNetworkInterface>
#include <QString>

namespace KeltoManager::Network {

// What the interface list keeps of one system interface. A plain value, so tests can make
// interfaces that the system does not have.
struct InterfaceRecord {
    QString name;              // the system's name (stable, e.g. "eth0")
    QString humanReadableName; // the name shown to the user
    QString hardwareAddress;   // as the system reports it; empty for tunnels and point-to-point links
    QNetworkInterface::InterfaceType type = QNetworkInterface::Unknown;
    QNetworkInterface::InterfaceFlags flags;
    int index = 0;
    QList<QNetworkAddressEntry> addressEntries;

    static InterfaceRecord fromSystem(const QNetworkInterface& iface);

    // Up, running and multicast-capable.
    bool isLive() const;
    // Ethernet, Wi-Fi, virtual or unknown; live; with an IPv4 address.
    bool isUsable() const;
    // What matches this interface across refreshes: its hardware address, or its name when it
    // reports none (two tunnels must not be taken for one).
    QString identity() const;
    // The IPv4 address to send from towards the destination: the first IPv4 entry whose subnet
    // holds it, else the last IPv4 entry (IPv6 entries never suit an IPv4 socket); null without any.
    QHostAddress sourceAddressFor(const QHostAddress& destination) const;
    // True when one of its IPv4 subnets holds the address.
    bool subnetHolds(const QHostAddress& address) const;
    // True when the address is the broadcast address of one of its IPv4 subnets (prefixes up
    // to /30; smaller subnets have none). Worked out from the prefix, since an address added
    // without a broadcast address reports none.
    bool isSubnetBroadcast(const QHostAddress& address) const;

    bool operator==(const InterfaceRecord& other) const;
    bool operator!=(const InterfaceRecord& other) const { return !(*this == other); }
};

} // namespace KeltoManager::Network
