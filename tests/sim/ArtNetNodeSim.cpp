/*
 * Plays a set of Art-Net nodes over UDP. Datagrams that reach the wildcard socket or a node's own
 * socket enter readAll, which picks a handler by opcode. Handlers log what arrived for a test to
 * inspect; for all but ArtDmx, nodesAddressedBy then turns the destination address into node
 * indices and sendFrom sends those nodes' answers, the RDM ones made by the node's ArtNetRdmPorts.
 * simNodes, nodeSockets and rdmPorts are parallel lists, so the index addNode returns is the key
 * to all three. The interface tables are filled once, in the constructor.
 */
#include "sim/ArtNetNodeSim.h"

#include "common/ArtNetHeader.h"
#include "common/NetLab.h"

#include <QNetworkInterface>

#include <net/if.h>

namespace KeltoTest {
namespace {

constexpr int kPollReplySize = 239;

// Cuts the text to width - 1 bytes, so at least the field's last byte stays as the caller's buffer
// had it. The cut counts bytes, not characters: an 18 byte field takes at most 17 bytes of UTF-8.
// Replacing as many bytes as are written keeps later fields at their offsets.
void putText(QByteArray& out, int offset, int width, const QString& text)
{
    const QByteArray bytes = text.toUtf8().left(width - 1);
    out.replace(offset, bytes.size(), bytes);
}

// The casts to quint8 matter where char is signed: without them a byte of 0x80 or more would
// spread its sign over the high byte. Bytes 0x36 0x19 give 0x1936. The caller checks that both
// bytes exist.
quint16 u16le(const QByteArray& in, int offset) { return quint16(quint8(in[offset]) | (quint8(in[offset + 1]) << 8)); }

} // namespace

template <class Fn>
void ArtNetNodeSim::placed(Fn&& fn)
{
    if (placement == Placement::LabPeer)
        NetLab::inPeer(std::forward<Fn>(fn));
    else
        fn();
}

ArtNetNodeSim::ArtNetNodeSim(Placement placement, QObject* parent) : QObject(parent), placement(placement)
{
    // The operating system socket is made by bind and stays in the network namespace it was made
    // in, so only the binding has to run there; later reads and writes do not.
    placed([this] { bindHere(); });
    connect(&socket, &QUdpSocket::readyRead, this, [this] { readAll(&socket); });
    clock.start();
}

ArtNetNodeSim::~ArtNetNodeSim() = default;

void ArtNetNodeSim::bindHere()
{
    // The wildcard socket and the nodes' sockets hold the same port side by side, which these
    // flags permit.
    bound = socket.bind(QHostAddress::AnyIPv4, kPort, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
    // Read in the same call as the bind, because the interfaces listed are those of the current
    // namespace. An interface that gets its address later is not in the table.
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                subnetsByIndex[iface.index()].append({ entry.ip(), entry.prefixLength() });
        }
    }
    // With Placement::Here this map stays empty and received polls carry link -1.
    if (placement == Placement::LabPeer) {
        for (int link = 0; link < NetLab::links(); ++link) {
            // if_nametoindex gives 0 for a device that does not exist; such a link is left out.
            const int index = int(::if_nametoindex(NetLab::peerDevice(link).toLocal8Bit().constData()));
            if (index > 0)
                linkByIndex.insert(index, link);
        }
    }
}

int ArtNetNodeSim::addNode(const ArtNetSimNode& node)
{
    simNodes.append(node);
    auto own = std::make_unique<QUdpSocket>();
    // The result is not kept: sendFrom looks at the socket's state and falls back to the shared
    // socket if this bind failed.
    placed([&] { own->bind(node.address, kPort, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint); });
    QUdpSocket* raw = own.get();
    connect(raw, &QUdpSocket::readyRead, this, [this, raw] { readAll(raw); });
    nodeSockets.push_back(std::move(own));
    // Held by pointer, so a reference obtained from rdm(index) stays valid when more nodes are
    // added.
    rdmPorts.push_back(std::make_unique<ArtNetRdmPorts>());
    return simNodes.size() - 1;
}

bool ArtNetNodeSim::onLink(const ArtNetSimNode& node, int interfaceIndex) const
{
    const auto subnets = subnetsByIndex.constFind(interfaceIndex);
    // With no known subnets for the interface there is nothing to filter by, so the node counts as
    // on the link and still hears the broadcast.
    if (subnets == subnetsByIndex.constEnd())
        return true;
    for (const auto& subnet : subnets.value()) {
        if (node.address.isInSubnet(subnet.first, subnet.second))
            return true;
    }
    return false;
}

