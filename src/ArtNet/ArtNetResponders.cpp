/*
 * Keeps one record per RDM responder and carries requests out and answers back. ArtTodData and USB
 * reports create records or move them between parents; a request then finds its record by UID and
 * leaves through the parent, by the shared send queue or the USB interface's own. ArtRdm replies
 * count only when they come from the record's parent, and they refresh the countdown that one 100
 * ms tick runs down. The other tick turns announced answers into queued-message fetches. The list
 * owns the records; the hash, the gathering set and the devices share its pointers, so records are
 * deleted only in the destructor.
 */
#include "ArtNet/ArtNetResponders.h"

#include "ArtNet/Device/ArtRdmDevice.h"
#include "ArtNet/Device/I_ArtNetDevice.h"
#include "ArtNet/Device/USBArtNetDevice.h"
#include "ArtNet/Packets/ArtNetPackets.h"
#include "ArtNet/Rdm/ZenthraRdmPorts.h"
#include "ArtNet/SendPacer.h"
#include "Logging/Logging.h"
#include "RDM/RdmConstants.h"
#include "Wire/ByteReader.h"
#include "Zenthra/Device/ZenthraDeviceType.h"
#include "Zenthra/I_Zenthra.h"

#include <QtEndian>

#include <limits>

namespace KeltoManager::ArtNet {
namespace {

const char* const kChannel = "ARTNET";

// The one byte of parameter data, a status type, that a queued-message GET carries; first fetches
// and their ACK_OVERFLOW continuations use the same value.
QByteArray queuedMessageStatus() { return QByteArray(1, char(RDM::StatusType::Error)); }

// The parent deletes the timer. A coarse timer may be off by about 5 percent, so a caller that
// counts ticks asks for a precise one.
QTimer* namedTimer(QObject* parent, const char* name, Qt::TimerType type = Qt::CoarseTimer)
{
    auto* timer = new QTimer(parent);
    timer->setObjectName(QLatin1String(name));
    timer->setTimerType(type);
    return timer;
}

} // namespace

ArtNetResponders::ArtNetResponders(const I_ArtNet& controller, SendQueue& queue, SendPacer& sendPacer,
                                   Zenthra::I_Zenthra* zenthra, std::function<qint64()> clock, QObject* parent)
    : QObject(parent), controller(controller), queue(queue), sendPacer(sendPacer), zenthra(zenthra),
      now(std::move(clock)), ackTimer(namedTimer(this, "ackTimer")),
      // Its count of ticks decides when a responder is offline.
      responderTimer(namedTimer(this, "responderTimer", Qt::PreciseTimer)), logLimiter([this] { return now(); })
{
    connect(ackTimer, &QTimer::timeout, this, &ArtNetResponders::ackTimerTick);
    connect(responderTimer, &QTimer::timeout, this, &ArtNetResponders::rdmDeviceTimeoutTick);
    // Quiet while there is nothing to count down: started by the first entry.
    ackTimer->setInterval(kAckTimerTickMs);
    responderTimer->setInterval(kResponderTickMs);
}

ArtNetResponders::~ArtNetResponders() { qDeleteAll(responderList); }

// Compares pointers only and never reads through `device`. Afterwards requests to these responders
// return 0 and their replies are ignored, until a new sighting gives the record a parent again.
void ArtNetResponders::forgetParent(const I_ArtNetDevice* device)
{
    for (ArtRdmDevice* record : qAsConst(responderList)) {
        if (record->parentDevice == device)
            record->parentDevice = nullptr;
    }
}

// The port is the same for every line, so the subject alone separates one limited line from
// another.
bool ArtNetResponders::mayLog(const QString& subject) { return logLimiter.allow(subject, Packets::kPort); }

bool ArtNetResponders::fitsOneMessage(quint16 pid, const QByteArray& data)
{
    if (data.size() <= RDM::kMaxParameterData)
        return true;
    // The engine asks again after every timeout.
    if (mayLog(QStringLiteral("request too long %1").arg(pid)))
        KM_ERROR(kChannel, "RDM request for PID {0:#06x} not sent: {1} bytes of parameter data, at most {2} fit", pid,
                 data.size(), RDM::kMaxParameterData);
    return false;
}

bool ArtNetResponders::queueTakes(SendClass sendClass)
{
    if (queue.accepts(sendClass))
        return true;
    // User requests are refused without a line here; only the two classes that the program sends
    // unasked are logged, each under its own subject.
    if (sendClass == SendClass::FollowUp && mayLog(QStringLiteral("follow-up dropped")))
        KM_WARN(kChannel, "Send queue full ({0} datagrams wait): RDM follow-ups are dropped", queue.size());
    if (sendClass == SendClass::Background && mayLog(QStringLiteral("background refused")))
        KM_DEBUG(kChannel, "Send queue full ({0} datagrams wait): background RDM requests are refused", queue.size());
    return false;
}

// Returns the value before the step, so the first id is 0; after 2147483647 has been handed out
// the next one is 0 again.
int ArtNetResponders::takeSendId()
{
    const int id = nextSendId;
    // -1 stands for "no request", so the count starts over at 0 instead of going negative.
    nextSendId = nextSendId == std::numeric_limits<int>::max() ? 0 : nextSendId + 1;
    return id;
}

void ArtNetResponders::TODProcessor(const QByteArray& datagram, I_ArtNetDevice* node)
{
    if (!node)
        return;
    const std::optional<Packets::TodData> tod = Packets::parseTodData(datagram);
    if (!tod)
        return;
    // Done before the UIDs are looked at, so the count is stored even for a block that lists none.
    updateZenthraResponderCount(node, tod->port, tod->portResponderCount());
    // A port of more than 200 responders is listed in several blocks: each adds its own.
    const quint16 portAddress = quint16((tod->net << 8) | tod->address);
    // Net 0x01 and address 0x23 give port address 0x0123, which later requests to these responders
    // are sent to.
    for (const QByteArray& uid : tod->uids)
        sightOnNode(uid, node, portAddress);
}

void ArtNetResponders::updateZenthraResponderCount(const I_ArtNetDevice* node, quint8 port, int count)
{
    if (!zenthra)
        return;
    Zenthra::I_ZenthraDevice* zenthraNode = zenthra->findDeviceByAddress(node->address());
    if (!zenthraNode || zenthraNode->deviceType() != Zenthra::ZenthraNova)
        return;
    // Ports count from 1, so 0 is refused as well as anything above the maximum; nothing is stored
    // and no signal goes out.
    if (port < 1 || port > ZenthraRdmPorts::kMaxPorts) {
        if (mayLog(QStringLiteral("port out of range")))
            KM_DEBUG(kChannel, "TOO MANY PORTS FOR ARTNET DEVICE");
        return;
    }
    ZenthraRdmPorts::storeResponderCount(zenthraNode->config(), port, count);
    Q_EMIT zenthra->deviceConfigChanged(zenthraNode);
}

void ArtNetResponders::sightOnNode(const QByteArray& uid, I_ArtNetDevice* node, quint16 portAddress)
{
    // The hash gives null for an unknown UID, which is what tells a first sighting from a repeated
    // one.
    ArtRdmDevice* record = respondersByUid.value(uid);
    if (!record) {
        record = createResponder(uid, node);
        if (!record)
            return;
        // Set before the signal, since a receiver may send a request at once and the request is
        // built with this address.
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
    // Sent for every listing, not just on a change of state, unlike the USB road, which reports
    // only a move or a return.
    Q_EMIT ArtRDMDeviceOnline(record, node);
    record->online = true;
    record->countdown = ArtRdmDevice::kArtNetCountdown;
}

// `parent` must not be null. The list and the hash are filled together and never shrink, so their
// sizes agree and the hash's size can stand for the limit. The record keeps the Art-Net countdown
// of 40 unless the caller sets another.
ArtRdmDevice* ArtNetResponders::createResponder(const QByteArray& uid, I_ArtNetDevice* parent)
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

// The old parent must let go of the record first, otherwise two devices would list it and each
// tick would count it down twice.
void ArtNetResponders::adoptResponder(ArtRdmDevice* record, I_ArtNetDevice* parent)
{
    if (record->parentDevice)
        record->parentDevice->removeRdmDevice(record);
    record->parentDevice = parent;
    parent->addRdmDevice(record);
}

// Guards against answers from the wrong place: a responder that has moved to another node is not
// found through its former one. It compares `parent` without reading through it, so a pointer to a
// device that is gone does no harm here.
ArtRdmDevice* ArtNetResponders::responderBehind(const I_ArtNetDevice* parent, const QByteArray& uid) const
{
    ArtRdmDevice* record = respondersByUid.value(uid);
    return record && parent && record->parentDevice == parent ? record : nullptr;
}

void ArtNetResponders::rdmDeviceTimeoutTick()
{
    // Erasing while iterating needs the iterator that erase returns. A record leaves the set once
    // it holds no parts, whether they went stale just now or were completed or released earlier.
    for (auto record = gathering.begin(); record != gathering.end();) {
        (*record)->overflowData.releaseStale(now());
        record = (*record)->overflowData.isEmpty() ? gathering.erase(record) : std::next(record);
    }

    // Copies: a receiver may add devices or responders while the signals go out.
    const QList<I_ArtNetDevice*> listed = controller.devices();
    for (I_ArtNetDevice* device : listed) {
        const QVector<ArtRdmDevice*> responders = device->rdmDevices();
        for (ArtRdmDevice* record : responders) {
            // A countdown of 40 reaches 0 on the 40th tick without a sighting, and the 41st, about
            // 4.1 s after the last one, reports the responder offline.
            if (record->countdown > 0) {
                --record->countdown;
                continue;
            }
            // The signal goes out before the flag changes, so on the first report a receiver still
            // reads `online` as true and on the repeated ones as false.
            Q_EMIT ArtRDMDeviceOffline(record, device);
            record->online = false;
        }
    }
}

uchar ArtNetResponders::rdmGet(const QByteArray& uid, ushort pid, const QByteArray& data, int* sendID, uchar tn,
                               RdmRequestClass requestClass)
{
    return routeRequest(uid, RDM::CommandClass::Get, pid, data, sendID, tn, requestClass);
}

uchar ArtNetResponders::rdmSet(const QByteArray& uid, ushort pid, const QByteArray& data, int* sendID, uchar tn,
                               RdmRequestClass requestClass)
{
    return routeRequest(uid, RDM::CommandClass::Set, pid, data, sendID, tn, requestClass);
}

// Returns 0 for an unknown UID or a responder without a parent, otherwise tn, even when the
// request is refused. `sendID` is written only when an id was taken, so a caller that presets -1
// can tell a refusal. The checks come before any write to the record, so a refused request leaves
// the previous one's data in place.
uchar ArtNetResponders::routeRequest(const QByteArray& uid, quint8 commandClass, ushort pid, const QByteArray& data,
                                     int* sendID, uchar tn, RdmRequestClass requestClass)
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
    const bool isGet = commandClass == RDM::CommandClass::Get;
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
    // Only GET data is kept, because ACK_OVERFLOW is continued with a GET even when the answer
    // belonged to a SET.
    if (isGet)
        record->requestData.insert(pid, data);
    // Transaction numbers are reused after 256 values. A mark left from an earlier fetch would
    // make an overflow of this request continue as a queued message.
    record->queuedMessageFetches.reset(tn);
    record->requestTn
        = queueArtRdm(parent->address(), record->portAddress, uid, commandClass, pid, data, tn, sendID, sendClass);
    return record->requestTn;
}

uchar ArtNetResponders::queueArtRdm(const QHostAddress& address, quint16 portAddress, const QByteArray& uid,
                                    quint8 commandClass, quint16 pid, const QByteArray& data, uchar tn, int* sendID,
                                    SendClass sendClass)
{
    // Both checks are repeated here because the method is public and also serves the
    // queued-message fetches, which do not pass through routeRequest.
    const std::optional<QByteArray> datagram
        = fitsOneMessage(pid, data) ? Packets::buildRdm(portAddress, uid, commandClass, pid, data, tn) : std::nullopt;
    if (!datagram || !queueTakes(sendClass))
        return tn;
    // The id is taken only after every check has passed, so a refused datagram uses none up and
    // leaves `sendID` untouched.
    const int id = takeSendId();
    if (sendID)
        *sendID = id;
    queue.push(sendClass, QueuedDatagram{ address, *datagram, id });
    // Wakes the pacer after the push, so that it finds the datagram waiting.
    sendPacer.wake();
    return tn;
}

void ArtNetResponders::processArtRdm(const QByteArray& datagram, I_ArtNetDevice* node)
{
    // A node with no responders cannot have sent a matching reply, so the datagram is not even
    // parsed.
    if (!node || node->rdmDevices().isEmpty())
        return;
    const std::optional<RDM::RdmReply> reply = Packets::parseRdm(datagram);
    if (!reply)
        return;
    ArtRdmDevice* record = responderBehind(node, reply->sourceUid);
    if (!record)
        return;
    // Any parsed reply proves the responder is there, a NACK or ACK_TIMER as much as an ACK.
    record->countdown = ArtRdmDevice::kArtNetCountdown;
    record->online = true;

    // Swapped back for use in this class: 0x6000 in the reply becomes 0x0060 here. The signals
    // carry the swapped form, so receivers on this road must expect that one.
    const quint16 pid = qbswap(reply->swappedPid);
    const quint8 tn = reply->transactionNumber;
    namespace Response = RDM::ResponseType;
    switch (reply->responseType) {
    case Response::Ack:
        Q_EMIT RDM_REQUEST_REPLY(record, reply->swappedPid, record->overflowData.complete(pid, tn, reply->parameterData),
                                 true, tn, reply->isGet());
        break;
    case Response::AckTimer:
        RDMProcessTIMER(record, node, *reply);
        return;
    case Response::NackReason:
        // A NACK ends the sequence, so parts gathered for this parameter are dropped and not
        // joined to a later answer.
        record->overflowData.release(pid);
        Q_EMIT RDM_REQUEST_REPLY(record, reply->swappedPid, reply->parameterData, false, tn, reply->isGet());
        break;
    case Response::AckOverflow:
        // Registered before the append, so that the tick releases the parts if the rest never
        // comes.
        gathering.insert(record);
        if (!record->overflowData.append(pid, tn, reply->parameterData, now())) {
            if (mayLog(QStringLiteral("overflow cap")))
                KM_WARN(kChannel, "Answer for PID {0:#06x} runs past {1} bytes; dropped", pid,
                        RDM::OverflowGather::kMaxBytes);
            return;
        }
        // The rest of the same answer. A responder asked for the parameter itself would start
        // it over, so an answer that a queued-message fetch brought is fetched on the same way.
        if (record->queuedMessageFetches.test(tn))
            queueFollowUp(node->address(), record, RDM::Pid::QueuedMessage, queuedMessageStatus(), tn);
        else
            queueFollowUp(node->address(), record, pid, record->requestData.value(pid), tn);
        // Returns instead of breaking: the answer is unfinished, so the fetch mark for tn must
        // survive until the final ACK or NACK.
        return;
    default:
        return;
    }
    record->queuedMessageFetches.reset(tn);
    if (pid == RDM::Pid::QueuedMessage && reply->messageCount != 0)
        queueQueuedMessageGet(node->address(), record->portAddress, record, 0);
}

// Tells the engine to wait longer and lists the answer for a fetch. The address and port address
// are copied into the entry, so the fetch goes where the announcement came from.
void ArtNetResponders::RDMProcessTIMER(ArtRdmDevice* record, I_ArtNetDevice* node, const RDM::RdmReply& reply)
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
            RDM::AckTimerEntry{ node->address(), record->portAddress, record->uid(), estimate,
                                reply.transactionNumber })) {
        if (mayLog(QStringLiteral("announced answers full")))
            KM_WARN(kChannel, "{0} announced RDM answers wait: further ones are not fetched",
                    RDM::AckTimerList::kMaxEntries);
        return;
    }
    // Starting a running timer would begin its interval again, and frequent announcements could
    // then hold up the countdown of earlier ones.
    if (!ackTimer->isActive())
        ackTimer->start();
}

