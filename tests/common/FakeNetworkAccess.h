#pragma once

#include "Network/I_NetworkAccess.h"
#include "Network/PacketNotifier.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>

namespace KeltoTest {

// A network layer without sockets: records what a controller sends and joins.
class FakeNetworkAccess : public KeltoManager::Network::I_NetworkAccess {
public:
    KeltoManager::Network::PacketNotifier* openSocket(quint16 port) override
    {
        openedPorts.append(port);
        return &notifier;
    }
    bool hasSocket(quint16 port) const override { return openedPorts.contains(port); }
    void sendDatagram(QNetworkDatagram& datagram) override { sent.append(datagram); }
    void joinMulticastGroup(const QHostAddress& group, quint16 port) override { joins.append({ group, port }); }
    void leaveMulticastGroup(const QHostAddress& group, quint16 port) override { leaves.append({ group, port }); }
    bool isLocalAddress(const QHostAddress& address) const override { return localAddresses.contains(address.toString()); }
    QString interfaceName(int interfaceIndex) const override { return interfaceNames.value(interfaceIndex); }

    KeltoManager::Network::PacketNotifier notifier;
    QList<quint16> openedPorts;
    QList<QNetworkDatagram> sent;
    QList<QPair<QHostAddress, quint16>> joins;
    QList<QPair<QHostAddress, quint16>> leaves;
    QSet<QString> localAddresses;
    QHash<int, QString> interfaceNames;
};

} // namespace KeltoTest
