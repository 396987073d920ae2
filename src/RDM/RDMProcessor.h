#pragma once

#include "ArtNet/I_ArtNet.h"
#include "RDM/RDMDeviceConfigModel.h"
#include "RDM/RDMDeviceModels.h"
#include "RDM/RDMRequestScheduler.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QVector>

namespace KeltoManager::ArtNet {
class ArtRdmDevice;
class I_ArtNetDevice;
} // namespace KeltoManager::ArtNet

namespace KeltoManager::RDM {

// The program's RDM controller logic, on the GUI thread: what to ask of which responder, and
// when. Its requests leave and end through its RDMRequestScheduler (one queue per responder,
// timeouts, retries, background requests held back); replies are matched by parameter id and
// transaction number. Answers are stored in the responder's record and decoded with the
// parameter dictionary; responders of one model share the model-wide answers, so those are
// fetched once per model. It also polls every responder, identifies responders and writes
// their settings.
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
    static constexpr quint8 kAnswerTicks = RDMRequestScheduler::kAnswerTicks;
    static constexpr quint8 kAckTimerTicks = RDMRequestScheduler::kAckTimerTicks;
    static constexpr quint16 kUnsentTicks = RDMRequestScheduler::kUnsentTicks;
    // Where NACKs carry no reason code, a GET is given up after this many.
    static constexpr quint8 kMaxReasonlessNacks = 3;
    static constexpr quint8 kMaxRetries = RDMRequestScheduler::kMaxRetries;
    static constexpr int kBackgroundInController = RDMRequestScheduler::kBackgroundInController;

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
    RDMRequestScheduler scheduler;
    QTimer timeoutTimer;
    QTimer pollTimer;
    QTimer identifyTimer;
    RDMDeviceModels models;
    QVector<ArtNet::ArtRdmDevice*> identifying;
    QSet<quint16> readBackPids;
};

} // namespace KeltoManager::RDM
