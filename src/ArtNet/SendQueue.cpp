#include "ArtNet/SendQueue.h"

namespace KeltoManager::ArtNet {
namespace {

// Keyed by class too: the same bytes in another class are another datagram.
QByteArray onceKey(int lane, const QByteArray& data) { return QByteArray::number(lane) + ':' + data; }

} // namespace

bool SendQueue::accepts(SendClass sendClass) const
{
    return sendClass == SendClass::Control || sendClass == SendClass::User || waiting < kMaxWaiting;
}

void SendQueue::push(SendClass sendClass, const QueuedDatagram& datagram) { append(sendClass, datagram, false); }

void SendQueue::pushOnce(SendClass sendClass, const QueuedDatagram& datagram)
{
    const QByteArray key = onceKey(int(sendClass), datagram.data);
    if (waitingOnce.contains(key))
        return;
    waitingOnce.insert(key);
    append(sendClass, datagram, true);
}

void SendQueue::append(SendClass sendClass, const QueuedDatagram& datagram, bool once)
{
    const int lane = int(sendClass);
    lanes[size_t(lane)].push_back(Entry{ datagram, once });
    if (datagram.sendID >= 0)
        bySendId.insert(datagram.sendID, { lane, std::prev(lanes[size_t(lane)].end()) });
    ++waiting;
}

std::optional<QueuedDatagram> SendQueue::takeNext()
{
    for (int lane = 0; lane < kClassCount; ++lane) {
        Lane& entries = lanes[size_t(lane)];
        if (entries.empty())
            continue;
        QueuedDatagram next = entries.front().datagram;
        remove(lane, entries.begin());
        return next;
    }
    return std::nullopt;
}

bool SendQueue::cancel(int sendID)
{
    if (sendID < 0)
        return false;
    const auto found = bySendId.constFind(sendID);
    if (found == bySendId.constEnd())
        return false;
    remove(found->first, found->second);
    return true;
}

void SendQueue::remove(int lane, Lane::iterator entry)
{
    if (entry->once)
        waitingOnce.remove(onceKey(lane, entry->datagram.data));
    if (entry->datagram.sendID >= 0)
        bySendId.remove(entry->datagram.sendID);
    lanes[size_t(lane)].erase(entry);
    --waiting;
}

} // namespace KeltoManager::ArtNet