void ArtNetResponders::ackTimerTick()
{
    const std::optional<RDM::AckTimerEntry> due = announcedAnswers.tick();
    // Checked after the tick, so taking the last entry stops the timer at once; that entry is
    // still fetched below.
    if (announcedAnswers.entries().isEmpty())
        ackTimer->stop();
    if (!due)
        return;
    // Entries name the responder by UID, so the record is looked up again.
    if (ArtRdmDevice* record = respondersByUid.value(due->uid))
        queueQueuedMessageGet(due->address, due->portAddress, record, due->tn);
}

void ArtNetResponders::queueQueuedMessageGet(const QHostAddress& address, quint16 portAddress, ArtRdmDevice* record,
                                             uchar tn)
{
    int sendID = -1;
    queueArtRdm(address, portAddress, record->uid(), RDM::CommandClass::Get, RDM::Pid::QueuedMessage,
                queuedMessageStatus(), tn, &sendID, SendClass::FollowUp);
    // The id is still -1 when the datagram was refused. Marking tn then would misroute a later
    // overflow with that number.
    if (sendID >= 0)
        record->queuedMessageFetches.set(tn);
}

void ArtNetResponders::queueFollowUp(const QHostAddress& address, const ArtRdmDevice* record, quint16 pid,
                                     const QByteArray& data, uchar tn)
{
    // No send id: nothing new waits for it.
    const std::optional<QByteArray> datagram
        = Packets::buildRdm(record->portAddress, record->uid(), RDM::CommandClass::Get, pid, data, tn);
    // The length needs no check here: the data is either the single status byte or GET data that
    // passed fitsOneMessage when it was routed.
    if (datagram && queueTakes(SendClass::FollowUp)) {
        queue.push(SendClass::FollowUp, QueuedDatagram{ address, *datagram });
        sendPacer.wake();
    }
}

