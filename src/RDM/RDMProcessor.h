#pragma once

#include "ArtNet/I_ArtNet.h"
#include "ArtNet/RoundRobinQueue.h"
#include "Logging/WarningLimiter.h"
#include "RDM/RDMDeviceConfigModel.h"
#include "RDM/RDMDeviceModels.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>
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

// The program's RDM controller logic, on the GUI thread: one request queue per responder,
// sent through the Art-Net controller (which reaches USB interfaces too), replies matched by
// parameter id and transaction number, timeouts and requeueing. Answers are stored in the
// responder's record and decoded with the parameter dictionary; responders of one model
// share the model-wide answers, so those are fetched once per model. It also polls every
// responder, identifies responders and writes their settings.
//
// One node or interface that stops answering must not hold up the others: a request that
// goes unanswered is asked again in its own class at most kMaxRetries times, each time
// waiting twice as long, then dropped; a responder reported offline is asked nothing in the
// background until it is listed again; and background requests leave for the nodes and
// interfaces in turn.
class RDMProcessor : public QObject {
    Q_OBJECT
public:
    static constexpr int kTimeoutTickMs = 100;
    static constexpr int kPollIntervalMs = 8000;
    static constexpr int kIdentifyIntervalMs = 2000;
    // 100 ms ticks a sent request waits for its answer, doubled at each retry; after an
    // ACK_TIMER.
    static constexpr quint8 kAnswerTicks = 20;
    static constexpr quint8 kAckTimerTicks = 255;
    // 100 ms ticks an unsent request waits to leave before it is taken back.
    static constexpr quint16 kUnsentTicks = 300;
    // Where NACKs carry no reason code, a GET is given up after this many.
    static constexpr quint8 kMaxReasonlessNacks = 3;
    // A request that left and went unanswered is asked again this many times at most; a
    // custom one is not asked again, its timeout is its end.
    static constexpr quint8 kMaxRetries = 2;
    // Background requests handed to the controller and not yet sent, at most: about 4 s of
    // its queue, so they leave long before they would expire. The others wait here, each
    // node's or interface's in the order they were made, the nodes and interfaces in turn.
    static constexpr int kBackgroundInController = 256;

    using RDMDeviceModel = RDM::RDMDeviceModel;

    // On the process-wide Art-Net controller. Build the parameter dictionary first.
    explicit RDMProcessor(ArtNet::I_ArtNet& artnet, QObject* parent = nullptr);

    // The responder's model; null until its DEVICE_INFO is answered.
    const RDMDeviceModel* FindDeviceModel(const ArtNet::ArtRdmDevice* device) const;
    const QVector<RDMQueuedMessage>* messagesOf(const ArtNet::ArtRdmDevice* device) const;
    // The configuration panels: a SetRDMConfigInt of one of their parameters is read back
    // with a GET of it, so a refused write does not look applied.
    void SetConfigPanels(const QVector<UI::RDMDeviceConfigModel>& panels);

Q_SIGNALS:
    void NewDevice(KeltoManager::ArtNet::ArtRdmDevice* dev);
    void UpdateDevice(KeltoManager::ArtNet::ArtRdmDevice* dev, KeltoManager::RDM::RDMDeviceModel deviceModel, int pid);
    void UpdateDeviceConfig(KeltoManager::ArtNet::ArtRdmDevice* dev, KeltoManager::RDM::RDMDeviceModel deviceModel,
                            int pid);
    void RDMDeviceOfflined(KeltoManager::ArtNet::ArtRdmDevice* dev);
    void RDMDeviceOnlined(KeltoManager::ArtNet::ArtRdmDevice* dev);
    void CustomMessageGetResponse(int sendID, ushort pid, bool ack, QByteArray data);
    void CustomMessageSetResponse(int sendID, ushort pid, bool ack, QByteArray data);
    void CustomMessageTimeout(int sendID, ushort pid);

public Q_SLOTS:
    // Asks for the panels' parameters the responder's model supports; the others are
    // answered at once with UpdateDeviceConfig.
    void QueueDeviceConfigs(KeltoManager::ArtNet::ArtRdmDevice* device,
                            QVector<KeltoManager::UI::RDMDeviceConfigModel> configModels);
    // SET with the value's low bytes, as many as the SET's smallest data length (1 to 4),
    // most significant first; then a GET of a panel parameter the model supports, and GET
    // DEVICE_INFO.
    void SetRDMConfigInt(KeltoManager::ArtNet::ArtRdmDevice* device, ushort PID, int value);
    // SET with the text as UTF-8, cut on a character boundary to the SET's first field, no
    // terminating zero; then GET DEVICE_INFO.
    void SetRDMConfigString(KeltoManager::ArtNet::ArtRdmDevice* device, ushort PID, QString text);
    void RDMIdentifyDevice(KeltoManager::ArtNet::ArtRdmDevice* device, bool toggle);
    // Raw requests of the custom PID dialogs. The send id names the answer to come; -1 when
    // the request was refused: already queued, not routed, or no queue for the responder.
    int SendCustomGet(KeltoManager::ArtNet::ArtRdmDevice* device, ushort pid, QByteArray data);
    int SendCustomSet(KeltoManager::ArtNet::ArtRdmDevice* device, ushort pid, QByteArray data);

