/*
 * Picks the listed interfaces for a destination, trying the cheap subnet checks before the route
 * lookup. The returned pointers point into the caller's list, so they must not outlive a change to
 * it.
 */
#include "Network/SendRoute.h"

namespace KeltoManager::Network {

bool SendRoute::leavesEveryInterface(const QHostAddress& destination, const std::vector<InterfaceEntry>& listed)
{
    if (destination.isMulticast() || destination.isBroadcast())
        return true;
    // Disabled interfaces count here as well: the broadcast address of a disabled one's subnet
    // still makes the datagram leave by every enabled interface.
    for (const InterfaceEntry& entry : listed) {
        if (entry.interface.isSubnetBroadcast(destination))
            return true;
    }
    return false;
}

std::vector<const InterfaceEntry*> SendRoute::choose(const QHostAddress& destination, const std::vector<InterfaceEntry>& listed,
                                                     const RouteLookup& route)
{
    std::vector<const InterfaceEntry*> chosen;
    if (leavesEveryInterface(destination, listed)) {
        for (const InterfaceEntry& entry : listed) {
            if (entry.enabled)
                chosen.push_back(&entry);
        }
        return chosen;
    }
    for (const InterfaceEntry& entry : listed) {
        if (entry.enabled && entry.interface.subnetHolds(destination))
            return { &entry };
    }
    // An empty lookup counts as no route, and an index of 0 or below yields an empty result.
    const int routeIndex = route ? route(destination) : 0;
    if (routeIndex <= 0)
        return chosen;
    for (const InterfaceEntry& entry : listed) {
        if (entry.interface.index == routeIndex)
            return entry.enabled ? std::vector<const InterfaceEntry*>{ &entry } : chosen;
    }
    return chosen;
}

} // namespace KeltoManager::Network
