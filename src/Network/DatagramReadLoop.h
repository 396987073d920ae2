#pragma once

#include <QNetworkDatagram>

#include <algorithm>

namespace KeltoManager::Network {

enum class ReadStop {
    Drained,      // nothing is pending any more
    LimitReached, // datagrams may still be pending; read on after the event loop had its turn
    ReadFailed,   // the socket reported data but gave no datagram (a socket error)
};

// Hands at most `limit` pending datagrams of a Qt socket to `handle`, one look at the size
// of the next datagram and one read each. Stops at the first failed read, so a socket error
// can never keep the GUI thread in this loop.
template <class Socket, class Handler>
ReadStop readPendingDatagrams(Socket& socket, int limit, Handler&& handle)
{
    for (int handled = 0; handled < limit; ++handled) {
        const qint64 size = socket.pendingDatagramSize();
        if (size < 0)
            return ReadStop::Drained;
        const QNetworkDatagram datagram = socket.receiveDatagram(size);
        if (!datagram.isValid())
            return ReadStop::ReadFailed;
        handle(datagram);
    }
    return ReadStop::LimitReached;
}

// The same for a source that reads batches: `receive(n)` reads up to n datagrams and says how
// many (0: none pending, negative: failed), `at(i)` gives datagram i of that batch.
template <class Batch, class Handler>
ReadStop readPendingBatches(Batch& batch, int limit, Handler&& handle)
{
    for (int handled = 0; handled < limit;) {
        const int wanted = std::min(limit - handled, int(Batch::kCapacity));
        const int read = batch.receive(wanted);
        if (read < 0)
            return ReadStop::ReadFailed;
        for (int i = 0; i < read; ++i)
            handle(batch.at(i));
        handled += read;
        // A short batch emptied the queue; what came since wakes the reader again.
        if (read < wanted)
            return ReadStop::Drained;
    }
    return ReadStop::LimitReached;
}

} // namespace KeltoManager::Network