QList<int> ArtNetNodeSim::nodesAddressedBy(const QNetworkDatagram& datagram) const
{
    const QHostAddress to = datagram.destinationAddress();
    const bool broadcast = to == QHostAddress(QHostAddress::Broadcast) || (to.toIPv4Address() & 0xFF) == 0xFF;
    QList<int> indices;
    for (int i = 0; i < simNodes.size(); ++i) {
        if (broadcast ? onLink(simNodes[i], int(datagram.interfaceIndex())) : simNodes[i].address == to)
            indices.append(i);
    }
    return indices;
}

// Sends to port 6454 whatever port the request came from. Returns the byte count, or -1 on
// failure. Through the shared socket the system chooses the source address.
qint64 ArtNetNodeSim::sendFrom(int index, const QByteArray& data, const QHostAddress& to)
{
    // From the node's own socket: it is bound to the node's address.
    QUdpSocket& own = nodeSockets[size_t(index)]->state() == QAbstractSocket::BoundState ? *nodeSockets[size_t(index)] : socket;
    return own.writeDatagram(data, to, kPort);
}

void ArtNetNodeSim::sendDmx(int index, const QHostAddress& to, quint16 portAddress, const QByteArray& levels, quint8 sequence)
{
    sendFrom(index, dmx(portAddress, levels, sequence), to);
}

QByteArray ArtNetNodeSim::pollReply(const ArtNetSimNode& node)
{
    QByteArray out = artNetHeader(ArtNetOp::PollReply, kPollReplySize);
    const quint32 ip = (node.reportedAddress.isNull() ? node.address : node.reportedAddress).toIPv4Address();
    for (int i = 0; i < 4; ++i)
        out[10 + i] = char(ip >> (24 - 8 * i));
    out[14] = char(kPort & 0xFF); // Port, low byte first
    out[15] = char(kPort >> 8);
    out[16] = 0; // VersInfoH
    out[17] = 1;
    out[18] = char(node.netSwitch);
    out[19] = char(node.subSwitch);
    out[20] = char(node.oem >> 8);
    out[21] = char(node.oem & 0xFF);
    out[23] = char(0xD0); // Status1: indicators normal, addresses set from the network
    out[24] = char(node.esta & 0xFF); // EstaMan, low byte first
    out[25] = char(node.esta >> 8);
    putText(out, 26, 18, node.shortName);
    putText(out, 44, 64, node.longName);
    putText(out, 108, 64, node.nodeReport);
    // The per-port arrays have four places each; further port types are ignored.
    const int ports = qMin(4, node.portTypes.size());
    out[173] = char(ports); // NumPortsLo
    for (int i = 0; i < ports; ++i) {
        out[174 + i] = char(node.portTypes[i]);
        out[182 + i] = char(0x80); // GoodOutput: data transmitted
        // value(i) gives 0 when swOut is shorter than portTypes.
        out[190 + i] = char(node.swOut.value(i));
    }
    out[200] = char(node.style);
    // Cut and padded to exactly 6 bytes, since a shorter replacement would pull the fields behind
    // it forward.
    out.replace(201, 6, node.mac.left(6).leftJustified(6, '\0'));
    for (int i = 0; i < 4; ++i)
        out[207 + i] = char(ip >> (24 - 8 * i)); // BindIp: the root device is bound to itself
    out[211] = 1;          // BindIndex
    out[212] = char(0x0E); // Status2: web config, DHCP capable, 15-bit Port-Address
    return out;
}

QNetworkDatagram ArtNetNodeSim::fromNode(const QByteArray& data, const QHostAddress& sender, quint16 toPort)
{
    QNetworkDatagram datagram(data, QHostAddress(QStringLiteral("10.0.0.1")), toPort);
    datagram.setSender(sender, kPort);
    return datagram;
}

QByteArray ArtNetNodeSim::dmx(quint16 portAddress, const QByteArray& levels, quint8 sequence)
{
    // 3 levels give a length of 4 and 511 give 512; 600 are cut to 512, and none give 0.
    const int length = qMin(512, levels.size() + (levels.size() & 1)); // Length is even
    QByteArray out = artNetHeader(ArtNetOp::Dmx, 18 + length);
    out[12] = char(sequence);
    out[14] = char(portAddress & 0xFF);
    out[15] = char(portAddress >> 8);
    // Length goes high byte first, unlike the Port-Address above it: 512 is 02 00.
    out[16] = char(length >> 8);
    out[17] = char(length & 0xFF);
    out.replace(18, qMin(length, levels.size()), levels.left(length));
    return out;
}

