/*
 * Runs the program's Art-Net traffic. Timers queue broadcast polls and responder requests, which
 * the pacer lets out one datagram at a time, while DMX streams bypass the queue. Received packets
 * are checked, sorted by opcode and turned into signals, node records or calls on the responders
 * object, which also takes the RDM requests and USB reports and whose signals are passed on from
 * here. A network node, once listed, stays until the destructor, and its entries in the device
 * list, the pointer, identity and address maps and the listing order have to be kept in step.
 */
#include "ArtNet/ArtNet.h"

#include "ArtNet/ArtNetResponders.h"
#include "ArtNet/Device/ArtNetDevice.h"
#include "ArtNet/Device/ArtRdmDevice.h"
#include "ArtNet/Device/I_UsbRdmInterface.h"
#include "ArtNet/Device/USBArtNetDevice.h"
#include "ArtNet/Packets/ArtNetPackets.h"
#include "ArtNet/Rdm/ZenthraRdmPorts.h"
#include "ArtNet/SendPacer.h"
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

// Signals and queued calls carry these across threads (USB workers); unregistered, a queued
// call is dropped with only a warning.
void registerMetaTypes()
{
    qRegisterMetaType<KeltoManager::ArtNet::ArtRdmDevice*>();
    qRegisterMetaType<KeltoManager::ArtNet::I_ArtNetDevice*>();
    qRegisterMetaType<QVector<QByteArray>>();
}

QByteArray identityOf(const Packets::PollReply& reply, const QHostAddress& address)
{
    if (reply.hasMac())
        return QByteArrayLiteral("M") + reply.mac;
    QByteArray key = QByteArrayLiteral("I");
    key.append(QByteArray::number(address.toIPv4Address()));
    return key;
}

QTimer* namedTimer(QObject* parent, const char* name, Qt::TimerType type = Qt::CoarseTimer)
{
    auto* timer = new QTimer(parent);
    timer->setObjectName(QLatin1String(name));
    timer->setTimerType(type);
    return timer;
}

} // namespace

// Members initialise in declaration order, so the pacer and the responders are built before the
// clock. The responders therefore get a lambda that looks up `now` at each call; it must not run
// until the body has assigned `now`, because calling an empty std::function throws. The same
// indirection lets a clock given to setClock() reach them too.
ArtNet::ArtNet(Network::I_NetworkAccess& network, Zenthra::I_Zenthra* zenthra, QObject* parent)
    : I_ArtNet(parent), network(network), zenthra(zenthra), pollTimer(namedTimer(this, "pollTimer")),
      todRequestTimer(namedTimer(this, "todRequestTimer")),
      sendPacer(new SendPacer(
          kSendQueueIntervalMs, [this] { return !queue.empty(); }, [this] { sendQueueTick(); }, this, "sendQueueTimer")),
      responders(new ArtNetResponders(*this, queue, *sendPacer, zenthra, [this] { return now(); }, this))
{
    KM_CORE_LOG(spdlog::level::info, "Initializing ArtNet");
    registerMetaTypes();
    monotonic.start();
    now = [this] { return monotonic.elapsed(); };

    Network::PacketNotifier* notifier = network.openSocket(Packets::kPort);
    connect(notifier, &Network::PacketNotifier::ReceivedPacket, this, &ArtNet::art_receive_packet);

    connect(responders, &ArtNetResponders::ArtRDMDeviceAdded, this, &ArtNet::ArtRDMDeviceAdded);
    connect(responders, &ArtNetResponders::ArtRDMDeviceOnline, this, &ArtNet::ArtRDMDeviceOnline);
    connect(responders, &ArtNetResponders::ArtRDMDeviceOffline, this, &ArtNet::ArtRDMDeviceOffline);
    connect(responders, &ArtNetResponders::RDM_REQUEST_REPLY, this, &ArtNet::RDM_REQUEST_REPLY);
    connect(responders, &ArtNetResponders::RDM_GET_ACK_TIMER_REPLY, this, &ArtNet::RDM_GET_ACK_TIMER_REPLY);

    connect(pollTimer, &QTimer::timeout, this, &ArtNet::sendArtPoll);
    connect(todRequestTimer, &QTimer::timeout, this, &ArtNet::sendTodRequest);
    // Both timers first fire after a full interval: the first request for responders is queued
    // after 1 s and the first poll after 4 s, unless the slots are called sooner.
    pollTimer->start(kPollIntervalMs);
    todRequestTimer->start(kTodRequestIntervalMs);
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
        // Deleting while looping leaves the list intact: the destroyed connection that edits
        // deviceList is made for USB devices alone.
        if (device->kind() == I_ArtNetDevice::NetworkNode)
            delete device;
    }
}

