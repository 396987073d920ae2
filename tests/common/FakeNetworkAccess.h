#pragma once

#include "Network/I_NetworkAccess.h"
#include "Network/PacketNotifier.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>

#include <functional>
#include <map>
#include <memory>

namespace KeltoTest {

// A network layer without sockets: records what a controller sends and joins. A datagram
// emitted on `notifier` reaches the notifier of its destination port, as the socket layer
// hands it to the controller of that port alone. Its listening clock is a steady one (a
// loop that is never blocked) until a test sets `listeningClock`.
class FakeNetworkAccess : public KeltoManager::Network::I_NetworkAccess {
public:
    FakeNetworkAccess()
    {
        steady.start();
        listeningClock = [this] { return steady.elapsed(); };
        QObject::connect(&notifier, &KeltoManager::Network::PacketNotifier::ReceivedPacket, &notifier,
                         [this](const QNetworkDatagram& datagram) {
                             const auto port = portNotifiers.find(quint16(datagram.destinationPort()));
                             if (port != portNotifiers.end())
                                 Q_EMIT port->second->ReceivedPacket(datagram);
                         });
    }

    KeltoManager::Network::PacketNotifier* openSocket(quint16 port) override
    {
        openedPorts.append(port);
        std::unique_ptr<KeltoManager::Network::PacketNotifier>& portNotifier = portNotifiers[port];
        if (!portNotifier)
            portNotifier = std::make_unique<KeltoManager::Network::PacketNotifier>();
        return portNotifier.get();
    }
    bool hasSocket(quint16 port) const override { return openedPorts.contains(port); }
    void sendDatagram(QNetworkDatagram& datagram) override { sent.append(datagram); }
    void joinMulticastGroup(const QHostAddress& group, quint16 port) override { joins.append({ group, port }); }
    void leaveMulticastGroup(const QHostAddress& group, quint16 port) override { leaves.append({ group, port }); }
    bool isLocalAddress(const QHostAddress& address) const override { return localAddresses.contains(address.toString()); }
    QString interfaceName(int interfaceIndex) const override { return interfaceNames.value(interfaceIndex); }
    qint64 listeningMs() const override { return listeningClock(); }

    KeltoManager::Network::PacketNotifier notifier;
    QList<quint16> openedPorts;
    QList<QNetworkDatagram> sent;
    QList<QPair<QHostAddress, quint16>> joins;
    QList<QPair<QHostAddress, quint16>> leaves;
    QSet<QString> localAddresses;
    QHash<int, QString> interfaceNames;
    std::function<qint64()> listeningClock;

private:
    QElapsedTimer steady;
    std::map<quint16, std::unique_ptr<KeltoManager::Network::PacketNotifier>> portNotifiers;
};

} // namespace KeltoTest