// The reply count and the clock go on, so a test compares repliesSent() with an earlier value.
void ArtNetNodeSim::clearReceived()
{
    receivedPolls.clear();
    receivedDmx.clear();
    receivedTodRequests.clear();
    receivedRdm.clear();
}

void ArtNetNodeSim::readAll(QUdpSocket* from)
{
    // One readyRead can stand for several datagrams, so the socket is drained before returning.
    while (from->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = from->receiveDatagram();
        if (!datagram.isValid())
            break;
        switch (artNetOpCode(datagram.data())) {
        case ArtNetOp::Poll:
            answerPoll(datagram);
            break;
        case ArtNetOp::Dmx:
            recordDmx(datagram);
            break;
        case ArtNetOp::TodRequest:
            answerTodRequest(datagram);
            break;
        case ArtNetOp::Rdm:
            answerRdm(datagram);
            break;
        default:
            break;
        }
    }
}

void ArtNetNodeSim::answerPoll(const QNetworkDatagram& datagram)
{
    // Logged once per datagram, before the nodes are looked at, so polls to silent nodes show up
    // too. With three nodes addressed and one silent, this adds one entry and replyCount grows by
    // 2.
    receivedPolls.append({ datagram.senderAddress(), quint16(datagram.senderPort()), linkByIndex.value(int(datagram.interfaceIndex()), -1) });
    for (int index : nodesAddressedBy(datagram)) {
        if (simNodes[index].silent)
            continue;
        if (sendFrom(index, pollReply(simNodes[index]), datagram.senderAddress()) > 0)
            ++replyCount;
    }
}

void ArtNetNodeSim::recordDmx(const QNetworkDatagram& datagram)
{
    const QByteArray data = datagram.data();
    // The fixed part is 18 bytes; the reads below rely on it being there.
    if (data.size() < 18)
        return;
    SimReceivedDmx frame;
    frame.fromPort = quint16(datagram.senderPort());
    frame.to = datagram.destinationAddress();
    frame.portAddress = u16le(data, 14);
    frame.length = quint16((quint8(data[16]) << 8) | quint8(data[17]));
    // mid stops at the end of the datagram: if Length says 512 and 100 bytes follow, levels holds
    // 100 while length keeps 512, so a test can see the mismatch.
    frame.levels = data.mid(18, frame.length);
    frame.datagramSize = data.size();
    receivedDmx.append(frame);
}

void ArtNetNodeSim::answerTodRequest(const QNetworkDatagram& datagram)
{
    const std::optional<ArtNetRdmPorts::TodRequest> request = ArtNetRdmPorts::todRequestOf(datagram.data());
    if (!request)
        return;
    receivedTodRequests.append({ *request, clock.elapsed() });
    answerOnRdmPorts(datagram);
}

void ArtNetNodeSim::answerRdm(const QNetworkDatagram& datagram)
{
    const QByteArray data = datagram.data();
    SimReceivedRdm received{ datagram.destinationAddress(), clock.elapsed(), ArtNetRdmPorts::portAddressOf(data), {}, 0 };
    // An ArtRdm whose message cannot be read is still logged, with the destination and pid left at
    // their defaults.
    if (const std::optional<RdmSimResponder::Request> request = RdmSimResponder::readRequest(ArtNetRdmPorts::rdmMessageOf(data))) {
        received.destination = request->destination;
        received.pid = request->pid;
    }
    receivedRdm.append(received);
    answerOnRdmPorts(datagram);
}

// Silent nodes are skipped before their responders see the request, so it cannot change a
// responder's state. Each answer goes out as its own datagram, and none of them counts in
// repliesSent().
void ArtNetNodeSim::answerOnRdmPorts(const QNetworkDatagram& datagram)
{
    for (int index : nodesAddressedBy(datagram)) {
        if (simNodes[index].silent)
            continue;
        for (const QByteArray& answer : rdm(index).answer(datagram.data()))
            sendFrom(index, answer, datagram.senderAddress());
    }
}

} // namespace KeltoTest