I_ArtNetStream* ArtNet::createStream(const QHostAddress& address, quint16 port, quint16 universe, quint16 intervalMs,
                                     const QByteArray& levels)
{
    auto* stream = new ArtNetStream(this, address, port, universe, intervalMs, levels);
    // As children, streams that were not removed are deleted with the controller.
    stream->setParent(this);
    streams.append(stream);
    return stream;
}

void ArtNet::removeStream(I_ArtNetStream* stream)
{
    // Deletes the stream only if it was still listed. Any other pointer, null included, is
    // compared but not dereferenced.
    if (streams.removeOne(stream))
        delete stream;
}

I_ArtNetDevice* ArtNet::addUSBDevice(I_UsbRdmInterface* usb)
{
    auto* device = new USBArtNetDevice(this, usb);
    device->setClock([this] { return now(); });
    // This address cannot match a sender: USB devices are never entered in nodesByAddress, where
    // senders are looked up.
    device->setAddress(kUsbPlaceholderAddress);
    listDevice(device);
    // The USB side owns the device: however it goes, the list and the responders must not
    // keep pointing at it.
    connect(device, &QObject::destroyed, this, [this, device] { forgetUsbDevice(device); });
    // Attached last, so whatever the interface reports from now on finds the device listed and its
    // destruction watched.
    usb->attachArtDevice(device);
    return device;
}

// Fills both containers together: the list keeps the order, and the hash lets findDevice() test a
// possibly stale pointer without dereferencing it.
void ArtNet::listDevice(I_ArtNetDevice* device)
{
    deviceList.append(device);
    devicesByPointer.insert(device, device);
}

void ArtNet::removeUSBDevice(I_ArtNetDevice* device)
{
    // kind() is called before the lookup, so the pointer must be null or a live device. Network
    // nodes and devices already taken off the list are left alone.
    if (!device || device->kind() != I_ArtNetDevice::UsbInterface || !devicesByPointer.contains(device))
        return;
    // Now, while they still have their parent: the interface's own report would come after
    // the removal and be dropped, leaving them online with no parent.
    const QVector<ArtRdmDevice*> responders = device->rdmDevices();
    for (ArtRdmDevice* record : responders) {
        // Sent before the flag changes, so directly connected slots still see the record's old
        // state and its interface.
        Q_EMIT ArtRDMDeviceOffline(record, device);
        record->online = false;
    }
    // Takes the device off the list without deleting it, since the USB side still owns it.
    forgetUsbDevice(device);
}

// Runs twice for a device that is removed and later destroyed. The second time removeOne() finds
// nothing, so the responders are told once.
void ArtNet::forgetUsbDevice(const I_ArtNetDevice* device)
{
    // Pointers are only compared: the device may be half destroyed already.
    if (!deviceList.removeOne(const_cast<I_ArtNetDevice*>(device)))
        return;
    devicesByPointer.remove(device);
    responders->forgetParent(device);
}

void ArtNet::ArtOfflineSlot(I_ArtNetDevice* artDevice) { Q_EMIT ArtDeviceOffline(artDevice); }

void ArtNet::ArtSendSlot(I_ArtNetStream* stream)
{
    if (!network.hasSocket(stream->port())) {
        // The set is never cleared, so a port is warned about once in the controller's life rather
        // than at every frame.
        if (!portsWithoutSocketWarned.contains(stream->port())) {
            portsWithoutSocketWarned.insert(stream->port());
            KM_WARN(kChannel, "No socket is open for port {0}: Art-Net output to it is not sent", stream->port());
        }
        return;
    }
    // Goes straight to the network. In the send queue, all streams together would share one
    // datagram per 16 ms, about 62 a second.
    QNetworkDatagram datagram(Packets::buildDmx(stream->universe(), stream->data()), stream->address(), stream->port());
    network.sendDatagram(datagram);
}

void ArtNet::art_receive_packet(const QNetworkDatagram& datagram)
{
    if (datagram.destinationPort() != Packets::kPort)
        return;
    const QHostAddress sender = datagram.senderAddress();
    // This machine's own broadcasts can come back to its socket. The check also drops what other
    // programs on this machine send.
    if (network.isLocalAddress(sender))
        return;
    const QByteArray data = datagram.data();
    if (!Packets::isValidArtNetPacket(data))
        return;
    const quint16 opCode = Packets::opCode(data);
    if (opCode == Packets::OpCode::Dmx) {
        // Not filtered for repeats: a universe that does not change is sent unchanged.
        processArtDmx(data, sender);
        return;
    }
    const bool handled = opCode == Packets::OpCode::PollReply || opCode == Packets::OpCode::TodData
                         || opCode == Packets::OpCode::Rdm;
    // Opcodes not handled here stop at the first test and never reach the repeat filter.
    if (!handled || !repeatFilter.accept(sender, quint16(datagram.senderPort()), data, now()))
        return;
    if (opCode == Packets::OpCode::PollReply)
        processPollReply(data, sender);
    else if (opCode == Packets::OpCode::TodData)
        responders->TODProcessor(data, findSendingNode(sender));
    else
        responders->processArtRdm(data, findSendingNode(sender));
}

