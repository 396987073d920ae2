#include "sim/ZenthraNodeFarm.h"

#include <QNetworkInterface>
#include <QUdpSocket>

namespace KeltoTest {
namespace {

constexpr quint16 kPort = 6554;
const QHostAddress kGroup(QStringLiteral("239.255.0.0"));
// Room for the replies of a thousand nodes to one poll.
constexpr int kSendBufferBytes = 4 * 1024 * 1024;

std::unique_ptr<QUdpSocket> makeSocket(const QHostAddress& address)
{
    auto socket = std::make_unique<QUdpSocket>();
    if (!socket->bind(address, kPort, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint))
        return nullptr;
    socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, kSendBufferBytes);
    return socket;
}

} // namespace

ZenthraNodeFarm::ZenthraNodeFarm(QObject* parent) : QObject(parent)
{
    retryTimer.setSingleShot(true);
    retryTimer.setInterval(1);
    connect(&retryTimer, &QTimer::timeout, this, &ZenthraNodeFarm::flush);
}

ZenthraNodeFarm::~ZenthraNodeFarm() = default;

bool ZenthraNodeFarm::open()
{
    socket = makeSocket(QHostAddress(QHostAddress::AnyIPv4));
    if (!socket)
        return false;
    connect(socket.get(), &QUdpSocket::readyRead, this, &ZenthraNodeFarm::readPending);
    // Looked up now: interface indices and addresses belong to the namespace bound in. A node
    // answers from its own address through a socket bound to it, as the system picks the
    // source address by the bound one only.
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        deviceByIndex.insert(iface.index(), iface.name());
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol || entry.ip().isLoopback())
                continue;
            if (auto own = makeSocket(entry.ip()))
                sendSockets[entry.ip().toIPv4Address()] = std::move(own);
        }
    }
    return true;
}

ZenthraSimNode* ZenthraNodeFarm::addNode(const ZenthraSimNode::Options& options)
{
    nodes.push_back(std::make_unique<ZenthraSimNode>(options));
    return nodes.back().get();
}

void ZenthraNodeFarm::readPending()
{
    while (socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        if (!datagram.isValid())
            break;
        const QString device = deviceByIndex.value(int(datagram.interfaceIndex()));
        bool isPoll = false;
        for (const auto& node : nodes) {
            if (!node->options().link.isEmpty() && node->options().link != device)
                continue;
            const int pollsBefore = node->polls;
            if (node->handle(datagram.data()))
                queueReply(*node, datagram);
            isPoll = isPoll || node->polls != pollsBefore;
        }
        if (isPoll)
            ++pollsByDevice[device];
    }
    flush();
}

void ZenthraNodeFarm::queueReply(const ZenthraSimNode& node, const QNetworkDatagram& poll)
{
    const QHostAddress destination = node.repliesViaGroup() ? kGroup : poll.senderAddress();
    QNetworkDatagram reply(node.reply(), destination, kPort);
    const auto own = sendSockets.find(node.options().address.toIPv4Address());
    if (own != sendSockets.end() && !node.repliesViaGroup()) {
        // No interface given: with one the system would pick the source address itself.
        outgoing.append({ own->second.get(), reply });
        return;
    }
    // Out through the link the poll came in on.
    reply.setInterfaceIndex(poll.interfaceIndex());
    outgoing.append({ socket.get(), reply });
}

void ZenthraNodeFarm::flush()
{
    while (!outgoing.isEmpty()) {
        QUdpSocket* sender = outgoing.first().first;
        if (sender->writeDatagram(outgoing.first().second) < 0) {
            if (sender->error() == QAbstractSocket::TemporaryError) {
                retryTimer.start(); // the send buffer is full: try again shortly
                return;
            }
            ++failures;
        } else {
            ++sent;
        }
        outgoing.removeFirst();
    }
}

} // namespace KeltoTest
