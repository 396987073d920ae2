#include "ArtNet/ArtNet.h"

#include "ArtNet/Device/ArtNetDevice.h"
#include "ArtNet/Device/I_UsbRdmInterface.h"
#include "ArtNet/Device/USBArtNetDevice.h"
#include "ArtNet/Packets/ArtNetPackets.h"
#include "ArtNet/Stream/ArtNetStream.h"
#include "Logging/Logging.h"
#include "Network/I_NetworkAccess.h"
#include "Network/PacketNotifier.h"
#include "Zenthra/I_Zenthra.h"
#include "Zenthra/Zenthra.h"

namespace KeltoManager::ArtNet {
namespace {

const char* const kChannel = "ARTNET";
const QHostAddress kBroadcast(QHostAddress::Broadcast);

// An address a node can be reached at by unicast: not 0.x, loopback, multicast, reserved or
// broadcast.
bool isUnicastHost(const QHostAddress& address)
{
    bool isIPv4 = false;
    const quint32 value = address.toIPv4Address(&isIPv4);
    const quint32 first = value >> 24;
    return isIPv4 && first != 0 && first != 127 && first < 224;
}

QByteArray identityOf(const Packets::PollReply& reply, const QHostAddress& address)
{
    if (reply.hasMac())
        return QByteArrayLiteral("M") + reply.mac;
    QByteArray key = QByteArrayLiteral("I");
    key.append(QByteArray::number(address.toIPv4Address()));
    return key;
}

} // namespace

ArtNet::ArtNet(Network::I_NetworkAccess& network, Zenthra::I_Zenthra* zenthra, QObject* parent)
    : I_ArtNet(parent), network(network), zenthra(zenthra)
{
    KM_CORE_LOG(spdlog::level::info, "Initializing ArtNet");
    monotonic.start();
    now = [this] { return monotonic.elapsed(); };

    Network::PacketNotifier* notifier = network.openSocket(Packets::kPort);
    connect(notifier, &Network::PacketNotifier::ReceivedPacket, this, &ArtNet::art_receive_packet);

    connect(&pollTimer, &QTimer::timeout, this, &ArtNet::sendArtPoll);
    connect(&sendQueueTimer, &QTimer::timeout, this, &ArtNet::sendQueueTick);
    pollTimer.start(kPollIntervalMs);
    sendQueueTimer.start(kSendQueueIntervalMs);
    KM_CORE_LOG(spdlog::level::debug, "ArtNet Initialised");
}

ArtNet& ArtNet::instance()
{
    static ArtNet controller(Network::systemNetwork(), Zenthra::Zenthra::instance());
    return controller;
}

ArtNet::~ArtNet()
{
    // USB interfaces belong to their USB side; only the nodes found here are deleted.
    for (I_ArtNetDevice* device : qAsConst(deviceList)) {
        if (device->kind() == I_ArtNetDevice::NetworkNode)
            delete device;
    }
}

I_ArtNetStream* ArtNet::createStream(const QHostAddress& address, quint16 port, quint16 universe, quint16 intervalMs,
                                     const QByteArray& levels)
{
    auto* stream = new ArtNetStream(this, address, port, universe, intervalMs, levels);
    stream->setParent(this);
    streams.append(stream);
    return stream;
}

void ArtNet::removeStream(I_ArtNetStream* stream)
{
    if (streams.removeOne(stream))
        delete stream;
}

I_ArtNetDevice* ArtNet::addUSBDevice(I_UsbRdmInterface* usb)
{
    auto* device = new USBArtNetDevice(this, usb);
    device->setAddress(kUsbPlaceholderAddress);
    deviceList.append(device);
    usb->attachArtDevice(device);
    return device;
}

void ArtNet::removeUSBDevice(I_ArtNetDevice* device)
{
    if (device && device->kind() == I_ArtNetDevice::UsbInterface)
        deviceList.removeOne(device);
}

void ArtNet::ArtOfflineSlot(I_ArtNetDevice* artDevice) { Q_EMIT ArtDeviceOffline(artDevice); }

void ArtNet::ArtSendSlot(I_ArtNetStream* stream)
{
    if (!network.hasSocket(stream->port())) {
        if (!portsWithoutSocketWarned.contains(stream->port())) {
            portsWithoutSocketWarned.insert(stream->port());
            KM_WARN(kChannel, "No socket is open for port {0}: Art-Net output to it is not sent", stream->port());
        }
        return;
    }
    QNetworkDatagram datagram(Packets::buildDmx(stream->universe(), stream->data()), stream->address(), stream->port());
    network.sendDatagram(datagram);
}

void ArtNet::art_receive_packet(const QNetworkDatagram& datagram)
{
    if (datagram.destinationPort() != Packets::kPort)
        return;
    const QHostAddress sender = datagram.senderAddress();
    if (network.isLocalAddress(sender))
        return;
    const QByteArray data = datagram.data();
    if (!Packets::isValidArtNetPacket(data))
        return;
    switch (Packets::opCode(data)) {
    case Packets::OpCode::Dmx:
        // Not filtered for repeats: a universe that does not change is sent unchanged.
        processArtDmx(data, sender);
        return;
    case Packets::OpCode::PollReply:
        if (repeatFilter.accept(sender, quint16(datagram.senderPort()), data, now()))
            processPollReply(data, sender);
        return;
    default:
        return;
    }
}

void ArtNet::processArtDmx(const QByteArray& datagram, const QHostAddress& sender)
{
    const std::optional<Packets::Dmx> dmx = Packets::parseDmx(datagram);
    if (dmx)
        Q_EMIT ArtDmxData(dmx->levels, dmx->portAddress, sender, dmx->sequence);
}

void ArtNet::processPollReply(const QByteArray& datagram, const QHostAddress& sender)
{
    const std::optional<Packets::PollReply> reply = Packets::parsePollReply(datagram);
    if (!reply || reply->style == Packets::kStyleController)
        return;
    // Unicast RDM goes to this address, so it must never be a broadcast or group address.
    const QHostAddress address = isUnicastHost(reply->bodyAddress) ? reply->bodyAddress : sender;
    const QByteArray identity = identityOf(*reply, address);

    if (ArtNetDevice* known = nodesByIdentity.value(identity)) {
        const bool wasOffline = known->refresh();
        known->updateFromPollReply(*reply, address);
        indexAddress(known, address);
        if (wasOffline)
            Q_EMIT ArtDeviceOnline(known);
        return;
    }

    auto* node = new ArtNetDevice(this);
    node->updateFromPollReply(*reply, address);
    listingOrder.insert(node, listingOrder.size());
    deviceList.append(node);
    nodesByIdentity.insert(identity, node);
    indexAddress(node, address);
    Q_EMIT ArtDeviceAdded(node);
}

void ArtNet::indexAddress(ArtNetDevice* node, const QHostAddress& address)
{
    const quint32 value = address.toIPv4Address();
    const auto previous = indexedAddress.constFind(node);
    if (previous != indexedAddress.constEnd()) {
        if (previous.value() == value)
            return;
        QList<ArtNetDevice*>& bucket = nodesByAddress[previous.value()];
        bucket.removeOne(node);
        if (bucket.isEmpty())
            nodesByAddress.remove(previous.value());
    }
    indexedAddress.insert(node, value);
    QList<ArtNetDevice*>& bucket = nodesByAddress[value];
    // From the back: a new node, listed last, goes to the end at once.
    const int order = listingOrder.value(node);
    int at = bucket.size();
    while (at > 0 && listingOrder.value(bucket[at - 1]) > order)
        --at;
    bucket.insert(at, node);
}

I_ArtNetDevice* ArtNet::firstListedAt(const QHostAddress& address, I_ArtNetDevice* best) const
{
    bool isIPv4 = false;
    const quint32 value = address.toIPv4Address(&isIPv4);
    if (!isIPv4)
        return best;
    const auto bucket = nodesByAddress.constFind(value);
    if (bucket == nodesByAddress.constEnd())
        return best;
    ArtNetDevice* first = bucket.value().first();
    if (!best || listingOrder.value(first) < listingOrder.value(best))
        return first;
    return best;
}

I_ArtNetDevice* ArtNet::findSendingNode(const QHostAddress& sender) const
{
    I_ArtNetDevice* found = firstListedAt(sender, nullptr);
    if (zenthra) {
        if (const Zenthra::I_ZenthraDevice* node = zenthra->findDeviceByAddress(sender)) {
            found = firstListedAt(node->address(), found);
            found = firstListedAt(node->secondaryAddress(), found);
        }
    }
    return found;
}

void ArtNet::queueDatagram(const QHostAddress& address, const QByteArray& data, int sendID)
{
    queue.push_back(QueuedDatagram{ address, data, sendID });
}

void ArtNet::sendArtPoll() { queueDatagram(kBroadcast, Packets::buildPoll(), -1); }

void ArtNet::sendQueueTick()
{
    if (queue.empty())
        return;
    const QueuedDatagram next = std::move(queue.front());
    queue.pop_front();
    Q_EMIT SentPacket(next.sendID);
    QNetworkDatagram datagram(next.data, next.address, Packets::kPort);
    network.sendDatagram(datagram);
}

} // namespace KeltoManager::ArtNet
