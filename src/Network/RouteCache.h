#pragma once

#include "Network/SendRoute.h"

#include <QElapsedTimer>
#include <QHash>

#include <functional>

namespace KeltoManager::Network {

// Remembers the routing table's answers for a while: asking it costs a netlink exchange,
// too much for every datagram a stream or the RDM queue sends to an off-subnet node.
class RouteCache {
public:
    // An answer is asked again after this long, so a changed route is followed.
    static constexpr qint64 kKeepMs = 5000;
    // Beyond this many destinations the cache starts over, so typed or spoofed addresses
    // cannot grow it.
    static constexpr int kMaxDestinations = 1024;
    using Clock = std::function<qint64()>; // milliseconds, monotonic

    // An empty clock is the system's.
    explicit RouteCache(SendRoute::RouteLookup lookup, Clock clock = {});

    // The interface index the lookup gives for the destination, remembered for kKeepMs.
    int interfaceFor(const QHostAddress& destination);
    // Forgets every answer: the interfaces changed.
    void clear() { answers.clear(); }

private:
    struct Answer {
        int interfaceIndex = 0;
        qint64 askedAtMs = 0;
    };
    qint64 now();

    const SendRoute::RouteLookup lookup;
    Clock clock;
    QElapsedTimer monotonic;
    QHash<quint32, Answer> answers;
};

} // namespace KeltoManager::Network