void ArtNet::processArtDmx(const QByteArray& datagram, const QHostAddress& sender)
{
    // A packet that does not parse is dropped silently. The sender need not be a listed node.
    const std::optional<Packets::Dmx> dmx = Packets::parseDmx(datagram);
    if (dmx)
        Q_EMIT ArtDmxData(dmx->levels, dmx->portAddress, sender, dmx->sequence);
}

// Matches a reply to a known node by identity and refreshes it, or lists a new node while there is
// room. Replies that do not parse or come from controllers change nothing.
void ArtNet::processPollReply(const QByteArray& datagram, const QHostAddress& sender)
{
    const std::optional<Packets::PollReply> reply = Packets::parsePollReply(datagram);
    if (!reply || reply->style == Packets::kStyleController)
        return;
    // Unicast RDM goes to this address, so it must never be a broadcast or group address.
    const QHostAddress address = isUnicastHost(reply->bodyAddress) ? reply->bodyAddress : sender;
    const QByteArray identity = identityOf(*reply, address);

    if (ArtNetDevice* known = nodesByIdentity.value(identity)) {
        // refresh() tells whether the node had been offline. The online signal waits until the
        // record and the address index are up to date, so listeners read the new values.
        const bool wasOffline = known->refresh();
        known->updateFromPollReply(*reply, address);
        indexAddress(known, address);
        if (wasOffline)
            Q_EMIT ArtDeviceOnline(known);
        return;
    }

    // Known nodes have returned above, so they are still refreshed when the list is full. With
    // kMaxNodes at 4096, the 4097th identity is ignored, and the warning is logged once.
    if (nodesByIdentity.size() >= kMaxNodes) {
        if (!nodeListFullLogged) {
            nodeListFullLogged = true;
            KM_WARN(kChannel, "{0} Art-Net nodes listed: replies from further nodes are ignored ({1} first)",
                    nodesByIdentity.size(), address);
        }
        return;
    }
    auto* node = new ArtNetDevice(this);
    node->setClock([this] { return network.listeningMs(); });
    node->updateFromPollReply(*reply, address);
    // Numbers the nodes 0, 1, 2 and so on; as nodes are never taken out, size() gives no number
    // twice. It has to come before indexAddress(), which sorts by this number.
    listingOrder.insert(node, listingOrder.size());
    listDevice(node);
    nodesByIdentity.insert(identity, node);
    indexAddress(node, address);
    Q_EMIT ArtDeviceAdded(node);
}

// Moves a node to the bucket of its current address. The usual case, an unchanged address, returns
// early.
void ArtNet::indexAddress(ArtNetDevice* node, const QHostAddress& address)
{
    const quint32 value = address.toIPv4Address();
    const auto previous = indexedAddress.constFind(node);
    if (previous != indexedAddress.constEnd()) {
        if (previous.value() == value)
            return;
        QList<ArtNetDevice*>& bucket = nodesByAddress[previous.value()];
        bucket.removeOne(node);
        // Empty buckets are removed so that firstListedAt() can take first() of any bucket it
        // finds. The reference is dead after the removal and is not used again.
        if (bucket.isEmpty())
            nodesByAddress.remove(previous.value());
    }
    indexedAddress.insert(node, value);
    QList<ArtNetDevice*>& bucket = nodesByAddress[value];
    // From the back: a new node, listed last, goes to the end at once.
    const int order = listingOrder.value(node);
    int at = bucket.size();
    // Keeps the bucket in listing order: adding 5 to a bucket of 2 and 7 steps past 7, stops at 2
    // and gives 2, 5, 7.
    while (at > 0 && listingOrder.value(bucket[at - 1]) > order)
        --at;
    bucket.insert(at, node);
}

// Returns whichever was listed earlier, `best` or the first node at the address. `best` must be
// null or a listed network node: a device without a number would read as 0 and win every
// comparison.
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

// Compares up to three candidates and keeps the earliest listed. If the node at the sender's
// address has number 3 and the one at the Zenthra node's secondary address has number 1, the
// latter is returned. An address that is unset or not IPv4 leaves the result as it was.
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

void ArtNet::sendArtPoll()
{
    // An ArtPoll still waiting asks the same; a stalled queue must not pile them up.
    queue.pushOnce(SendClass::Control, QueuedDatagram{ kBroadcast, Packets::buildPoll() });
    // The pacer's timer rests while the queue is empty, so pushes have to be followed by wake() or
    // the datagram could stay there.
    sendPacer->wake();
}

