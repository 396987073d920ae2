/*
 * Answers route queries from a table keyed by IPv4 address and calls the lookup when an entry is
 * missing or too old.
 */
#include "Network/RouteCache.h"

#include <utility>

namespace KeltoManager::Network {

RouteCache::RouteCache(SendRoute::RouteLookup routeLookup, Clock injectedClock)
    : lookup(std::move(routeLookup)), clock(std::move(injectedClock))
{
}

qint64 RouteCache::now()
{
    if (clock)
        return clock();
    if (!monotonic.isValid())
        monotonic.start();
    return monotonic.elapsed();
}

int RouteCache::interfaceFor(const QHostAddress& destination)
{
    const qint64 at = now();
    const quint32 key = destination.toIPv4Address();
    const auto known = answers.constFind(key);
    // An answer asked at 1000 ms serves until 5999 ms; at 6000 ms it is looked up again.
    if (known != answers.constEnd() && at - known->askedAtMs < kKeepMs)
        return known->interfaceIndex;
    // Refreshing a known destination replaces its entry and adds none, so a full table is kept
    // then.
    if (known == answers.constEnd() && answers.size() >= kMaxDestinations)
        answers.clear();
    const int index = lookup(destination);
    answers.insert(key, Answer{ index, at });
    return index;
}

} // namespace KeltoManager::Network
