#pragma once

#include "ArtNet/ArtNet.h"
#include "common/FakeNetworkAccess.h"
#include "common/FakeZenthra.h"
#include "sim/ArtNetRdmPorts.h"

#include <QHash>
#include <QHostAddress>
#include <QSet>
#include <QNetworkDatagram>
#include <QVector>

#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace KeltoTest {

// An Art-Net controller on a network without sockets and with a virtual clock, in front of
// `responders` simulated RDM responders, 200 per Art-Net node, each node behind a Zenthra
// node whose first port is RDM-enabled on universe node + 1. The network is instant:
// datagrams the controller sends are answered at once by the simulated nodes. For
// benchmarks of the RDM road.
class VirtualRdmNetwork {
public:
    explicit VirtualRdmNetwork(int responders);

    static QHostAddress hostAt(int node) { return QHostAddress(quint32(0x0A010000 + node)); }

    // A datagram from a node reaches the controller.
    void deliver(const QByteArray& data, const QHostAddress& from);
    // The ArtTodData every node sends for its port: what a second of listings brings.
    std::vector<std::pair<QByteArray, QHostAddress>> listings() const;
    // Sends one datagram from the queue and lets the nodes answer it. Returns its OpCode, 0
    // when the queue was empty.
    quint16 sendQueueTick();
    // What the controller's timers do at nowMs: ArtTodRequest every second, ArtPoll every
    // 4 s, the ACK_TIMER and responder ticks every 100 ms, the send queue every 16 ms. How
    // long each ArtTodRequest waited in the queue is appended to todWaits.
    void runControllerTimers();
    RdmSimResponder* responder(const QByteArray& uid) const { return simulated.value(uid); }
    // A silent node hears everything and answers nothing, as one that lost power would.
    void setSilent(int node, bool silent);
    // The RDM requests each node received.
    int rdmRequestsTo(int node) const { return rdmRequests.value(node); }

    FakeNetworkAccess network;
    FakeZenthra zenthra;
    qint64 nowMs = 0;
    KeltoManager::ArtNet::ArtNet controller{ network, &zenthra };
    // Told of every datagram the controller sends, before the nodes answer it.
    std::function<void(const QNetworkDatagram&)> onSent;
    int delivered = 0;
    QVector<qint64> todWaits;

private:
    std::vector<std::unique_ptr<ArtNetRdmPorts>> nodes;
    std::vector<QByteArray> pollReplies;
    QHash<QByteArray, RdmSimResponder*> simulated;
    std::deque<qint64> todQueuedAt;
    QSet<int> silentNodes;
    QHash<int, int> rdmRequests;
};

} // namespace KeltoTest
