/*
 * Builds the simulated nodes and carries datagrams between them and the controller.
 * sendQueueTick() hands what the controller sent to the nodes, whose answers go back through
 * deliver() before the tick returns. runControllerTimers() does what is due at nowMs, which the
 * caller has to advance itself. A node's index ties everything together: its ports, its stored
 * poll reply, its address from hostAt(), its silence and its request count.
 */
#include "sim/VirtualRdmNetwork.h"

#include "ArtNet/Packets/ArtNetPackets.h"
#include "sim/ArtNetNodeSim.h"

namespace KeltoTest {

VirtualRdmNetwork::VirtualRdmNetwork(int responders)
{
    constexpr int kPerPort = ArtNetRdmPorts::kUidsPerTodData;
    controller.setClock([this] { return nowMs; });
    network.listeningClock = [this] { return nowMs; };
    // Rounds up so that a part-filled port still gets its node: with 200 per port, 201 responders
    // give (201 + 199) / 200 = 2 nodes, and 0 responders give none.
    const int nodeCount = (responders + kPerPort - 1) / kPerPort;
    for (int node = 0; node < nodeCount; ++node) {
        const quint16 universe = quint16(node + 1);
        auto ports = std::make_unique<ArtNetRdmPorts>();
        for (int n = node * kPerPort; n < qMin(responders, (node + 1) * kPerPort); ++n) {
            const QByteArray uid = RdmSimResponder::numberedUid(quint32(n));
            simulated.insert(uid, ports->addResponder(universe, uid));
        }
        // Moving the unique_ptr leaves the ArtNetRdmPorts object where it is; it is the pointer
        // that changes hands.
        nodes.push_back(std::move(ports));
        FakeZenthraDevice* zenthraNode = zenthra.addNode(hostAt(node));
        zenthraNode->config()->addField(QStringLiteral("PORT_COUNT"))->setData(1);
        zenthraNode->config()->addField(QStringLiteral("Port_State"))->setData(QByteArray(1, '\x04'));
        // Low byte first: universe 300 (0x012C) is stored as 2C 01.
        zenthraNode->config()
            ->addField(QStringLiteral("Port_Universe"))
            ->setData(QByteArray(1, char(universe & 0xFF)) + char(universe >> 8));
        ArtNetSimNode simNode;
        simNode.address = hostAt(node);
        simNode.mac = QByteArray::fromHex("02bb0000") + char(node >> 8) + char(node & 0xFF);
        pollReplies.push_back(ArtNetNodeSim::pollReply(simNode));
        // The controller hears of each node during construction, without a poll, so `delivered`
        // already equals the node count when a test starts.
        deliver(pollReplies.back(), hostAt(node));
    }
}

void VirtualRdmNetwork::deliver(const QByteArray& data, const QHostAddress& from)
{
    controller.art_receive_packet(ArtNetNodeSim::fromNode(data, from));
    ++delivered;
}

std::vector<std::pair<QByteArray, QHostAddress>> VirtualRdmNetwork::listings() const
{
    std::vector<std::pair<QByteArray, QHostAddress>> all;
    for (size_t node = 0; node < nodes.size(); ++node) {
        if (silentNodes.contains(int(node)))
            continue;
        for (const ArtNetRdmPorts::Port& port : nodes[node]->ports()) {
            for (const QByteArray& block : ArtNetRdmPorts::todData(port.number, port.portAddress, port.uids))
                all.emplace_back(block, hostAt(int(node)));
        }
    }
    return all;
}

quint16 VirtualRdmNetwork::sendQueueTick()
{
    namespace Packets = KeltoManager::ArtNet::Packets;
    // Entries already in network.sent are not routed to the nodes; the clear() at the end drops
    // them.
    const int before = network.sent.size();
    controller.sendQueueTick();
    quint16 sent = 0;
    // The size is read again on each pass, so a datagram the controller sends while an answer is
    // being delivered is routed in the same tick. The datagram is copied because the list may grow
    // meanwhile.
    for (int i = before; i < network.sent.size(); ++i) {
        const QNetworkDatagram datagram = network.sent[i];
        if (onSent)
            onSent(datagram);
        const QByteArray data = datagram.data();
        const quint16 opCode = Packets::opCode(data);
        sent = opCode;
        // Requests are matched to their queueing times first in, first out: one queued at 1000 and
        // sent at 1008 adds a wait of 8.
        if (opCode == Packets::OpCode::TodRequest && !todQueuedAt.empty()) {
            todWaits.append(nowMs - todQueuedAt.front());
            todQueuedAt.pop_front();
        }
        const QHostAddress to = datagram.destinationAddress();
        for (size_t node = 0; node < nodes.size(); ++node) {
            const bool addressed = to == QHostAddress(QHostAddress::Broadcast) || to == hostAt(int(node));
            if (!addressed)
                continue;
            // Counted before the silence check, so requests to a silent node show up in
            // rdmRequestsTo() too.
            if (opCode == Packets::OpCode::Rdm)
                ++rdmRequests[int(node)];
            if (silentNodes.contains(int(node)))
                continue;
            if (opCode == Packets::OpCode::Poll)
                deliver(pollReplies[node], hostAt(int(node)));
            for (const QByteArray& answer : nodes[node]->answer(data))
                deliver(answer, hostAt(int(node)));
        }
    }
    network.sent.clear();
    return sent;
}

void VirtualRdmNetwork::setSilent(int node, bool silent)
{
    if (silent)
        silentNodes.insert(node);
    else
        silentNodes.remove(node);
}

// Each timer fires only when nowMs is an exact multiple of its interval, so a step that jumps over
// the multiple misses it. The send queue comes last so that an ArtTodRequest queued in this
// millisecond can also leave in it.
void VirtualRdmNetwork::runControllerTimers()
{
    using KeltoManager::ArtNet::ArtNet;
    if (nowMs % ArtNet::kTodRequestIntervalMs == 0) {
        // One call may queue several requests; each new entry gets its own time stamp.
        const int before = controller.sendQueue().size();
        controller.sendTodRequest();
        for (int i = before; i < controller.sendQueue().size(); ++i)
            todQueuedAt.push_back(nowMs);
    }
    if (nowMs % ArtNet::kPollIntervalMs == 0)
        controller.sendArtPoll();
    if (nowMs % ArtNet::kAckTimerTickMs == 0)
        controller.ackTimerTick();
    if (nowMs % ArtNet::kResponderTickMs == 0)
        controller.rdmDeviceTimeoutTick();
    if (nowMs % ArtNet::kSendQueueIntervalMs == 0)
        sendQueueTick();
}

} // namespace KeltoTest
