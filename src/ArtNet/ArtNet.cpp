#include "ArtNet/ArtNet.h"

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
#include "Wire/ByteReader.h"
#include "Zenthra/Device/ZenthraDeviceType.h"
#include "Zenthra/I_Zenthra.h"
#include "Zenthra/Zenthra.h"

#include <QtEndian>

#include <limits>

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

QByteArray queuedMessageStatus() { return QByteArray(1, char(Packets::Rdm::StatusError)); }

QTimer* namedTimer(QObject* parent, const char* name, Qt::TimerType type = Qt::CoarseTimer)
{
    auto* timer = new QTimer(parent);
    timer->setObjectName(QLatin1String(name));
    timer->setTimerType(type);
    return timer;
}

} // namespace

ArtNet::ArtNet(Network::I_NetworkAccess& network, Zenthra::I_Zenthra* zenthra, QObject* parent)
    : I_ArtNet(parent), network(network), zenthra(zenthra), pollTimer(namedTimer(this, "pollTimer")),
      todRequestTimer(namedTimer(this, "todRequestTimer")),
      sendPacer(new SendPacer(
          kSendQueueIntervalMs, [this] { return !queue.empty(); }, [this] { sendQueueTick(); }, this, "sendQueueTimer")),
      ackTimer(namedTimer(this, "ackTimer")),
      // Its count of ticks decides when a responder is offline.
      responderTimer(namedTimer(this, "responderTimer", Qt::PreciseTimer)), logLimiter([this] { return now(); })
{
    KM_CORE_LOG(spdlog::level::info, "Initializing ArtNet");
    registerMetaTypes();
    monotonic.start();
    now = [this] { return monotonic.elapsed(); };

    Network::PacketNotifier* notifier = network.openSocket(Packets::kPort);
    connect(notifier, &Network::PacketNotifier::ReceivedPacket, this, &ArtNet::art_receive_packet);

    connect(ackTimer, &QTimer::timeout, this, &ArtNet::ackTimerTick);
    connect(pollTimer, &QTimer::timeout, this, &ArtNet::sendArtPoll);
    connect(todRequestTimer, &QTimer::timeout, this, &ArtNet::sendTodRequest);
    connect(responderTimer, &QTimer::timeout, this, &ArtNet::rdmDeviceTimeoutTick);
    pollTimer->start(kPollIntervalMs);
    todRequestTimer->start(kTodRequestIntervalMs);
    // Quiet while there is nothing to count down: started by the first entry.
    ackTimer->setInterval(kAckTimerTickMs);
    responderTimer->setInterval(kResponderTickMs);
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
    qDeleteAll(responderList);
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
    device->setClock([this] { return now(); });
    device->setAddress(kUsbPlaceholderAddress);
    listDevice(device);
    // The USB side owns the device: however it goes, the list and the responders must not
    // keep pointing at it.
    connect(device, &QObject::destroyed, this, [this, device] { forgetUsbDevice(device); });
    usb->attachArtDevice(device);
    return device;
}

void ArtNet::listDevice(I_ArtNetDevice* device)
{
    deviceList.append(device);
    devicesByPointer.insert(device, device);
}

void ArtNet::removeUSBDevice(I_ArtNetDevice* device)
{
    if (!device || device->kind() != I_ArtNetDevice::UsbInterface || !devicesByPointer.contains(device))
        return;
    // Now, while they still have their parent: the interface's own report would come after
    // the removal and be dropped, leaving them online with no parent.
    const QVector<ArtRdmDevice*> responders = device->rdmDevices();
    for (ArtRdmDevice* record : responders) {
        Q_EMIT ArtRDMDeviceOffline(record, device);
        record->online = false;
    }
    forgetUsbDevice(device);
}