void ArtNet::sendQueueTick()
{
    const std::optional<QueuedDatagram> next = queue.takeNext();
    // cancelSend() may have emptied the queue since the timer was started.
    if (!next)
        return;
    Q_EMIT SentPacket(next->sendID);
    QNetworkDatagram datagram(next->data, next->address, Packets::kPort);
    network.sendDatagram(datagram);
}

// --- RDM ---

const QList<ArtRdmDevice*>& ArtNet::rdmDevices() const { return responders->rdmDevices(); }


uchar ArtNet::rdmGet(const QByteArray& uid, ushort pid, const QByteArray& data, int* sendID, uchar tn,
                     RdmRequestClass requestClass)
{
    return responders->rdmGet(uid, pid, data, sendID, tn, requestClass);
}

uchar ArtNet::rdmSet(const QByteArray& uid, ushort pid, const QByteArray& data, int* sendID, uchar tn,
                     RdmRequestClass requestClass)
{
    return responders->rdmSet(uid, pid, data, sendID, tn, requestClass);
}

// art_receive_packet() calls the responders directly, so a step added to this forwarder or to
// processArtRdm() would not see packets from the network.
void ArtNet::TODProcessor(const QByteArray& datagram, I_ArtNetDevice* node) { responders->TODProcessor(datagram, node); }

void ArtNet::processArtRdm(const QByteArray& datagram, I_ArtNetDevice* node)
{
    responders->processArtRdm(datagram, node);
}

const RDM::AckTimerList& ArtNet::ackTimers() const { return responders->ackTimers(); }

void ArtNet::ackTimerTick() { responders->ackTimerTick(); }

void ArtNet::rdmDeviceTimeoutTick() { responders->rdmDeviceTimeoutTick(); }

void ArtNet::sendTodRequest()
{
    if (!zenthra)
        return;
    // Worked out anew on each timeout, so a change in the nodes' ports shows in the next request.
    const QVector<quint16> universes = ZenthraRdmPorts::rdmUniverses(*zenthra->devices());
    // A request still waiting already asks for the same universes.
    for (const QByteArray& packet : Packets::buildTodRequests(universes))
        queue.pushOnce(SendClass::Control, QueuedDatagram{ kBroadcast, packet });
    sendPacer->wake();
}

// Takes two routes: Zenthra ports are told by queued broadcasts, while listed devices are asked
// directly, even when there is no Zenthra controller. Unlike the periodic requests, the flushes
// use push(), so repeated calls add them again.
void ArtNet::flushTod()
{
    if (zenthra) {
        for (const auto& target : ZenthraRdmPorts::flushTargets(*zenthra->devices()))
            queue.push(SendClass::Control,
                       QueuedDatagram{ kBroadcast, Packets::buildTodControlFlush(target.first, target.second) });
        sendPacer->wake();
    }
    // Looping over a copy keeps the iteration valid if a device's reaction adds or removes
    // entries. Qt shares the data until one side changes, so the copy is cheap.
    const QList<I_ArtNetDevice*> listed = deviceList;
    for (I_ArtNetDevice* device : listed)
        device->forceDiscovery();
}

void ArtNet::cancelSend(int sendID)
{
    // A negative id stands for no request. If the queue still held the datagram, removing it is
    // enough; otherwise the request may already be with a device, so all of them are asked.
    if (sendID < 0 || queue.cancel(sendID))
        return;
    const QList<I_ArtNetDevice*> listed = deviceList;
    for (I_ArtNetDevice* device : listed)
        device->cancelRequest(sendID);
}

// --- The USB road's reports ---

void ArtNet::usbResponderFound(I_ArtNetDevice* usb, QByteArray uid) { responders->usbResponderFound(usb, uid); }

void ArtNet::usbResponderAnswered(I_ArtNetDevice* usb, QByteArray uid) { responders->usbResponderAnswered(usb, uid); }

void ArtNet::usbRespondersOffline(I_ArtNetDevice* usb, QVector<QByteArray> uids)
{
    responders->usbRespondersOffline(usb, uids);
}

void ArtNet::usbReply(I_ArtNetDevice* usb, QByteArray uid, ushort PID, QByteArray data, bool ack, uchar transID,
                      bool isGet)
{
    responders->usbReply(usb, uid, PID, data, ack, transID, isGet);
}

void ArtNet::usbAckTimer(I_ArtNetDevice* usb, QByteArray uid, ushort PID, uchar transID)
{
    responders->usbAckTimer(usb, uid, PID, transID);
}

// Emits the same signal as sendQueueTick(), so listeners learn of USB and network sends in one
// way.
void ArtNet::usbSent(int sendID) { Q_EMIT SentPacket(sendID); }

} // namespace KeltoManager::ArtNet
