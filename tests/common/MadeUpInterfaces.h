#pragma once

#include "Network/InterfaceRecord.h"

#include <QStringList>

namespace KeltoTest {

// An address entry from "198.18.0.1/24" (IPv4 or IPv6).
inline QNetworkAddressEntry addressEntry(const QString& addressWithPrefix)
{
    QNetworkAddressEntry entry;
    entry.setIp(QHostAddress(addressWithPrefix.section(QLatin1Char('/'), 0, 0)));
    entry.setPrefixLength(addressWithPrefix.section(QLatin1Char('/'), 1).toInt());
    return entry;
}

// A system interface the machine does not have; shown to the user as "<name> adapter".
inline KeltoManager::Network::InterfaceRecord interfaceRecord(
    const QString& name, QNetworkInterface::InterfaceType type, const QString& mac, int index,
    const QStringList& addresses = { QStringLiteral("198.18.0.1/24") },
    QNetworkInterface::InterfaceFlags flags = QNetworkInterface::IsUp | QNetworkInterface::IsRunning | QNetworkInterface::CanMulticast)
{
    KeltoManager::Network::InterfaceRecord record;
    record.name = name;
    record.humanReadableName = name + QStringLiteral(" adapter");
    record.hardwareAddress = mac;
    record.type = type;
    record.flags = flags;
    record.index = index;
    for (const QString& address : addresses)
        record.addressEntries.append(addressEntry(address));
    return record;
}

} // namespace KeltoTest
