#pragma once

#include "ArtNet/I_ArtNet.h"
#include "ArtNet/RoundRobinQueue.h"
#include "Logging/WarningLimiter.h"

#include <QByteArray>
#include <QHash>
#include <QVector>

#include <deque>
#include <utility>

namespace KeltoManager::ArtNet {
class ArtRdmDevice;
class I_ArtNetDevice;
} // namespace KeltoManager::ArtNet

namespace KeltoManager::RDM {

// What a request hands on to the one that asks for the same again.
struct RequestAttempts {
    // Times it was asked again after it left and went unanswered.
    quint8 retries = 0;
    // NACKs without a reason code, over the request's retries.
    quint8 reasonlessNacks = 0;
};

// One request of a responder's queue.
struct RDMQueuedMessage {
    quint16 pid = 0;
    QByteArray data;
    // Its SentPacket came: it has left the program and counts down to its timeout.
    bool sent = false;
    quint8 countdown = 0;
    // -1 while the controller has given none (not routed, or refused by a full queue).
    int sendID = -1;
    quint8 tn = 0;
    bool isGet = true;
    // A raw request of a custom PID dialog.
    bool custom = false;
    ArtNet::RdmRequestClass requestClass = ArtNet::RdmRequestClass::User;
    // A background request waiting in the engine until the controller's queue has room.
    bool held = false;
    // Tells the request apart from later ones with the same fields.
    quint64 serial = 0;
    // 100 ms ticks spent waiting to leave, once handed to the controller.
    quint16 unsentTicks = 0;
    RequestAttempts attempts;
};

struct DeviceQueue {
    ArtNet::ArtRdmDevice* device = nullptr;
    // Oldest first.
    QVector<RDMQueuedMessage> messages;
    // Reported offline and not listed since: not polled, and nothing is asked of it in the
    // background.
    bool offline = false;
};

// How the RDM engine's requests leave and end: one queue per responder, each request routed
// through the Art-Net controller (which reaches USB interfaces too) with a transaction number
// of its own, counted down to its timeout once it has left, asked again at most kMaxRetries
// times, each time waiting twice as long. Background requests wait here while the controller
// holds kBackgroundInController of them, and leave for the nodes and interfaces in turn.
// What to ask of which responder, and what its answers bring, is the engine's.
class RDMRequestScheduler {
public:
    // 100 ms ticks a sent request waits for its answer, doubled at each retry; after an
    // ACK_TIMER.
    static constexpr quint8 kAnswerTicks = 20;
    static constexpr quint8 kAckTimerTicks = 255;
    // 100 ms ticks an unsent request waits to leave before it is taken back.
    static constexpr quint16 kUnsentTicks = 300;
    // A request that left and went unanswered is asked again this many times at most; a
    // custom one is not asked again, its timeout is its end.
    static constexpr quint8 kMaxRetries = 2;
    // Background requests handed to the controller and not yet sent, at most: about 4 s of
    // its queue, so they leave long before they would expire. The others wait here, each
    // node's or interface's in the order they were made, the nodes and interfaces in turn.
    static constexpr int kBackgroundInController = 256;

    using RequestClass = ArtNet::RdmRequestClass;

    explicit RDMRequestScheduler(ArtNet::I_ArtNet& artnet);
    RDMRequestScheduler(const RDMRequestScheduler&) = delete;
    RDMRequestScheduler& operator=(const RDMRequestScheduler&) = delete;

    DeviceQueue* FindDeviceQueue(const ArtNet::ArtRdmDevice* device) const;
    const QVector<RDMQueuedMessage>* messagesOf(const ArtNet::ArtRdmDevice* device) const;
    // A new, empty queue for the responder, which has none yet.
    DeviceQueue& addQueue(ArtNet::ArtRdmDevice* device);
    // In the order the responders were added.
    std::deque<DeviceQueue>& deviceQueues() { return queues; }

    // The index of the same request in the queue, or -1.
    int IndexOfQueued(const DeviceQueue& queue, bool custom, bool isGet, quint16 pid, const QByteArray& data) const;
    // Queues and routes a request unless the same one is queued; a user request replaces the
    // same background request that has not left. Nothing is asked of an offline responder
    // in the background.
    void QueueMessage(DeviceQueue& queue, quint16 pid, const QByteArray& data, bool isGet, RequestClass requestClass,
                      RequestAttempts attempts = {});
    // A raw request; its send id, or -1 when it was refused: already queued, not routed, or
    // no queue for the responder.
    int QueueCustomMessage(ArtNet::ArtRdmDevice* device, quint16 pid, const QByteArray& data, bool isGet);
    // Takes the message off its queue; an unsent one is first cancelled in the controller.
    void removeMessage(DeviceQueue& queue, int index, bool cancelUnsent);

    // The request with that send id has left.
    void StartPacketTimeout(int sendID);
    // One 100 ms tick. Returns the custom requests that timed out; the others were asked
    // again or dropped.
    QVector<RDMQueuedMessage> ProcessTimeout();
    // The responder answered ACK_TIMER: the request waits kAckTimerTicks for its answer.
    void ProcessGetAckTimer(const ArtNet::ArtRdmDevice* device, quint16 pid, quint8 transID);

    // Some responder is marked offline.
    bool anyOffline() const { return offlineQueues > 0; }
    // Marks the queue offline and drops its background requests; false when it already was.
    bool markOffline(DeviceQueue& queue);
    // False when the queue was not offline.
    bool markOnline(DeviceQueue& queue);

private:
    RDMQueuedMessage newMessage(quint16 pid, const QByteArray& data, bool isGet);
    // A request that timed out: asked again, or dropped once its retries are used up.
    void retry(DeviceQueue& queue, const RDMQueuedMessage& old);
    void route(DeviceQueue& queue, RDMQueuedMessage& message);
    // Hands held background requests to the controller while it has room for them.
    void releaseHeld();
    // A line that every timeout would repeat may be written now.
    bool mayLog(const QString& subject);

    ArtNet::I_ArtNet& artnet;
    // A deque, so pointers to entries stay valid.
    std::deque<DeviceQueue> queues;
    QHash<const ArtNet::ArtRdmDevice*, DeviceQueue*> queueByDevice;
    // The queue of every unsent request that has a send id.
    QHash<int, DeviceQueue*> queueBySendId;
    quint8 transactionCounter = 0;
    quint64 nextSerial = 0;
    // Held background requests by queue and serial, per node or interface; requests that
    // left their queue meanwhile are skipped.
    ArtNet::RoundRobinQueue<const ArtNet::I_ArtNetDevice*, std::pair<DeviceQueue*, quint64>> heldLine;
    int backgroundWaiting = 0;
    // Queues marked offline.
    int offlineQueues = 0;
    Logging::WarningLimiter logLimiter;
};

} // namespace KeltoManager::RDM