// --- The USB road's reports ---

void ArtNetResponders::usbResponderFound(I_ArtNetDevice* usb, const QByteArray& uid)
{
    // The report may arrive after the device has gone, so the list is asked before `kind()` reads
    // through the pointer.
    if (!isListed(usb) || usb->kind() != I_ArtNetDevice::UsbInterface)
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
    // Both old values are read before the record changes, since the signal depends on them. A
    // responder that is seen again in place and online gets only a fresh countdown of 120 ticks,
    // about 12 s.
    const bool moved = record->parentDevice != usb;
    const bool wasOnline = record->online;
    if (moved)
        adoptResponder(record, usb);
    record->online = true;
    record->countdown = ArtRdmDevice::kUsbCountdown;
    if (moved || !wasOnline)
        Q_EMIT ArtRDMDeviceOnline(record, usb);
}

void ArtNetResponders::usbResponderAnswered(I_ArtNetDevice* usb, const QByteArray& uid)
{
    ArtRdmDevice* record = responderBehind(usb, uid);
    if (!record || !isListed(usb))
        return;
    // Signalled only on the change from offline to online; a steady stream of answers just renews
    // the countdown.
    if (!record->online)
        Q_EMIT ArtRDMDeviceOnline(record, usb);
    record->online = true;
    record->countdown = ArtRdmDevice::kUsbCountdown;
}

