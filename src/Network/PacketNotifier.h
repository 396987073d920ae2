#pragma once

#include <QNetworkDatagram>
#include <QObject>

namespace KeltoManager::Network {

// Hands every datagram accepted on an enabled interface to every protocol controller.
class PacketNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void ReceivedPacket(QNetworkDatagram datagram);
};

} // namespace KeltoManager::Network
