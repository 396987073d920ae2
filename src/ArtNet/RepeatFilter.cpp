/*
 * Accepted datagrams live in a hash for lookup and an age-ordered deque for eviction; each call
 * evicts from the front, then looks up, then records in both.
 */
#include "ArtNet/RepeatFilter.h"

namespace KeltoManager::ArtNet {

void RepeatFilter::forget(const Key& key, qint64 at)
{
    // A key accepted again later has a newer entry; only its own entry removes it.
    const auto found = acceptedAt.constFind(key);
    if (found != acceptedAt.constEnd() && found.value() == at)
        acceptedAt.erase(found);
}

bool RepeatFilter::accept(const QHostAddress& sender, quint16 senderPort, const QByteArray& datagram, qint64 nowMs)
{
    while (!byAge.empty() && (nowMs - byAge.front().second >= kWindowMs || int(byAge.size()) >= kMaxRemembered)) {
        forget(byAge.front().first, byAge.front().second);
        byAge.pop_front();
    }
    Key key{ sender, senderPort, datagram };
    const auto found = acceptedAt.constFind(key);
    // A refused copy does not renew the entry: copies at 0, 150 and 210 ms are accepted, refused
    // and accepted.
    if (found != acceptedAt.constEnd() && nowMs - found.value() < kWindowMs)
        return false;
    acceptedAt.insert(key, nowMs);
    byAge.emplace_back(std::move(key), nowMs);
    return true;
}

} // namespace KeltoManager::ArtNet
