#pragma once

#include "Network/InterfaceEntry.h"

#include <QHostAddress>

#include <functional>
#include <vector>

namespace KeltoManager::Network {

// The enabled interfaces a datagram leaves by. Broadcast (255.255.255.255, or the broadcast
// address of any listed interface's subnet) and multicast leave once by every enabled
// interface. A unicast datagram leaves once: by the first enabled interface whose subnet
// holds the destination, else by the interface of the system's route when that one is
// enabled, else not at all; a peer reachable over two interfaces must not get it twice.
class SendRoute {
public:
    // The index of the interface the system's routing table sends the destination through;
    // 0 when there is none.
    using RouteLookup = std::function<int(const QHostAddress& destination)>;

    static bool leavesEveryInterface(const QHostAddress& destination, const std::vector<InterfaceEntry>& listed);
    // In list order. The route is looked up only when no enabled subnet holds a unicast destination.
    static std::vector<const InterfaceEntry*> choose(const QHostAddress& destination, const std::vector<InterfaceEntry>& listed,
                                                     const RouteLookup& route);
};

} // namespace KeltoManager::Network
