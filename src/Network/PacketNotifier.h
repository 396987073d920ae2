#pragma once

#include <QNetworkDatagram>
#include <QObject>

namespace KeltoManager::Network {

// Hands out datagrams accepted on an enabled interface: those of one port to its controller,
// or those of every port to other listeners (SocketController::Notifier).
class PacketNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void ReceivedPacket(const QNetworkDatagram& datagram);
};

} // namespace KeltoManager::Network
