/*
 * Asks RDM responders for their parameters, stores the answers in each responder's record and
 * shares what is common to a model. A new responder is first asked for DEVICE_INFO; the answer
 * picks its model, and then the supported parameters, the labels and the personality descriptions
 * still lacking are requested. Replies enter at ProcessReply, are matched to a queued request,
 * stored, passed on to the model's other members and announced with UpdateDevice. The scheduler
 * holds the requests, the models hold the shared data. Writes are queued ahead of the GETs that
 * read the new value back.
 */
#include "RDM/RDMProcessor.h"

#include "ArtNet/ArtNet.h"
#include "ArtNet/Device/ArtRdmDevice.h"
#include "ArtNet/Device/I_ArtNetDevice.h"
#include "Logging/Logging.h"
#include "RDM/ParameterDecoding.h"
#include "RDM/ParameterDictionary.h"
#include "RDM/RdmConstants.h"
#include "Wire/ByteReader.h"
#include "Wire/ByteWriter.h"

#include <QtEndian>

namespace KeltoManager::RDM {
namespace {

const char* const kChannel = "RDM";

// What every responder supports without listing it.
constexpr quint16 kRequiredPids[] = { Pid::DeviceInfo, Pid::SupportedParameters, Pid::SoftwareVersionLabel,
                                      Pid::DmxStartAddress, Pid::IdentifyDevice };

// NACK reasons that asking again cannot change.
bool isPermanentRefusal(quint16 reason)
{
    switch (reason) {
    case 0x0000: // UNKNOWN_PID
    case 0x0001: // FORMAT_ERROR
    case 0x0005: // UNSUPPORTED_COMMAND_CLASS
    case 0x0006: // DATA_OUT_OF_RANGE
    case 0x0009: // SUB_DEVICE_OUT_OF_RANGE
        return true;
    default:
        return false;
    }
}

QString uidText(const ArtNet::ArtRdmDevice* device) { return QString::fromLatin1(device->uid().toHex(':')); }

// The answer under the parameter's display name, decoded into its fields.
void storeAnswer(Config::I_DynamicConfig& record, quint16 pid, const QByteArray& data)
{
    // An unknown id gives the shared empty definition, whose empty display name marks the miss;
    // without this check the bytes would be stored under an empty key.
    const RDMParameterDefinition& definition = FindParameterDefinition(pid);
    if (definition.displayName.isEmpty()) {
        KM_DEBUG(kChannel, "Answer for PID {0:#06x} not stored: the parameter is unknown", pid);
        return;
    }
    record.getField(definition.displayName)->setData(data);
    // Only the raw byte is kept for the identify state; it is not decoded into fields.
    if (pid == Pid::IdentifyDevice)
        return;
    // For a packed list the response fields describe one item, so the data has to be walked item
    // by item instead of once.
    if (definition.get.responsePackedList)
        DecodePackedList(record, QString(), definition.get.response, data);
    else
        DecodeFields(record, QString(), definition.get.response, data);
}

QString displayNameOf(quint16 pid) { return FindParameterDefinition(pid).displayName; }

void registerMetaTypes()
{
    qRegisterMetaType<KeltoManager::ArtNet::ArtRdmDevice*>();
    qRegisterMetaType<KeltoManager::ArtNet::I_ArtNetDevice*>();
    qRegisterMetaType<KeltoManager::RDM::RDMDeviceModel>();
    UI::registerConfigModelMetaTypes();
}

} // namespace

RDMProcessor::RDMProcessor(ArtNet::I_ArtNet& artnet, QObject* parent)
    : QObject(parent), artnet(artnet), scheduler(artnet), timeoutTimer(this), pollTimer(this), identifyTimer(this)
{
    identifyTimer.setObjectName(QStringLiteral("identifyTimer"));
    // Done before the connections below, because Qt can only queue a signal's arguments when their
    // types are registered.
    registerMetaTypes();
    using ArtNet::I_ArtNet;
    connect(&artnet, &I_ArtNet::ArtRDMDeviceAdded, this, &RDMProcessor::AddRDMDevice);
    connect(&artnet, &I_ArtNet::RDM_REQUEST_REPLY, this, &RDMProcessor::ProcessReply);
    connect(&artnet, &I_ArtNet::SentPacket, this, &RDMProcessor::StartPacketTimeout);
    connect(&artnet, &I_ArtNet::ArtRDMDeviceOffline, this, &RDMProcessor::RDMDeviceOffline);
    connect(&artnet, &I_ArtNet::ArtRDMDeviceOnline, this, &RDMProcessor::RDMDeviceOnline);
    connect(&artnet, &I_ArtNet::RDM_GET_ACK_TIMER_REPLY, this, &RDMProcessor::ProcessGetAckTimer);

    connect(&timeoutTimer, &QTimer::timeout, this, &RDMProcessor::ProcessTimeout);
    connect(&pollTimer, &QTimer::timeout, this, &RDMProcessor::PollDevices);
    connect(&identifyTimer, &QTimer::timeout, this, &RDMProcessor::QueueDeviceIdentifying);
    // Only these two timers run from the start; identifyTimer is started by RDMIdentifyDevice when
    // a responder begins to identify.
    timeoutTimer.start(kTimeoutTickMs);
    pollTimer.start(kPollIntervalMs);
}

// --- Requests ---

const QVector<RDMQueuedMessage>* RDMProcessor::messagesOf(const ArtNet::ArtRdmDevice* device) const
{
    return scheduler.messagesOf(device);
}

const RDMDeviceModel* RDMProcessor::FindDeviceModel(const ArtNet::ArtRdmDevice* device) const
{
    // Null until the responder's first DEVICE_INFO answer has been processed, since that is what
    // assigns a model. The pointer stays valid as further models are added.
    const int model = models.modelOf(device);
    return model < 0 ? nullptr : &models.at(model);
}

int RDMProcessor::SendCustomGet(ArtNet::ArtRdmDevice* device, ushort pid, QByteArray data)
{
    // A custom request bypasses records and models: its outcome is reported by
    // CustomMessageGetResponse or CustomMessageTimeout, and ProcessGet stores nothing for it.
    return scheduler.QueueCustomMessage(device, pid, data, true);
}

int RDMProcessor::SendCustomSet(ArtNet::ArtRdmDevice* device, ushort pid, QByteArray data)
{
    return scheduler.QueueCustomMessage(device, pid, data, false);
}

void RDMProcessor::StartPacketTimeout(int sendID) { scheduler.StartPacketTimeout(sendID); }

void RDMProcessor::ProcessTimeout()
{
    // Only timed-out custom requests are announced. The loop runs over a returned list, not over
    // the queues themselves, so a receiver that queues a new request does not disturb it.
    const QVector<RDMQueuedMessage> customTimeouts = scheduler.ProcessTimeout();
    for (const RDMQueuedMessage& old : customTimeouts)
        Q_EMIT CustomMessageTimeout(old.sendID, old.pid);
}

// --- Replies ---

void RDMProcessor::ProcessReply(ArtNet::ArtRdmDevice* rdmDevice, ushort PID, QByteArray data, bool ack, uchar transID,
                                bool isGet)
{
    // Replies from a responder that was never added have no queue and are dropped.
    DeviceQueue* queue = scheduler.FindDeviceQueue(rdmDevice);
    if (!queue)
        return;
    // The signal delivers the parameter id with its two bytes swapped, so 0x6000 arrives for
    // 0x0060. ProcessGetAckTimer undoes the same swap, while the ids given to SetRDMConfigInt and
    // SetRDMConfigString are used as they come.
    const quint16 pid = qbswap(quint16(PID));
    if (isGet)
        ProcessGet(*queue, pid, data, ack, transID);
    else
        ProcessSet(*queue, pid, data, ack, transID);
}

void RDMProcessor::ProcessGet(DeviceQueue& queue, quint16 pid, const QByteArray& data, bool ack, quint8 transID)
{
    // A held request has no transaction number yet.
    int index = 0;
    while (index < queue.messages.size()
           && (queue.messages[index].held || queue.messages[index].pid != pid || queue.messages[index].tn != transID))
        ++index;
    // No request matches, for example because dropAnsweredRequests or queueReadBack has removed it
    // meanwhile; the late answer is ignored.
    if (index == queue.messages.size())
        return;
    // A copy, because the entry leaves the queue before its send id and request class are used.
    const RDMQueuedMessage message = queue.messages[index];
    if (message.custom) {
        scheduler.removeMessage(queue, index, false);
        Q_EMIT CustomMessageGetResponse(message.sendID, pid, ack, data);
        return;
    }
    if (!ack) {
        ProcessNack(queue, index, data);
        return;
    }
    // Removed before the answer is processed: ProcessCurrentPID may drop further entries from this
    // same queue, after which the index would no longer point at this request.
    scheduler.removeMessage(queue, index, false);
    ArtNet::ArtRdmDevice* device = queue.device;
    ProcessCurrentPID(queue, pid, data, message.requestClass);
    // Looked up after ProcessCurrentPID, which may just have assigned the model. Without a model
    // the update carries an empty one, so receivers still learn that the parameter was answered.
    const RDMDeviceModel* model = FindDeviceModel(device);
    Q_EMIT UpdateDevice(device, model ? *model : RDMDeviceModel(), pid);
    // Follow-up requests inherit the class of the request that led to them.
    ProcessNextMessage(queue, pid, message.requestClass);
}

void RDMProcessor::ProcessNack(DeviceQueue& queue, int index, const QByteArray& data)
{
    // A reference, so that the count of refusals without a reason below is kept in the queued
    // entry from one reply to the next. The parameter id and class are copied out before the entry
    // is removed.
    RDMQueuedMessage& message = queue.messages[index];
    const quint16 pid = message.pid;
    // The reason is the first two bytes, high byte first: 00 05 reads as 0x0005, which is
    // permanent, so the request is given up at the first refusal.
    if (data.size() >= 2) {
        const quint16 reason = Wire::ByteReader(data).u16be(0);
        // Other reasons may pass: the GET waits for its timeout and goes again.
        if (!isPermanentRefusal(reason))
            return;
        KM_WARN(kChannel, "GET of PID {0:#06x} refused by {1} with NACK reason {2:#06x}; not asked again", pid,
                uidText(queue.device), reason);
    } else {
        // Without a reason it is unclear whether asking again would help, so the request stays
        // queued until kMaxReasonlessNacks such replies have been counted.
        if (++message.attempts.reasonlessNacks < kMaxReasonlessNacks)
            return;
        KM_WARN(kChannel, "GET of PID {0:#06x} refused by {1} {2} times; not asked again", pid, uidText(queue.device),
                kMaxReasonlessNacks);
    }
    const RequestClass requestClass = message.requestClass;
    scheduler.removeMessage(queue, index, false);
    // A model without the list supports only what every responder must.
    const int model = models.modelOf(queue.device);
    // A list that is already known, perhaps from another responder of the model, is not replaced.
    // Filling an empty one matters because askListedParameters and QueueDeviceConfigs do nothing
    // while it is empty.
    if (pid == Pid::SupportedParameters && model >= 0 && models.at(model).supportedPids.isEmpty()) {
        for (const quint16 required : kRequiredPids)
            models.at(model).supportedPids.insert(required, true);
        applyToModel(model, pid, queue.device, requestClass);
    }
}

void RDMProcessor::ProcessSet(DeviceQueue& queue, quint16 pid, const QByteArray& data, bool ack, quint8 transID)
{
    for (int index = 0; index < queue.messages.size(); ++index) {
        const RDMQueuedMessage& candidate = queue.messages[index];
        // Unlike in ProcessGet, the direction is compared too, so a SET reply never completes a
        // GET with the same parameter and transaction number.
        if (candidate.held || candidate.pid != pid || candidate.tn != transID || candidate.isGet)
            continue;
        // Copied because removeMessage takes away the entry that candidate refers to.
        const RDMQueuedMessage message = candidate;
        scheduler.removeMessage(queue, index, false);
        // An acknowledged ordinary SET needs no action here: the new value arrives with the GETs
        // queued behind the write.
        if (message.custom) {
            Q_EMIT CustomMessageSetResponse(message.sendID, pid, ack, data);
        } else if (!ack) {
            KM_WARN(kChannel, "SET of PID {0:#06x} refused by {1} with NACK reason {2:#06x}", pid,
                    uidText(queue.device), Wire::ByteReader(data).u16be(0));
        }
        return;
    }
}

void RDMProcessor::ProcessGetAckTimer(ArtNet::ArtRdmDevice* rdmDevice, ushort PID, uchar transID)
{
    scheduler.ProcessGetAckTimer(rdmDevice, qbswap(quint16(PID)), transID);
}

// --- Responders ---

void RDMProcessor::AddRDMDevice(ArtNet::ArtRdmDevice* dev, ArtNet::I_ArtNetDevice* artDev)
{
    // NewDevice goes out before the first request is queued, so receivers hear of the responder
    // before any UpdateDevice about it. One that already has a queue is ignored, which keeps one
    // queue per responder.
    Q_UNUSED(artDev)
    if (!dev || scheduler.FindDeviceQueue(dev))
        return;
    KM_INFO(kChannel, "NEW RDM DEVICE");
    Q_EMIT NewDevice(dev);
    DeviceQueue& queue = scheduler.addQueue(dev);
    scheduler.QueueMessage(queue, Pid::DeviceInfo, QByteArray(), true, RequestClass::Background);
}

void RDMProcessor::RDMDeviceOnline(ArtNet::ArtRdmDevice* dev, ArtNet::I_ArtNetDevice* artDev)
{
    Q_UNUSED(artDev)
    Q_EMIT RDMDeviceOnlined(dev);
    // Every listed responder is reported online about once a second.
    if (!scheduler.anyOffline())
        return;
    DeviceQueue* queue = scheduler.FindDeviceQueue(dev);
    // Only a responder that markOnline reports as having come back is asked again; for the others
    // the repeated online report ends here.
    if (!queue || !scheduler.markOnline(*queue))
        return;
    // It may have changed while it was away; the answer brings what its model still lacks.
    scheduler.QueueMessage(*queue, Pid::DeviceInfo, QByteArray(), true, RequestClass::Background);
}

void RDMProcessor::RDMDeviceOffline(ArtNet::ArtRdmDevice* dev, ArtNet::I_ArtNetDevice* artDev)
{
    // The responder keeps its place in its model, and PollDevices skips its queue while that is
    // marked offline.
    Q_UNUSED(artDev)
    Q_EMIT RDMDeviceOfflined(dev);
    if (DeviceQueue* queue = scheduler.FindDeviceQueue(dev))
        scheduler.markOffline(*queue);
}

// --- Answers and models ---

void RDMProcessor::ProcessCurrentPID(DeviceQueue& queue, quint16 pid, const QByteArray& data, RequestClass requestClass)
{
    ArtNet::ArtRdmDevice* device = queue.device;
    Config::I_DynamicConfig& record = *device->config();
    // Has to come first: the model id and the personality count below are read from the fields
    // this call decodes.
    storeAnswer(record, pid, data);
    if (pid == Pid::DeviceInfo) {
        // The manufacturer's two UID bytes are put before the model id because manufacturers
        // number their models independently. Two responders with equal model ids but different
        // manufacturers therefore get separate models.
        const QByteArray id = device->uid().left(2) + StoredBytes(record, QStringLiteral("Device Model ID"));
        record.getField(QStringLiteral("ID"))->setData(id);
        int model = models.find(id);
        // The personality count is taken from the responder that creates the model; later
        // responders with the same id share it.
        if (model < 0) {
            const quint8 personalities
                = quint8(Wire::ByteReader(StoredBytes(record, QStringLiteral("Number of Personalities"))).u8(0));
            model = models.create(id, device, personalities);
        }
        models.assign(device, model);
        // Brings the joining responder everything its model already knows, so that it need not be
        // asked for it again.
        applyModelTo(queue, model);
        return;
    }
    const bool modelWide = pid == Pid::SupportedParameters || pid == Pid::DeviceModelDescription
                           || pid == Pid::ManufacturerLabel || pid == Pid::DmxPersonalityDescription;
    const int model = models.modelOf(device);
    // Model-wide parameters are asked for after DEVICE_INFO; a stray answer has no model.
    if (!modelWide || model < 0)
        return;
    RDMDeviceModel& shared = models.at(model);
    const Wire::ByteReader reader(data);
    switch (pid) {
    case Pid::SupportedParameters:
        // The newest list replaces the old one entirely, so a parameter no longer listed
        // disappears.
        shared.supportedPids.clear();
        // Each id takes two bytes, high byte first: 00 80 00 81 gives 0x0080 and 0x0081. With five
        // bytes the loop stops after offset 2 and the odd last byte is ignored.
        for (int offset = 0; offset + 2 <= data.size(); offset += 2)
            shared.supportedPids.insert(reader.u16be(offset), true);
        // These also keep the map from staying empty after an empty answer, and an empty map means
        // that the list is still unknown.
        for (const quint16 required : kRequiredPids)
            shared.supportedPids.insert(required, true);
        break;
    case Pid::DeviceModelDescription:
        shared.modelDescription = TextUpToNul(data);
        break;
    case Pid::ManufacturerLabel:
        shared.manufacturerLabel = TextUpToNul(data);
        break;
    case Pid::DmxPersonalityDescription: {
        // Byte 0 is the personality, bytes 1 and 2 the footprint, and the text starts at byte 3.
        // The bytes 02 00 18 followed by "RGB" describe personality 2 with 24 slots.
        const quint8 personality = reader.u8(0);
        // Numbers outside 1 to personalityCount must stay out of the map, because
        // personalitiesComplete compares its size with the count. Returning here also leaves the
        // last valid raw answer in place.
        if (data.isEmpty() || personality < 1 || personality > shared.personalityCount) {
            KM_DEBUG(kChannel, "Description of personality {0} from {1} ignored: the model has {2}", personality,
                     uidText(device), shared.personalityCount);
            return;
        }
        shared.personalities.insert(personality, PersonalityInfo{ reader.text(3, 32), reader.u16be(1) });
        break;
    }
    default:
        break;
    }
    // Must precede applyToModel, which fetches the raw answer by its parameter id. For personality
    // descriptions only the latest one is kept here; the full set is in personalities.
    shared.rawAnswers.insert(pid, data);
    applyToModel(model, pid, device, requestClass);
}

void RDMProcessor::applyToModel(int model, quint16 pid, const ArtNet::ArtRdmDevice* answering,
                                RequestClass requestClass)
{
    // Copies: receivers of the updates may queue requests.
    const QVector<ArtNet::ArtRdmDevice*> members = models.members(model);
    const RDMDeviceModel& shared = models.at(model);
    const auto raw = shared.rawAnswers.constFind(pid);
    for (ArtNet::ArtRdmDevice* member : members) {
        DeviceQueue* queue = scheduler.FindDeviceQueue(member);
        if (!queue)
            continue;
        // The answering responder's record was already filled by ProcessCurrentPID. After a
        // refused SUPPORTED_PARAMETERS there is no raw answer, and only the list of required
        // parameters is shared.
        if (member != answering && raw != shared.rawAnswers.constEnd())
            storeAnswer(*member->config(), pid, raw.value());
        // What one responder has answered is no longer asked of the others, so a rig with many
        // equal fixtures fetches shared data once.
        dropAnsweredRequests(*queue, shared);
        // The list now known, the others' own parameters can be asked for; the model-wide
        // ones are asked of the answering responder only.
        if (pid == Pid::SupportedParameters && member != answering)
            askListedParameters(*queue, false, requestClass);
        emitModelUpdates(member, shared);
    }
}

void RDMProcessor::applyModelTo(DeviceQueue& queue, int model)
{
    const RDMDeviceModel& shared = models.at(model);
    Config::I_DynamicConfig& record = *queue.device->config();
    for (auto raw = shared.rawAnswers.constBegin(); raw != shared.rawAnswers.constEnd(); ++raw) {
        // This runs at every DEVICE_INFO answer, so also after each poll. Comparing first avoids
        // decoding and storing the same bytes again each time.
        if (StoredBytes(record, displayNameOf(raw.key())) != raw.value())
            storeAnswer(record, raw.key(), raw.value());
    }
    dropAnsweredRequests(queue, shared);
    emitModelUpdates(queue.device, shared);
}

void RDMProcessor::dropAnsweredRequests(DeviceQueue& queue, const RDMDeviceModel& model)
{
    // Backwards, because a removal shifts the entries behind it: after index 3 is removed, the
    // former index 4 sits at 3 and has already been checked.
    for (int i = queue.messages.size() - 1; i >= 0; --i) {
        const RDMQueuedMessage& message = queue.messages[i];
        // Custom requests are the user's own and always go.
        if (message.custom || !message.isGet)
            continue;
        bool answered = false;
        switch (message.pid) {
        case Pid::SupportedParameters:
            answered = !model.supportedPids.isEmpty();
            break;
        case Pid::DeviceModelDescription:
        case Pid::ManufacturerLabel:
            answered = model.rawAnswers.contains(message.pid);
            break;
        case Pid::DmxPersonalityDescription:
            // Each request names its personality in its first data byte. The raw answers cannot
            // tell which ones are known, as they hold just the latest description.
            answered = model.personalities.contains(Wire::ByteReader(message.data).u8(0));
            break;
        default:
            break;
        }
        if (answered)
            scheduler.removeMessage(queue, i, true);
    }
}

void RDMProcessor::emitModelUpdates(ArtNet::ArtRdmDevice* device, const RDMDeviceModel& model)
{
    // All three signals carry the same state, even if a receiver causes the model to change
    // between them.
    const RDMDeviceModel copy = model;
    Q_EMIT UpdateDevice(device, copy, Pid::ManufacturerLabel);
    Q_EMIT UpdateDevice(device, copy, Pid::DeviceModelDescription);
    Q_EMIT UpdateDevice(device, copy, Pid::DmxPersonalityDescription);
}

void RDMProcessor::ProcessNextMessage(DeviceQueue& queue, quint16 pid, RequestClass requestClass)
{
    const int model = models.modelOf(queue.device);
    if (model < 0)
        return;
    if (pid == Pid::DeviceInfo) {
        // At a model's first DEVICE_INFO only the list is requested, since askListedParameters
        // returns while it is empty. Once the list is known, every DEVICE_INFO answer asks for the
        // device label again and for shared data still lacking.
        if (models.at(model).supportedPids.isEmpty())
            scheduler.QueueMessage(queue, Pid::SupportedParameters, QByteArray(), true, requestClass);
        askListedParameters(queue, true, requestClass);
    } else if (pid == Pid::SupportedParameters) {
        askListedParameters(queue, true, requestClass);
    }
}

void RDMProcessor::askListedParameters(DeviceQueue& queue, bool modelWide, RequestClass requestClass)
{
    const int model = models.modelOf(queue.device);
    if (model < 0)
        return;
    const RDMDeviceModel& shared = models.at(model);
    // Optional parameters are asked for only once the responder has listed them.
    if (shared.supportedPids.isEmpty())
        return;
    // All requests made here are GETs and keep the caller's request class.
    auto ask = [&](quint16 pid, const QByteArray& data) { scheduler.QueueMessage(queue, pid, data, true, requestClass); };
    if (modelWide) {
        for (const quint16 pid : { Pid::ManufacturerLabel, Pid::DeviceModelDescription }) {
            // Shared labels are requested only while the model lacks them.
            if (shared.supportedPids.contains(pid) && !shared.rawAnswers.contains(pid))
                ask(pid, QByteArray());
        }
    }
    // The label belongs to the single responder and can change, so it is asked for even if an
    // answer is already stored.
    if (shared.supportedPids.contains(Pid::DeviceLabel))
        ask(Pid::DeviceLabel, QByteArray());
    if (modelWide && shared.supportedPids.contains(Pid::DmxPersonalityDescription)) {
        // The counter is an int because the count can be 255, which a quint8 counter could never
        // exceed. With a count of 3 and personality 2 known, 1 and 3 are requested.
        for (int personality = 1; personality <= shared.personalityCount; ++personality) {
            if (!shared.personalities.contains(quint8(personality)))
                ask(Pid::DmxPersonalityDescription, QByteArray(1, char(personality)));
        }
    }
}

// --- Polling, identify, writes, panels ---

void RDMProcessor::PollDevices()
{
    // The repeated DEVICE_INFO also drives the rest: its answer leads through ProcessNextMessage
    // to whatever is still lacking. A background request already sent does not hold the poll back,
    // only one not yet sent does.
    for (DeviceQueue& queue : scheduler.deviceQueues()) {
        if (queue.offline)
            continue;
        // A responder still waiting for the last round's requests to leave is not asked more:
        // with many responders the polling alone fills the send queue.
        bool waiting = false;
        for (const RDMQueuedMessage& message : qAsConst(queue.messages))
            waiting = waiting || (message.requestClass == RequestClass::Background && !message.sent);
        if (!waiting)
            scheduler.QueueMessage(queue, Pid::DeviceInfo, QByteArray(), true, RequestClass::Background);
    }
}

void RDMProcessor::RDMIdentifyDevice(ArtNet::ArtRdmDevice* device, bool toggle)
{
    if (!scheduler.FindDeviceQueue(device))
        return;
    if (toggle) {
        identifying.append(device);
        // One timer serves all identifying responders. Starting it while it runs begins its
        // interval anew.
        identifyTimer.start(kIdentifyIntervalMs);
    } else {
        identifying.removeOne(device);
        // The timer has to go on while any other responder is still identifying.
        if (identifying.isEmpty())
            identifyTimer.stop();
    }
    queueSet(device, Pid::IdentifyDevice, QByteArray(1, char(toggle ? 1 : 0)));
}

void RDMProcessor::QueueDeviceIdentifying()
{
    for (ArtNet::ArtRdmDevice* device : qAsConst(identifying)) {
        // Asks for the current identify state; the reply reaches the record as a raw byte and is
        // announced with UpdateDevice.
        if (DeviceQueue* queue = scheduler.FindDeviceQueue(device))
            scheduler.QueueMessage(*queue, Pid::IdentifyDevice, QByteArray(), true, RequestClass::User);
    }
}

void RDMProcessor::queueSet(ArtNet::ArtRdmDevice* device, quint16 pid, const QByteArray& data)
{
    if (DeviceQueue* queue = scheduler.FindDeviceQueue(device))
        scheduler.QueueMessage(*queue, pid, data, false, RequestClass::User);
}

void RDMProcessor::queueReadBack(DeviceQueue& queue, quint16 pid)
{
    // A GET asked before the write would answer with the old value.
    for (int i = queue.messages.size() - 1; i >= 0; --i) {
        const RDMQueuedMessage& message = queue.messages[i];
        // Custom requests stay, as their sender waits for the outcome. Callers queue the SET
        // first, so the fresh GET is placed in the queue after it.
        if (!message.custom && message.isGet && message.pid == pid)
            scheduler.removeMessage(queue, i, true);
    }
    scheduler.QueueMessage(queue, pid, QByteArray(), true, RequestClass::User);
}

void RDMProcessor::SetConfigPanels(const QVector<UI::RDMDeviceConfigModel>& panels)
{
    // The new panels replace the old ones, so parameters shown only before are no longer read back
    // after a write.
    readBackPids.clear();
    for (const UI::RDMDeviceConfigModel& panel : panels) {
        for (const UI::RDMDeviceConfigRow& row : panel.rows) {
            // DEVICE_INFO is read back anyway. The raw answer of DMX_START_ADDRESS would land on
            // the decoded "DMX Start Address" of DEVICE_INFO, in the wrong byte order.
            const quint16 pid = row.pid();
            if (pid != Pid::DeviceInfo && pid != Pid::DeviceModelDescription && pid != Pid::DmxStartAddress)
                readBackPids.insert(pid);
        }
    }
}

void RDMProcessor::SetRDMConfigInt(ArtNet::ArtRdmDevice* device, ushort PID, int value)
{
    DeviceQueue* queue = scheduler.FindDeviceQueue(device);
    if (!queue)
        return;
    // The shortest permitted SET length serves as the width of the number. An unknown parameter
    // has the empty definition with length 0 and is rejected below.
    const int size = FindParameterDefinition(PID).set.requestPdlMin;
    if (size < 1 || size > 4) {
        KM_ERROR(kChannel, "PID {0:#06x} is not written as a number: its SET takes {1} bytes", PID, size);
        return;
    }
    QByteArray data(size, '\0');
    // The high byte goes first: 300 written to a two-byte parameter becomes 01 2C.
    Wire::ByteWriter(data).be(0, size, quint32(value));
    scheduler.QueueMessage(*queue, PID, data, false, RequestClass::User);
    const RDMDeviceModel* model = FindDeviceModel(device);
    // The parameter itself is read back only if a panel shows it and the model lists it.
    if (readBackPids.contains(PID) && model && model->supportedPids.contains(PID))
        queueReadBack(*queue, PID);
    // DEVICE_INFO repeats some settings, such as the DMX start address, so its decoded fields must
    // be refreshed as well.
    queueReadBack(*queue, Pid::DeviceInfo);
}

void RDMProcessor::SetRDMConfigString(ArtNet::ArtRdmDevice* device, ushort PID, QString text)
{
    DeviceQueue* queue = scheduler.FindDeviceQueue(device);
    if (!queue)
        return;
    const QVector<RDMParameterField>& request = FindParameterDefinition(PID).set.request;
    // The first request field gives the limit in bytes, not in characters.
    const int size = request.isEmpty() ? 0 : request.first().size;
    if (size == 0) {
        KM_ERROR(kChannel, "PID {0:#06x} is not written as text: its SET has no text field", PID);
        return;
    }
    QByteArray data = text.toUtf8();
    // A zero byte would end the text early on the responder.
    const int nul = data.indexOf('\0');
    if (nul >= 0)
        data.truncate(nul);
    if (data.size() > size) {
        // Never half a character: back up to the start of the one that does not fit.
        int cut = size;
        // Bytes of the form 10xxxxxx continue a UTF-8 character. With a limit of 32, 31 ASCII
        // letters and "é" make 33 bytes; byte 32 is a continuation, so the cut moves back to 31
        // and drops the whole "é". Reading data[cut] is in range because the text is longer than
        // the limit.
        while (cut > 0 && (quint8(data[cut]) & 0xC0) == 0x80)
            --cut;
        data.truncate(cut);
    }
    scheduler.QueueMessage(*queue, PID, data, false, RequestClass::User);
    // The answer also makes ProcessNextMessage ask for the device label again if it is listed,
    // which brings in a label just written.
    queueReadBack(*queue, Pid::DeviceInfo);
}

void RDMProcessor::QueueDeviceConfigs(ArtNet::ArtRdmDevice* device, QVector<UI::RDMDeviceConfigModel> configModels)
{
    DeviceQueue* queue = scheduler.FindDeviceQueue(device);
    const RDMDeviceModel* model = FindDeviceModel(device);
    // Until the list and the first DEVICE_INFO answer are there, it cannot be decided what to ask
    // for. The call then does nothing and is not remembered for later.
    if (!queue || !model || model->supportedPids.isEmpty()
        || !device->config()->hasField(QStringLiteral("Device Info")))
        return;
    // Copied so that every row is judged by the same list, even if a receiver of
    // UpdateDeviceConfig causes the model to change during the loop.
    const RDMDeviceModel current = *model;
    for (const UI::RDMDeviceConfigModel& panel : qAsConst(configModels)) {
        for (const UI::RDMDeviceConfigRow& row : panel.rows) {
            const quint16 pid = row.pid();
            // DEVICE_INFO and the model description are fetched for every responder anyway.
            if (pid != Pid::DeviceInfo && pid != Pid::DeviceModelDescription && current.supportedPids.contains(pid))
                scheduler.QueueMessage(*queue, pid, QByteArray(), true, RequestClass::User);
            else
                Q_EMIT UpdateDeviceConfig(device, current, pid);
        }
    }
}

} // namespace KeltoManager::RDM
