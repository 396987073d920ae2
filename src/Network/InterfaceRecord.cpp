/*
 * Copies a QNetworkInterface into a plain value and answers from that copy alone. Nothing here
 * asks the system again, so an answer is only as fresh as the record. Code that lists interfaces
 * filters on type, flags and addresses, and sending code asks which address to use and whether a
 * destination lies in a subnet or is its broadcast address. The address checks skip IPv6 entries.
 */
#include "Network/InterfaceRecord.h"

namespace KeltoManager::Network {

InterfaceRecord InterfaceRecord::fromSystem(const QNetworkInterface& iface)
{
    InterfaceRecord record;
    record.name = iface.name();
    record.humanReadableName = iface.humanReadableName();
    record.hardwareAddress = iface.hardwareAddress();
    record.type = iface.type();
    record.flags = iface.flags();
    record.index = iface.index();
    record.addressEntries = iface.addressEntries();
    return record;
}

bool InterfaceRecord::isLive() const
{
    const QNetworkInterface::InterfaceFlags needed = QNetworkInterface::IsUp | QNetworkInterface::IsRunning | QNetworkInterface::CanMulticast;
    // Compared with the whole mask, since a plain non-zero test would accept an interface with
    // just one of the three flags.
    return (flags & needed) == needed;
}

bool InterfaceRecord::isUsable() const
{
    switch (type) {
    case QNetworkInterface::Ethernet:
    case QNetworkInterface::Wifi:
    case QNetworkInterface::Virtual:
    case QNetworkInterface::Unknown:
        break;
    default:
        return false;
    }
    if (!isLive())
        return false;
    for (const QNetworkAddressEntry& entry : addressEntries) {
        if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
            return true;
    }
    return false;
}

QString InterfaceRecord::identity() const
{
    // The "name:" prefix keeps a fallback name from ever equalling another interface's hardware
    // address.
    return hardwareAddress.isEmpty() ? QStringLiteral("name:") + name : hardwareAddress;
}

QHostAddress InterfaceRecord::sourceAddressFor(const QHostAddress& destination) const
{
    QHostAddress lastIPv4;
    for (const QNetworkAddressEntry& entry : addressEntries) {
        if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        if (destination.isInSubnet(entry.ip(), entry.prefixLength()))
            return entry.ip();
        lastIPv4 = entry.ip();
    }
    return lastIPv4;
}

bool InterfaceRecord::subnetHolds(const QHostAddress& address) const
{
    for (const QNetworkAddressEntry& entry : addressEntries) {
        if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol && address.isInSubnet(entry.ip(), entry.prefixLength()))
            return true;
    }
    return false;
}

bool InterfaceRecord::isSubnetBroadcast(const QHostAddress& address) const
{
    bool isIPv4 = false;
    const quint32 value = address.toIPv4Address(&isIPv4);
    if (!isIPv4)
        return false;
    for (const QNetworkAddressEntry& entry : addressEntries) {
        const int prefix = entry.prefixLength();
        if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol || prefix < 0 || prefix > 30)
            continue;
        const quint32 hostBits = prefix == 0 ? 0xFFFFFFFFu : (1u << (32 - prefix)) - 1;
        if (value == (entry.ip().toIPv4Address() | hostBits))
            return true;
    }
    return false;
}

bool InterfaceRecord::operator==(const InterfaceRecord& other) const
{
    // The address lists compare in order, so the same addresses reported in another order make the
    // records unequal.
    return name == other.name && humanReadableName == other.humanReadableName && hardwareAddress == other.hardwareAddress
        && type == other.type && flags == other.flags && index == other.index && addressEntries == other.addressEntries;
}

} // namespace KeltoManager::Network
