#pragma once

#include "sim/ArtNetRdmPorts.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QNetworkDatagram>
#include <QObject>
#include <QUdpSocket>
#include <QVector>

#include <memory>
#include <vector>

namespace KeltoTest {

// One simulated Art-Net node: what it says about itself in its ArtPollReply.
struct ArtNetSimNode {
    QHostAddress address;         // replies leave from this address (a peer-side address)
    QHostAddress reportedAddress; // the address in the reply's body; null: `address`
    QByteArray mac = QByteArray(6, '\0');
    QString shortName = QStringLiteral("Sim node");
    QString longName = QStringLiteral("Simulated Art-Net node");
    QString nodeReport = QStringLiteral("#0001 [0000] Power On Tests successful");
    quint8 style = 0; // 0 StNode, 1 StController, ...
    quint8 netSwitch = 0;
    quint8 subSwitch = 0;
    quint16 oem = 0x2CFF;
    quint16 esta = 0x7FF0;
    // Up to four ports: the type byte (0x80 output DMX) and the low nibble of the universe.
    QVector<quint8> portTypes{ 0x80 };
    QVector<quint8> swOut{ 0x00 };
    // A silent node hears everything but answers nothing, as one that lost power would.
    bool silent = false;
};

// What the simulator received.
struct SimReceivedPoll {
    QHostAddress from;
    quint16 fromPort = 0;
    int link = -1;
};
struct SimReceivedDmx {
    quint16 fromPort = 0;
    QHostAddress to;
    quint16 portAddress = 0; // SubUni low, Net high
    quint16 length = 0;
    QByteArray levels;       // as many as Length says (and the datagram holds)
    int datagramSize = 0;
};
struct SimReceivedTodRequest : ArtNetRdmPorts::TodRequest {
    qint64 atMs = 0; // on the simulator's clock
};
struct SimReceivedRdm {
    QHostAddress to;
    qint64 atMs = 0; // on the simulator's clock
    quint16 portAddress = 0;
    // Of the RDM request it carries; empty and 0 when that cannot be read.
    QByteArray destination;
    quint16 pid = 0;
};

// Art-Net nodes on the lab's peer side, from the public Art-Net 4 layout: answers ArtPoll with
// one ArtPollReply per node that is not silent, records the ArtPoll and ArtDmx it receives,
// and sends ArtDmx like a node that outputs DMX. Nodes with RDM ports (rdm(index)) answer
// ArtTodRequest with ArtTodData and ArtRdm with their simulated responders' answers.
class ArtNetNodeSim : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 kPort = 6454;

    // Where the sockets are bound: on the lab's peer side (from a lab test), or in the
    // namespace the process runs in (the standalone program, started on the peer side).
    enum class Placement { LabPeer, Here };

    // Binds port 6454: one socket for broadcasts, and one per node on its own address, which
    // its unicast datagrams reach and its answers leave from.
    explicit ArtNetNodeSim(Placement placement = Placement::LabPeer, QObject* parent = nullptr);
    ~ArtNetNodeSim() override;
    bool isBound() const { return bound; }

    // Returns the node's index.
    int addNode(const ArtNetSimNode& node);
    int nodeCount() const { return simNodes.size(); }
    void setSilent(int index, bool silent) { simNodes[index].silent = silent; }
    // The node's RDM ports and responders.
    ArtNetRdmPorts& rdm(int index) { return *rdmPorts[size_t(index)]; }

    // Sends ArtDmx from a node's address.
    void sendDmx(int index, const QHostAddress& to, quint16 portAddress, const QByteArray& levels, quint8 sequence = 0);

    static QByteArray pollReply(const ArtNetSimNode& node);
    // What a node at `sender` sent to port `toPort` of the PC (10.0.0.1), as the socket layer
    // hands it to a controller, for tests that feed controllers without sockets.
    static QNetworkDatagram fromNode(const QByteArray& data, const QHostAddress& sender, quint16 toPort = kPort);
    static QByteArray dmx(quint16 portAddress, const QByteArray& levels, quint8 sequence = 0);

    const QList<SimReceivedPoll>& polls() const { return receivedPolls; }
    const QList<SimReceivedDmx>& dmxFrames() const { return receivedDmx; }
    const QList<SimReceivedTodRequest>& todRequests() const { return receivedTodRequests; }
    const QList<SimReceivedRdm>& rdmRequests() const { return receivedRdm; }
    // The clock the received requests are stamped with.
    qint64 clockMs() const { return clock.elapsed(); }
    int repliesSent() const { return replyCount; }
    void clearReceived();

private:
    void readAll(QUdpSocket* from);
    void bindHere();
    // Runs fn where the sockets belong.
    template <class Fn>
    void placed(Fn&& fn);
    bool onLink(const ArtNetSimNode& node, int interfaceIndex) const;
    // The indices of the nodes a datagram is for: for a broadcast every node on the link it came
    // in on, else the node(s) with its destination address.
    QList<int> nodesAddressedBy(const QNetworkDatagram& datagram) const;
    // Sends from a node's address.
    qint64 sendFrom(int index, const QByteArray& data, const QHostAddress& to);
    void answerPoll(const QNetworkDatagram& datagram);
    void recordDmx(const QNetworkDatagram& datagram);
    void answerTodRequest(const QNetworkDatagram& datagram);
    void answerRdm(const QNetworkDatagram& datagram);
    // The RDM ports of the nodes a datagram is for answer it.
    void answerOnRdmPorts(const QNetworkDatagram& datagram);

    const Placement placement;
    QUdpSocket socket;
    bool bound = false;
    QHash<int, int> linkByIndex;
    QHash<int, QList<QPair<QHostAddress, int>>> subnetsByIndex; // peer-side interfaces
    QList<ArtNetSimNode> simNodes;
    std::vector<std::unique_ptr<QUdpSocket>> nodeSockets;
    std::vector<std::unique_ptr<ArtNetRdmPorts>> rdmPorts;
    QList<SimReceivedPoll> receivedPolls;
    QList<SimReceivedDmx> receivedDmx;
    QList<SimReceivedTodRequest> receivedTodRequests;
    QList<SimReceivedRdm> receivedRdm;
    QElapsedTimer clock;
    int replyCount = 0;
};

} // namespace KeltoTest
