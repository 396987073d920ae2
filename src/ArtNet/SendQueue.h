#pragma once

#include "ArtNet/RoundRobinQueue.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QSet>

#include <array>
#include <optional>
#include <utility>

namespace KeltoManager::ArtNet {

// One datagram waiting in the send queue; every one goes to port 6454.
struct QueuedDatagram {
    QHostAddress address;
    QByteArray data;
    // -1 when no request waits for it.
    int sendID = -1;
};

// What a waiting datagram is for. The queue serves the classes in this order, so that the
// traffic responders' liveness depends on never waits behind RDM polling.
enum class SendClass {
    Control,    // ArtPoll, ArtTodRequest, ArtTodControl
    FollowUp,   // what the controller provokes itself: overflow re-requests, queued-message fetches
    User,       // RDM requests someone waits for
    Background, // RDM polling and what it triggers
};

// The controller's send queue, one datagram at a time. Within each class the destinations take
// turns, each first in, first out, so a node whose requests pile up (one that has gone silent)
// takes no more than its share from the others.
class SendQueue {
public:
    // Once this many datagrams wait, only control traffic and user requests are taken.
    static constexpr int kMaxWaiting = 4096;

    // Whether a datagram of that class would be queued now.
    bool accepts(SendClass sendClass) const;
    // Queues the datagram behind the others of its class for the same address; push only what
    // accepts() takes.
    void push(SendClass sendClass, const QueuedDatagram& datagram);
    // As push, unless the same bytes already wait in that class: then nothing is queued.
    void pushOnce(SendClass sendClass, const QueuedDatagram& datagram);
    // The next datagram to send, taken off the queue.
    std::optional<QueuedDatagram> takeNext();
    // Takes the waiting datagram with that send id off the queue; false when none waits.
    bool cancel(int sendID);

    int size() const { return waiting; }
    bool empty() const { return waiting == 0; }

private:
    struct Entry {
        QueuedDatagram datagram;
        bool once = false;
    };
    using Lane = RoundRobinQueue<QHostAddress, Entry>;
    static constexpr int kClassCount = 4;

    void append(SendClass sendClass, const QueuedDatagram& datagram, bool once);
    // Drops what indexes the entry, once it has left its lane.
    void forget(int lane, const Entry& entry);

    std::array<Lane, kClassCount> lanes;
    // Requests cancelled by send id are found without a walk of thousands of entries.
    QHash<int, std::pair<int, Lane::Handle>> bySendId;
    QSet<QByteArray> waitingOnce;
    int waiting = 0;
};

} // namespace KeltoManager::ArtNet
