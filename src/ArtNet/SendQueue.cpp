/*
 * Waiting datagrams sit in one round-robin lane per send class, and a lane is served only while
 * the lanes before it are empty. Both push methods enter through append, which also updates the
 * send id index and the total; takeNext and cancel finish in forget, which undoes this after the
 * entry has left its lane.
 */
#include "ArtNet/SendQueue.h"

namespace KeltoManager::ArtNet {
namespace {

// Keyed by class too: the same bytes in another class are another datagram.
QByteArray onceKey(int lane, const QByteArray& data) { return QByteArray::number(lane) + ':' + data; }

} // namespace

bool SendQueue::accepts(SendClass sendClass) const
{
    // The total can pass kMaxWaiting through these two classes; push itself does not check.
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
    const Lane::Handle handle = lanes[size_t(lane)].push(datagram.address, Entry{ datagram, once });
    if (datagram.sendID >= 0)
        bySendId.insert(datagram.sendID, { lane, handle });
    ++waiting;
}

std::optional<QueuedDatagram> SendQueue::takeNext()
{
    for (int lane = 0; lane < kClassCount; ++lane) {
        std::optional<Entry> next = lanes[size_t(lane)].takeNext();
        if (!next)
            continue;
        // Must come before the move below, since forget reads the datagram's bytes and send id.
        forget(lane, *next);
        return std::move(next->datagram);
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
    const auto [lane, handle] = found.value();
    // Copied first because remove destroys the list node that the handle points to.
    const Entry entry = *handle.entry;
    lanes[size_t(lane)].remove(handle);
    forget(lane, entry);
    return true;
}

void SendQueue::forget(int lane, const Entry& entry)
{
    if (entry.once)
        waitingOnce.remove(onceKey(lane, entry.datagram.data));
    if (entry.datagram.sendID >= 0)
        bySendId.remove(entry.datagram.sendID);
    --waiting;
}

} // namespace KeltoManager::ArtNet
