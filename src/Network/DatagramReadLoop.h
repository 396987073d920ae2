#pragma once

#include <QNetworkDatagram>

namespace KeltoManager::Network {

enum class ReadStop {
    Drained,      // nothing is pending any more
    LimitReached, // datagrams are still pending; read on after the event loop had its turn
    ReadFailed,   // the socket reported data but gave no datagram (a socket error)
};

// Hands at most `limit` pending datagrams of the socket to `handle`. Stops at the first
// failed read, so a socket error can never keep the GUI thread in this loop.
template <class Socket, class Handler>
ReadStop readPendingDatagrams(Socket& socket, int limit, Handler&& handle)
{
    for (int handled = 0; handled < limit; ++handled) {
        if (!socket.hasPendingDatagrams())
            return ReadStop::Drained;
        QNetworkDatagram datagram = socket.receiveDatagram();
        if (!datagram.isValid())
            return ReadStop::ReadFailed;
        handle(datagram);
    }
    return socket.hasPendingDatagrams() ? ReadStop::LimitReached : ReadStop::Drained;
}

} // namespace KeltoManager::Network