void ArtNetResponders::usbRespondersOffline(I_ArtNetDevice* usb, const QVector<QByteArray>& uids)
{
    if (!isListed(usb))
        return;
    for (const QByteArray& uid : qAsConst(uids)) {
        // Responders that have moved behind another device since the report was made are skipped,
        // so they stay online.
        if (ArtRdmDevice* record = responderBehind(usb, uid)) {
            Q_EMIT ArtRDMDeviceOffline(record, usb);
            record->online = false;
        }
    }
}

void ArtNetResponders::usbReply(I_ArtNetDevice* usb, const QByteArray& uid, ushort PID, const QByteArray& data, bool ack,
                                uchar transID, bool isGet)
{
    ArtRdmDevice* record = responderBehind(usb, uid);
    if (!record || !isListed(usb))
        return;
    // Stored before the signal, so a receiver that reads the record finds this answer.
    record->responseData = data;
    Q_EMIT RDM_REQUEST_REPLY(record, PID, data, ack, transID, isGet);
}

void ArtNetResponders::usbAckTimer(I_ArtNetDevice* usb, const QByteArray& uid, ushort PID, uchar transID)
{
    ArtRdmDevice* record = responderBehind(usb, uid);
    if (record && isListed(usb))
        Q_EMIT RDM_GET_ACK_TIMER_REPLY(record, PID, transID);
}

} // namespace KeltoManager::ArtNet