    void ProcessTimeout();
    // PID arrives with its two bytes swapped, as the controller sends it.
    void ProcessReply(KeltoManager::ArtNet::ArtRdmDevice* rdmDevice, ushort PID, QByteArray data, bool ack,
                      uchar transID, bool isGet);
    void ProcessGetAckTimer(KeltoManager::ArtNet::ArtRdmDevice* rdmDevice, ushort PID, uchar transID);
    void AddRDMDevice(KeltoManager::ArtNet::ArtRdmDevice* dev, KeltoManager::ArtNet::I_ArtNetDevice* artDev);
    void StartPacketTimeout(int sendID);
    // A responder listed again after it was offline is fetched afresh, as far as its model
    // lacks anything, and polled again.
    void RDMDeviceOnline(KeltoManager::ArtNet::ArtRdmDevice* dev, KeltoManager::ArtNet::I_ArtNetDevice* artDev);
    // Its background requests are dropped, and none are made until it is listed again.
    void RDMDeviceOffline(KeltoManager::ArtNet::ArtRdmDevice* dev, KeltoManager::ArtNet::I_ArtNetDevice* artDev);
    void PollDevices();
    void QueueDeviceIdentifying();

private:
    using RequestClass = ArtNet::RdmRequestClass;

    DeviceQueue* FindDeviceQueue(const ArtNet::ArtRdmDevice* device) const;
    RDMQueuedMessage newMessage(quint16 pid, const QByteArray& data, bool isGet);
    // The index of the same request in the queue, or -1.
    int IndexOfQueued(const DeviceQueue& queue, bool custom, bool isGet, quint16 pid, const QByteArray& data) const;
    // Queues and routes a request unless the same one is queued; a user request replaces the
    // same background request that has not left. Nothing is asked of an offline responder
    // in the background.
    void QueueMessage(DeviceQueue& queue, quint16 pid, const QByteArray& data, bool isGet, RequestClass requestClass,
                      RequestAttempts attempts = {});
    // A request that timed out: asked again, or dropped once its retries are used up.
    void retry(DeviceQueue& queue, const RDMQueuedMessage& old);
    int QueueCustomMessage(ArtNet::ArtRdmDevice* device, quint16 pid, const QByteArray& data, bool isGet);
    void route(DeviceQueue& queue, RDMQueuedMessage& message);
    // Hands held background requests to the controller while it has room for them.
    void releaseHeld();
    // Takes the message off its queue; an unsent one is first cancelled in the controller.
    void removeMessage(DeviceQueue& queue, int index, bool cancelUnsent);
    // A line that every timeout would repeat may be written now.
    bool mayLog(const QString& subject);
    void ProcessGet(DeviceQueue& queue, quint16 pid, const QByteArray& data, bool ack, quint8 transID);
    void ProcessSet(DeviceQueue& queue, quint16 pid, const QByteArray& data, bool ack, quint8 transID);
    void ProcessNack(DeviceQueue& queue, int index, const QByteArray& data);

    // Stores and decodes an ACKed GET, and updates the model from it.
    void ProcessCurrentPID(DeviceQueue& queue, quint16 pid, const QByteArray& data, RequestClass requestClass);
    // The requests an answer brings.
    void ProcessNextMessage(DeviceQueue& queue, quint16 pid, RequestClass requestClass);
    // The parameters that depend on the supported list: the model-wide ones the model lacks
    // (only when `modelWide`) and the responder's own label.
    void askListedParameters(DeviceQueue& queue, bool modelWide, RequestClass requestClass);
    // A model-wide answer: shared with every responder of the model but the one that gave it.
    void applyToModel(int model, quint16 pid, const ArtNet::ArtRdmDevice* answering, RequestClass requestClass);
    // The model's answers copied into one responder, its needless requests dropped.
    void applyModelTo(DeviceQueue& queue, int model);
    void dropAnsweredRequests(DeviceQueue& queue, const RDMDeviceModel& model);
    void emitModelUpdates(ArtNet::ArtRdmDevice* device, const RDMDeviceModel& model);
    void queueSet(ArtNet::ArtRdmDevice* device, quint16 pid, const QByteArray& data);
    // A GET behind a write, so that its answer shows the written value.
    void queueReadBack(DeviceQueue& queue, quint16 pid);

    ArtNet::I_ArtNet& artnet;
    QTimer timeoutTimer;
    QTimer pollTimer;
    QTimer identifyTimer;
    // In the order the responders were added; a deque, so pointers to entries stay valid.
    std::deque<DeviceQueue> queues;
    QHash<const ArtNet::ArtRdmDevice*, DeviceQueue*> queueByDevice;
    // The queue of every unsent request that has a send id.
    QHash<int, DeviceQueue*> queueBySendId;
    RDMDeviceModels models;
    QVector<ArtNet::ArtRdmDevice*> identifying;
    QSet<quint16> readBackPids;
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
