/*
 * Takes each RDM request from a responder's queue to the Art-Net controller and on to its timeout,
 * retry or removal. QueueMessage and QueueCustomMessage add a request, and route numbers it and
 * hands it over, while a background request that finds the controller full waits in heldLine.
 * StartPacketTimeout marks it sent, which starts the answer countdown in ProcessTimeout; an
 * expired request goes to retry, or back to the caller if it is custom. backgroundWaiting has to
 * match the number of queued requests for which waitsInController holds, so routing, sending and
 * removal all adjust it.
 */
#include "RDM/RDMRequestScheduler.h"

#include "ArtNet/Device/ArtRdmDevice.h"
#include "Logging/Logging.h"

namespace KeltoManager::RDM {
namespace {

const char* const kChannel = "RDM";

QString uidText(const ArtNet::ArtRdmDevice* device) { return QString::fromLatin1(device->uid().toHex(':')); }

// A background request the controller holds in its queue.
bool waitsInController(const RDMQueuedMessage& message)
{
    return message.requestClass == ArtNet::RdmRequestClass::Background && !message.held && !message.sent
           && message.sendID >= 0;
}

} // namespace

RDMRequestScheduler::RDMRequestScheduler(ArtNet::I_ArtNet& artnet) : artnet(artnet) {}

DeviceQueue* RDMRequestScheduler::FindDeviceQueue(const ArtNet::ArtRdmDevice* device) const
{
    return queueByDevice.value(device, nullptr);
}

const QVector<RDMQueuedMessage>* RDMRequestScheduler::messagesOf(const ArtNet::ArtRdmDevice* device) const
{
    const DeviceQueue* queue = FindDeviceQueue(device);
    return queue ? &queue->messages : nullptr;
}

// The data is compared too, so GETs of one PID with different data are different requests. The
// request class is not compared; QueueMessage decides what a match of another class means.
int RDMRequestScheduler::IndexOfQueued(const DeviceQueue& queue, bool custom, bool isGet, quint16 pid,
                                       const QByteArray& data) const
{
    for (int i = 0; i < queue.messages.size(); ++i) {
        const RDMQueuedMessage& message = queue.messages[i];
        if (message.custom == custom && message.isGet == isGet && message.pid == pid && message.data == data)
            return i;
    }
    return -1;
}

void RDMRequestScheduler::route(DeviceQueue& queue, RDMQueuedMessage& message)
{
    message.held = false;
    // Wraps from 255 to 0, so the number tells requests apart only together with the responder and
    // PID.
    message.tn = ++transactionCounter;
    message.sendID = -1;
    const QByteArray& uid = queue.device->uid();
    if (message.isGet)
        artnet.rdmGet(uid, message.pid, message.data, &message.sendID, message.tn, message.requestClass);
    else
        artnet.rdmSet(uid, message.pid, message.data, &message.sendID, message.tn, message.requestClass);
    // Without a send id a request is neither listed nor counted. If queued, it stays unsent until
    // kUnsentTicks run out and is then routed again.
    if (message.sendID >= 0)
        queueBySendId.insert(message.sendID, &queue);
    if (waitsInController(message))
        ++backgroundWaiting;
}

void RDMRequestScheduler::releaseHeld()
{
    // Each pass takes one entry off the line, so the loop ends even when route gets no send id and
    // the count does not rise. An entry whose request was removed meanwhile matches no serial and
    // is passed over.
    while (backgroundWaiting < kBackgroundInController) {
        const std::optional<std::pair<DeviceQueue*, quint64>> next = heldLine.takeNext();
        if (!next)
            return;
        const auto [queue, serial] = *next;
        for (RDMQueuedMessage& message : queue->messages) {
            if (message.serial == serial && message.held) {
                route(*queue, message);
                break;
            }
        }
    }
}

RDMQueuedMessage RDMRequestScheduler::newMessage(quint16 pid, const QByteArray& data, bool isGet)
{
    RDMQueuedMessage message;
    message.pid = pid;
    message.data = data;
    message.countdown = kAnswerTicks;
    message.isGet = isGet;
    message.serial = ++nextSerial;
    return message;
}

void RDMRequestScheduler::QueueMessage(DeviceQueue& queue, quint16 pid, const QByteArray& data, bool isGet,
                                       RequestClass requestClass, RequestAttempts attempts)
{
    if (requestClass == RequestClass::Background && queue.offline)
        return;
    // The walk runs backwards because a removal shifts the later indices. Afterwards no engine SET
    // of this PID is left, so the duplicate check below can only match a GET.
    if (!isGet) {
        // The newest value must land last: older writes of the parameter give way.
        for (int i = queue.messages.size() - 1; i >= 0; --i) {
            const RDMQueuedMessage& older = queue.messages[i];
            if (!older.custom && !older.isGet && older.pid == pid)
                removeMessage(queue, i, true);
        }
    }
    const int queued = IndexOfQueued(queue, false, isGet, pid, data);
    if (queued >= 0) {
        const RDMQueuedMessage& same = queue.messages[queued];
        // Someone waits for it now: the same request waiting behind the polling moves up.
        const bool overtakes
            = requestClass == RequestClass::User && same.requestClass == RequestClass::Background && !same.sent;
        if (!overtakes)
            return;
        // The reference to the old request is dead after this call. If that request was held, its
        // entry stays in heldLine until releaseHeld skips it.
        removeMessage(queue, queued, true);
    }
    RDMQueuedMessage message = newMessage(pid, data, isGet);
    message.requestClass = requestClass;
    message.attempts = attempts;
    // Retries 0, 1 and 2 give 20, 40 and 80 ticks, or 2, 4 and 8 seconds. The result must fit a
    // quint8: a fourth retry would need 320 and be cut to 64.
    message.countdown = quint8(kAnswerTicks << attempts.retries);
    // A line that is not empty holds a new request back even when the controller has room, so it
    // cannot overtake those already waiting.
    if (requestClass == RequestClass::Background
        && (backgroundWaiting >= kBackgroundInController || !heldLine.empty())) {
        message.held = true;
        heldLine.push(queue.device->parentDevice, { &queue, message.serial });
    } else {
        route(queue, message);
    }
    queue.messages.append(message);
}

int RDMRequestScheduler::QueueCustomMessage(ArtNet::ArtRdmDevice* device, quint16 pid, const QByteArray& data,
                                            bool isGet)
{
    DeviceQueue* queue = FindDeviceQueue(device);
    if (!queue || IndexOfQueued(*queue, true, isGet, pid, data) >= 0)
        return -1;
    RDMQueuedMessage message = newMessage(pid, data, isGet);
    // The class keeps its default, User, so a custom request is routed at once and never held.
    message.custom = true;
    route(*queue, message);
    // A request no node or interface took would only wait for its timeout.
    if (message.sendID < 0) {
        KM_WARN(kChannel, "Custom request for PID {0:#06x} to {1} not sent: no route", pid, uidText(device));
        return -1;
    }
    queue->messages.append(message);
    return message.sendID;
}

// Invalidates references into the queue's messages and shifts the later indices down. It does not
// call releaseHeld, so freed room is used at the next call of that, at the latest on the next
// tick.
void RDMRequestScheduler::removeMessage(DeviceQueue& queue, int index, bool cancelUnsent)
{
    const RDMQueuedMessage& message = queue.messages[index];
    if (waitsInController(message))
        --backgroundWaiting;
    if (!message.sent && message.sendID >= 0) {
        queueBySendId.remove(message.sendID);
        if (cancelUnsent)
            artnet.cancelSend(message.sendID);
    }
    queue.messages.remove(index);
}

void RDMRequestScheduler::StartPacketTimeout(int sendID)
{
    // Only requests holding a send id are listed, so the -1 of datagrams no request waits
    // for marks nothing.
    DeviceQueue* queue = queueBySendId.take(sendID);
    if (!queue)
        return;
    for (RDMQueuedMessage& message : queue->messages) {
        if (!message.sent && message.sendID == sendID) {
            // Must come before sent is set: waitsInController is false for a sent request, and the
            // count would stay one too high.
            if (waitsInController(message))
                --backgroundWaiting;
            message.sent = true;
            break;
        }
    }
    releaseHeld();
}

QVector<RDMQueuedMessage> RDMRequestScheduler::ProcessTimeout()
{
    QVector<RDMQueuedMessage> customTimeouts;
    for (DeviceQueue& queue : queues) {
        if (queue.messages.isEmpty())
            continue;
        // Collected first, because QueueMessage appends to the vector being walked and a new
        // attempt would lose a tick in this same pass.
        QVector<RDMQueuedMessage> retries;
        for (int i = 0; i < queue.messages.size();) {
            RDMQueuedMessage& message = queue.messages[i];
            if (message.held) {
                ++i;
                continue;
            }
            // Only one counter runs at a time: a first attempt expires on the 20th tick after it
            // left, an unsent request on its 300th, after 30 seconds.
            const bool expired = message.sent ? --message.countdown == 0 : ++message.unsentTicks >= kUnsentTicks;
            if (!expired) {
                ++i;
                continue;
            }
            // A copy, since removeMessage destroys the element. The index stays put because the
            // next message moves into its place.
            const RDMQueuedMessage old = message;
            // An unsent one leaves the controller's queue first, so it cannot go twice.
            removeMessage(queue, i, true);
            if (old.custom)
                customTimeouts.append(old);
            else
                retries.append(old);
        }
        for (const RDMQueuedMessage& old : qAsConst(retries))
            retry(queue, old);
    }
    releaseHeld();
    return customTimeouts;
}

void RDMRequestScheduler::retry(DeviceQueue& queue, const RDMQueuedMessage& old)
{
    RequestAttempts attempts = old.attempts;
    // One that never left is still the same request.
    if (old.sent) {
        // With two retries a request leaves three times and waits 2 + 4 + 8 = 14 seconds in all,
        // unless an ACK_TIMER stretches a wait.
        if (attempts.retries >= kMaxRetries) {
            if (mayLog(QStringLiteral("retries used up")))
                KM_WARN(kChannel, "{0} of PID {1:#06x} to {2} dropped: no answer after {3} tries",
                        old.isGet ? "GET" : "SET", old.pid, uidText(queue.device), kMaxRetries + 1);
            return;
        }
        ++attempts.retries;
    }
    if (mayLog(QStringLiteral("requeue")))
        KM_DEBUG(kChannel, "Requeueing RDM packet");
    // The new attempt gets its own serial and joins the end of the queue. A background one may be
    // held again, and is discarded if the responder is offline.
    QueueMessage(queue, old.pid, old.data, old.isGet, old.requestClass, attempts);
}

bool RDMRequestScheduler::mayLog(const QString& subject) { return logLimiter.allow(subject, 0); }

void RDMRequestScheduler::ProcessGetAckTimer(const ArtNet::ArtRdmDevice* device, quint16 pid, quint8 transID)
{
    if (mayLog(QStringLiteral("ack timer")))
        KM_DEBUG(kChannel, "Processing rdm timer ack");
    DeviceQueue* queue = FindDeviceQueue(device);
    if (!queue)
        return;
    for (RDMQueuedMessage& message : queue->messages) {
        // A held request still has the default number 0, which the counter also reaches when it
        // wraps, so it is left out. The 255 ticks, 25.5 seconds, replace whatever was left, and
        // another ACK_TIMER starts them over.
        if (!message.held && message.pid == pid && message.tn == transID)
            message.countdown = kAckTimerTicks;
    }
}

DeviceQueue& RDMRequestScheduler::addQueue(ArtNet::ArtRdmDevice* device)
{
    // queueByDevice, queueBySendId and heldLine keep pointers to these entries, which appending to
    // a deque leaves valid.
    queues.push_back(DeviceQueue{ device, {} });
    DeviceQueue& queue = queues.back();
    queueByDevice.insert(device, &queue);
    return queue;
}

bool RDMRequestScheduler::markOffline(DeviceQueue& queue)
{
    // Keeps offlineQueues at one count per queue, however often the responder is reported.
    if (queue.offline)
        return false;
    queue.offline = true;
    ++offlineQueues;
    // Background requests go even if already sent; user requests stay, with their timeouts and
    // retries.
    for (int i = queue.messages.size() - 1; i >= 0; --i) {
        if (queue.messages[i].requestClass == RequestClass::Background)
            removeMessage(queue, i, true);
    }
    releaseHeld();
    return true;
}

bool RDMRequestScheduler::markOnline(DeviceQueue& queue)
{
    if (!queue.offline)
        return false;
    // Nothing that markOffline dropped comes back by itself; the caller has to ask again.
    queue.offline = false;
    --offlineQueues;
    return true;
}

} // namespace KeltoManager::RDM
