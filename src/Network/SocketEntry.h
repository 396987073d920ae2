#pragma once

#include <QtGlobal>

class QUdpSocket;

namespace KeltoManager::Network {

// One UDP socket of the socket table, kept for the whole run even when its bind failed.
struct SocketEntry {
    QUdpSocket* socket = nullptr;
    bool bound = false;
    quint16 port = 0;
};

} // namespace KeltoManager::Network