void ArtNet::forgetUsbDevice(const I_ArtNetDevice* device)
{
    // Pointers are only compared: the device may be half destroyed already.
    if (!deviceList.removeOne(const_cast<I_ArtNetDevice*>(device)))
        return;
    devicesByPointer.remove(device);
    for (ArtRdmDevice* record : qAsConst(responderList)) {
        if (record->parentDevice == device)
            record->parentDevice = nullptr;
    }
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
    const quint16 opCode = Packets::opCode(data);
    if (opCode == Packets::OpCode::Dmx) {
        // Not filtered for repeats: a universe that does not change is sent unchanged.
        processArtDmx(data, sender);
        return;
    }
    const bool handled = opCode == Packets::OpCode::PollReply || opCode == Packets::OpCode::TodData
                         || opCode == Packets::OpCode::Rdm;
    if (!handled || !repeatFilter.accept(sender, quint16(datagram.senderPort()), data, now()))
        return;
    if (opCode == Packets::OpCode::PollReply)
        processPollReply(data, sender);
    else if (opCode == Packets::OpCode::TodData)
        TODProcessor(data, findSendingNode(sender));
    else
        processArtRdm(data, findSendingNode(sender));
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
    listingOrder.insert(node, listingOrder.size());
    listDevice(node);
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

bool ArtNet::mayLog(const QString& subject) { return logLimiter.allow(subject, Packets::kPort); }

bool ArtNet::fitsOneMessage(quint16 pid, const QByteArray& data)
{
    if (data.size() <= Packets::kMaxRdmParameterData)
        return true;
    // The engine asks again after every timeout.
    if (mayLog(QStringLiteral("request too long %1").arg(pid)))
        KM_ERROR(kChannel, "RDM request for PID {0:#06x} not sent: {1} bytes of parameter data, at most {2} fit", pid,
                 data.size(), Packets::kMaxRdmParameterData);
    return false;
}

bool ArtNet::queueTakes(SendClass sendClass)
{
    if (queue.accepts(sendClass))
        return true;
    if (sendClass == SendClass::FollowUp && mayLog(QStringLiteral("follow-up dropped")))
        KM_WARN(kChannel, "Send queue full ({0} datagrams wait): RDM follow-ups are dropped", queue.size());
    if (sendClass == SendClass::Background && mayLog(QStringLiteral("background refused")))
        KM_DEBUG(kChannel, "Send queue full ({0} datagrams wait): background RDM requests are refused", queue.size());
    return false;
}

void ArtNet::sendArtPoll()
{
    // An ArtPoll still waiting asks the same; a stalled queue must not pile them up.
    queue.pushOnce(SendClass::Control, QueuedDatagram{ kBroadcast, Packets::buildPoll() });
    sendPacer->wake();
}

void ArtNet::sendQueueTick()
{
    const std::optional<QueuedDatagram> next = queue.takeNext();
    if (!next)
        return;
    Q_EMIT SentPacket(next->sendID);
    QNetworkDatagram datagram(next->data, next->address, Packets::kPort);
    network.sendDatagram(datagram);
}

// --- RDM ---

int ArtNet::takeSendId()
{
    const int id = nextSendId;
    // -1 stands for "no request", so the count starts over at 0 instead of going negative.
    nextSendId = nextSendId == std::numeric_limits<int>::max() ? 0 : nextSendId + 1;
    return id;
}

void ArtNet::sendTodRequest()
{
    if (!zenthra)
        return;
    const QVector<quint16> universes = ZenthraRdmPorts::rdmUniverses(*zenthra->devices());
    // A request still waiting already asks for the same universes.
    for (const QByteArray& packet : Packets::buildTodRequests(universes))
        queue.pushOnce(SendClass::Control, QueuedDatagram{ kBroadcast, packet });
    sendPacer->wake();
}

void ArtNet::flushTod()
{
    if (zenthra) {
        for (const auto& target : ZenthraRdmPorts::flushTargets(*zenthra->devices()))
            queue.push(SendClass::Control,
                       QueuedDatagram{ kBroadcast, Packets::buildTodControlFlush(target.first, target.second) });
        sendPacer->wake();
    }
    const QList<I_ArtNetDevice*> listed = deviceList;
    for (I_ArtNetDevice* device : listed)
        device->forceDiscovery();
}

void ArtNet::TODProcessor(const QByteArray& datagram, I_ArtNetDevice* node)
{
    if (!node)
        return;
    const std::optional<Packets::TodData> tod = Packets::parseTodData(datagram);
    if (!tod)
        return;
    updateZenthraResponderCount(node, tod->port, tod->portResponderCount());
    // A port of more than 200 responders is listed in several blocks: each adds its own.
    const quint16 portAddress = quint16((tod->net << 8) | tod->address);
    for (const QByteArray& uid : tod->uids)
        sightOnNode(uid, node, portAddress);
}

void ArtNet::updateZenthraResponderCount(const I_ArtNetDevice* node, quint8 port, int count)
{
    if (!zenthra)
        return;
    Zenthra::I_ZenthraDevice* zenthraNode = zenthra->findDeviceByAddress(node->address());
    if (!zenthraNode || zenthraNode->deviceType() != Zenthra::ZenthraNova)
        return;
    if (port < 1 || port > ZenthraRdmPorts::kMaxPorts) {
        if (mayLog(QStringLiteral("port out of range")))
            KM_DEBUG(kChannel, "TOO MANY PORTS FOR ARTNET DEVICE");
        return;
    }
    ZenthraRdmPorts::storeResponderCount(zenthraNode->config(), port, count);
    Q_EMIT zenthra->deviceConfigChanged(zenthraNode);
}

void ArtNet::sightOnNode(const QByteArray& uid, I_ArtNetDevice* node, quint16 portAddress)
{
    ArtRdmDevice* record = respondersByUid.value(uid);
    if (!record) {
        record = createResponder(uid, node);
        if (!record)
            return;
        record->portAddress = portAddress;
        Q_EMIT ArtRDMDeviceAdded(record, node);
        return;
    }
    if (record->parentDevice != node) {
        adoptResponder(record, node);
        record->online = true;
        record->countdown = ArtRdmDevice::kArtNetCountdown;
        Q_EMIT ArtRDMDeviceOnline(record, node);
    }
    record->portAddress = portAddress;
    Q_EMIT ArtRDMDeviceOnline(record, node);
    record->online = true;
    record->countdown = ArtRdmDevice::kArtNetCountdown;
}

ArtRdmDevice* ArtNet::createResponder(const QByteArray& uid, I_ArtNetDevice* parent)
{
    if (respondersByUid.size() >= kMaxResponders) {
        if (!responderListFullLogged) {
            responderListFullLogged = true;
            KM_WARN(kChannel, "{0} RDM responders listed: further responders are ignored ({1} first)",
                    respondersByUid.size(), uid.toHex(':'));
        }
        return nullptr;
    }
    auto* record = new ArtRdmDevice(uid);
    record->parentDevice = parent;
    parent->addRdmDevice(record);
    responderList.append(record);
    respondersByUid.insert(uid, record);
    if (!responderTimer->isActive())
        responderTimer->start();
    return record;
}

void ArtNet::adoptResponder(ArtRdmDevice* record, I_ArtNetDevice* parent)
{
    if (record->parentDevice)
        record->parentDevice->removeRdmDevice(record);
    record->parentDevice = parent;
    parent->addRdmDevice(record);
}

ArtRdmDevice* ArtNet::responderBehind(const I_ArtNetDevice* parent, const QByteArray& uid) const
{
    ArtRdmDevice* record = respondersByUid.value(uid);
    return record && parent && record->parentDevice == parent ? record : nullptr;
}

void ArtNet::rdmDeviceTimeoutTick()
{
    for (auto record = gathering.begin(); record != gathering.end();) {
        (*record)->overflowData.releaseStale(now());
        record = (*record)->overflowData.isEmpty() ? gathering.erase(record) : std::next(record);
    }

    // Copies: a receiver may add devices or responders while the signals go out.
    const QList<I_ArtNetDevice*> listed = deviceList;
    for (I_ArtNetDevice* device : listed) {
        const QVector<ArtRdmDevice*> responders = device->rdmDevices();
        for (ArtRdmDevice* record : responders) {
            if (record->countdown > 0) {
                --record->countdown;
                continue;
            }
            Q_EMIT ArtRDMDeviceOffline(record, device);
            record->online = false;
        }
    }
}

uchar ArtNet::rdmGet(const QByteArray& uid, ushort pid, const QByteArray& data, int* sendID, uchar tn,
                     RdmRequestClass requestClass)
{
    return routeRequest(uid, Packets::Rdm::GetCommand, pid, data, sendID, tn, requestClass);
}

uchar ArtNet::rdmSet(const QByteArray& uid, ushort pid, const QByteArray& data, int* sendID, uchar tn,
                     RdmRequestClass requestClass)
{
    return routeRequest(uid, Packets::Rdm::SetCommand, pid, data, sendID, tn, requestClass);
}

uchar ArtNet::routeRequest(const QByteArray& uid, quint8 commandClass, ushort pid, const QByteArray& data, int* sendID,
                           uchar tn, RdmRequestClass requestClass)
{
    ArtRdmDevice* record = respondersByUid.value(uid);
    I_ArtNetDevice* parent = record ? record->parentDevice : nullptr;
    if (!parent)
        return 0;
    if (!fitsOneMessage(pid, data))
        return tn;
    const SendClass sendClass = requestClass == RdmRequestClass::Background ? SendClass::Background : SendClass::User;
    // A USB interface keeps a queue of its own.
    if (parent->kind() == I_ArtNetDevice::NetworkNode && !queueTakes(sendClass))
        return tn;
    const bool isGet = commandClass == Packets::Rdm::GetCommand;
    record->requestPid = pid;
    if (parent->kind() == I_ArtNetDevice::UsbInterface) {
        record->requestTn = tn;
        const int id = takeSendId();
        if (sendID)
            *sendID = id;
        // Only the interface the responder is behind gets it.
        static_cast<USBArtNetDevice*>(parent)->queueRdmRequest(commandClass, uid, pid, data, tn, id);
        return record->requestTn;
    }
    if (isGet)
        record->requestData.insert(pid, data);
    record->queuedMessageFetches.reset(tn);
    record->requestTn
        = queueArtRdm(parent->address(), record->portAddress, uid, commandClass, pid, data, tn, sendID, sendClass);
    return record->requestTn;
}

uchar ArtNet::queueArtRdm(const QHostAddress& address, quint16 portAddress, const QByteArray& uid, quint8 commandClass,
                          quint16 pid, const QByteArray& data, uchar tn, int* sendID, SendClass sendClass)
{
    const std::optional<QByteArray> datagram
        = fitsOneMessage(pid, data) ? Packets::buildRdm(portAddress, uid, commandClass, pid, data, tn) : std::nullopt;
    if (!datagram || !queueTakes(sendClass))
        return tn;
    const int id = takeSendId();
    if (sendID)
        *sendID = id;
    queue.push(sendClass, QueuedDatagram{ address, *datagram, id });
    sendPacer->wake();
    return tn;
}

void ArtNet::cancelSend(int sendID)
{
    if (sendID < 0 || queue.cancel(sendID))
        return;
    const QList<I_ArtNetDevice*> listed = deviceList;
    for (I_ArtNetDevice* device : listed)
        device->cancelRequest(sendID);
}

void ArtNet::processArtRdm(const QByteArray& datagram, I_ArtNetDevice* node)
{
    if (!node || node->rdmDevices().isEmpty())
        return;
    const std::optional<Packets::RdmReply> reply = Packets::parseRdm(datagram);
    if (!reply)
        return;
    ArtRdmDevice* record = responderBehind(node, reply->sourceUid);
    if (!record)
        return;
    record->countdown = ArtRdmDevice::kArtNetCountdown;
    record->online = true;

    const quint16 pid = qbswap(reply->swappedPid);
    const quint8 tn = reply->transactionNumber;
    namespace Response = Packets::Rdm::ResponseType;
    switch (reply->responseType) {
    case Response::Ack:
        Q_EMIT RDM_REQUEST_REPLY(record, reply->swappedPid, record->overflowData.complete(pid, tn, reply->parameterData),
                                 true, tn, reply->isGet());
        break;
    case Response::AckTimer:
        RDMProcessTIMER(record, node, *reply);
        return;
    case Response::NackReason:
        record->overflowData.release(pid);
        Q_EMIT RDM_REQUEST_REPLY(record, reply->swappedPid, reply->parameterData, false, tn, reply->isGet());
        break;
    case Response::AckOverflow:
        gathering.insert(record);
        if (!record->overflowData.append(pid, tn, reply->parameterData, now())) {
            if (mayLog(QStringLiteral("overflow cap")))
                KM_WARN(kChannel, "Answer for PID {0:#06x} runs past {1} bytes; dropped", pid, OverflowGather::kMaxBytes);
            return;
        }
        // The rest of the same answer. A responder asked for the parameter itself would start
        // it over, so an answer that a queued-message fetch brought is fetched on the same way.
        if (record->queuedMessageFetches.test(tn))
            queueFollowUp(node->address(), record, Packets::Rdm::QueuedMessagePid, queuedMessageStatus(), tn);
        else
            queueFollowUp(node->address(), record, pid, record->requestData.value(pid), tn);
        return;
    default:
        return;
    }
    record->queuedMessageFetches.reset(tn);
    if (pid == Packets::Rdm::QueuedMessagePid && reply->messageCount != 0)
        queueQueuedMessageGet(node->address(), record->portAddress, record, 0);
}

void ArtNet::RDMProcessTIMER(ArtRdmDevice* record, I_ArtNetDevice* node, const Packets::RdmReply& reply)
{
    if (mayLog(QStringLiteral("ack timer")))
        KM_INFO(kChannel, "GOT ACK TIMER BLYAT");
    // A SET is not done yet: the queued answer may still be a NACK, so only the wait is
    // extended, for GET and SET alike.
    Q_EMIT RDM_GET_ACK_TIMER_REPLY(record, reply.swappedPid, reply.transactionNumber);
    // E1.20's estimate in 100 ms units; missing bytes read as 0.
    const quint16 estimate = Wire::ByteReader(reply.parameterData).u16be(0);
    // Not fetched when the list is full: the request then times out as for a lost answer.
    if (!announcedAnswers.add(
            AckTimerEntry{ node->address(), record->portAddress, record->uid(), estimate, reply.transactionNumber })) {
        if (mayLog(QStringLiteral("announced answers full")))
            KM_WARN(kChannel, "{0} announced RDM answers wait: further ones are not fetched", AckTimerList::kMaxEntries);
        return;
    }
    if (!ackTimer->isActive())
        ackTimer->start();
}

void ArtNet::ackTimerTick()
{
    const std::optional<AckTimerEntry> due = announcedAnswers.tick();
    if (announcedAnswers.entries().isEmpty())
        ackTimer->stop();
    if (!due)
        return;
    if (ArtRdmDevice* record = respondersByUid.value(due->uid))
        queueQueuedMessageGet(due->address, due->portAddress, record, due->tn);
}

void ArtNet::queueQueuedMessageGet(const QHostAddress& address, quint16 portAddress, ArtRdmDevice* record, uchar tn)
{
    int sendID = -1;
    queueArtRdm(address, portAddress, record->uid(), Packets::Rdm::GetCommand, Packets::Rdm::QueuedMessagePid,
                queuedMessageStatus(), tn, &sendID, SendClass::FollowUp);
    if (sendID >= 0)
        record->queuedMessageFetches.set(tn);
}

void ArtNet::queueFollowUp(const QHostAddress& address, const ArtRdmDevice* record, quint16 pid, const QByteArray& data,
                           uchar tn)
{
    // No send id: nothing new waits for it.
    const std::optional<QByteArray> datagram
        = Packets::buildRdm(record->portAddress, record->uid(), Packets::Rdm::GetCommand, pid, data, tn);
    if (datagram && queueTakes(SendClass::FollowUp)) {
        queue.push(SendClass::FollowUp, QueuedDatagram{ address, *datagram });
        sendPacer->wake();
    }
}

// --- The USB road's reports ---

void ArtNet::usbResponderFound(I_ArtNetDevice* usb, QByteArray uid)
{
    if (!devicesByPointer.contains(usb) || usb->kind() != I_ArtNetDevice::UsbInterface)
        return;
    ArtRdmDevice* record = respondersByUid.value(uid);
    if (!record) {
        record = createResponder(uid, usb);
        if (!record)
            return;
        record->countdown = ArtRdmDevice::kUsbCountdown;
        Q_EMIT ArtRDMDeviceAdded(record, usb);
        return;
    }
    const bool moved = record->parentDevice != usb;
    const bool wasOnline = record->online;
    if (moved)
        adoptResponder(record, usb);
    record->online = true;
    record->countdown = ArtRdmDevice::kUsbCountdown;
    if (moved || !wasOnline)
        Q_EMIT ArtRDMDeviceOnline(record, usb);
}

void ArtNet::usbResponderAnswered(I_ArtNetDevice* usb, QByteArray uid)
{
    ArtRdmDevice* record = responderBehind(usb, uid);
    if (!record || !devicesByPointer.contains(usb))
        return;
    if (!record->online)
        Q_EMIT ArtRDMDeviceOnline(record, usb);
    record->online = true;
    record->countdown = ArtRdmDevice::kUsbCountdown;
}

void ArtNet::usbRespondersOffline(I_ArtNetDevice* usb, QVector<QByteArray> uids)
{
    if (!devicesByPointer.contains(usb))
        return;
    for (const QByteArray& uid : qAsConst(uids)) {
        if (ArtRdmDevice* record = responderBehind(usb, uid)) {
            Q_EMIT ArtRDMDeviceOffline(record, usb);
            record->online = false;
        }
    }
}

void ArtNet::usbReply(I_ArtNetDevice* usb, QByteArray uid, ushort PID, QByteArray data, bool ack, uchar transID,
                      bool isGet)
{
    ArtRdmDevice* record = responderBehind(usb, uid);
    if (!record || !devicesByPointer.contains(usb))
        return;
    record->responseData = data;
    Q_EMIT RDM_REQUEST_REPLY(record, PID, data, ack, transID, isGet);
}

void ArtNet::usbAckTimer(I_ArtNetDevice* usb, QByteArray uid, ushort PID, uchar transID)
{
    ArtRdmDevice* record = responderBehind(usb, uid);
    if (record && devicesByPointer.contains(usb))
        Q_EMIT RDM_GET_ACK_TIMER_REPLY(record, PID, transID);
}

void ArtNet::usbSent(int sendID) { Q_EMIT SentPacket(sendID); }

} // namespace KeltoManager::ArtNet
