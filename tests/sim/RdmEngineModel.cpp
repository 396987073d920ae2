#include "sim/RdmEngineModel.h"

#include "ArtNet/Device/ArtRdmDevice.h"
#include "ArtNet/Device/I_ArtNetDevice.h"
#include "ArtNet/I_ArtNet.h"
#include "sim/RdmSimResponder.h"

#include <QtEndian>

namespace KeltoTest {
namespace {

constexpr int kAnswerTicks = 20;
constexpr int kAckTimerTicks = 255;
constexpr int kUnsentTicks = 300;
constexpr int kMaxRetries = 2;

QByteArray keyOf(quint16 pid, const QByteArray& data) { return QByteArray::number(pid) + ':' + data.toHex(); }

} // namespace

using KeltoManager::ArtNet::ArtRdmDevice;
using KeltoManager::ArtNet::I_ArtNet;
using KeltoManager::ArtNet::I_ArtNetDevice;
using KeltoManager::ArtNet::RdmRequestClass;

RdmEngineModel::RdmEngineModel(I_ArtNet* artnet, int personalities) : artnet(artnet), personalityCount(personalities)
{
    connect(artnet, &I_ArtNet::ArtRDMDeviceAdded, this, [this](ArtRdmDevice* device, I_ArtNetDevice*) { added(device); });
    connect(artnet, &I_ArtNet::RDM_REQUEST_REPLY, this, &RdmEngineModel::reply);
    connect(artnet, &I_ArtNet::SentPacket, this, &RdmEngineModel::sentPacket);
    connect(artnet, &I_ArtNet::RDM_GET_ACK_TIMER_REPLY, this, &RdmEngineModel::ackTimer);
}

void RdmEngineModel::added(ArtRdmDevice* device)
{
    queueOf.insert(device, queues.size());
    queues.append(Queue{ device, {} });
    queueMessage(queues.last(), E120::DeviceInfo, QByteArray(), true, RdmRequestClass::Background);
}

int RdmEngineModel::userSet(int responder, quint16 pid, const QByteArray& data)
{
    if (responder < 0 || responder >= queues.size())
        return -1;
    Queue& queue = queues[responder];
    queueMessage(queue, pid, data, false, RdmRequestClass::User);
    return queue.messages.last().sendID;
}

void RdmEngineModel::queueMessage(Queue& queue, quint16 pid, const QByteArray& data, bool isGet,
                                  RdmRequestClass requestClass, int retries)
{
    for (const Message& queued : qAsConst(queue.messages)) {
        if (queued.pid == pid && queued.data == data && queued.isGet == isGet)
            return;
    }
    Message message{ pid, data, isGet, requestClass };
    message.retries = retries;
    message.countdown = kAnswerTicks << retries;
    message.tn = ++transactionCounter;
    const QByteArray uid = queue.device->uid();
    if (isGet)
        artnet->rdmGet(uid, pid, data, &message.sendID, message.tn, requestClass);
    else
        artnet->rdmSet(uid, pid, data, &message.sendID, message.tn, requestClass);
    if (message.sendID >= 0)
        queueOfSendId.insert(message.sendID, queueOf.value(queue.device));
    queue.messages.append(message);
}

void RdmEngineModel::sentPacket(int sendID)
{
    const auto owner = queueOfSendId.constFind(sendID);
    if (owner == queueOfSendId.constEnd())
        return;
    for (Message& message : queues[owner.value()].messages) {
        if (message.sendID == sendID) {
            message.sent = true;
            break;
        }
    }
    queueOfSendId.erase(owner);
}

void RdmEngineModel::reply(ArtRdmDevice* device, ushort swappedPid, const QByteArray&, bool ack, uchar tn, bool isGet)
{
    const auto index = queueOf.constFind(device);
    if (index == queueOf.constEnd())
        return;
    Queue& queue = queues[index.value()];
    const quint16 pid = qbswap(swappedPid);
    for (int i = 0; i < queue.messages.size(); ++i) {
        const Message message = queue.messages[i];
        if (message.pid != pid || message.tn != tn || (!isGet && message.isGet))
            continue;
        if (isGet && !ack)
            return; // waits for its timeout
        queue.messages.remove(i);
        queueOfSendId.remove(message.sendID);
        if (isGet) {
            ++answers;
            followUp(queue, pid, message.data, message.requestClass);
        }
        return;
    }
}

void RdmEngineModel::followUp(Queue& queue, quint16 pid, const QByteArray& data, RdmRequestClass requestClass)
{
    const bool wasFetched = queue.infoAnswered && queue.labelAnswered;
    switch (pid) {
    case E120::DeviceInfo:
        queue.infoAnswered = true;
        for (const quint16 modelPid : { E120::SupportedParameters, E120::ManufacturerLabel, E120::DeviceModelDescription }) {
            if (!modelAnswers.contains(keyOf(modelPid, QByteArray())))
                queueMessage(queue, modelPid, QByteArray(), true, requestClass);
        }
        queueMessage(queue, E120::DeviceLabel, QByteArray(), true, requestClass);
        break;
    case E120::DeviceLabel:
        queue.labelAnswered = true;
        break;
    case E120::SupportedParameters:
        modelKnows(pid, data);
        for (int personality = 1; personality <= personalityCount; ++personality) {
            const QByteArray which(1, char(personality));
            if (!modelAnswers.contains(keyOf(E120::DmxPersonalityDescription, which)))
                queueMessage(queue, E120::DmxPersonalityDescription, which, true, requestClass);
        }
        break;
    case E120::ManufacturerLabel:
    case E120::DeviceModelDescription:
    case E120::DmxPersonalityDescription:
        modelKnows(pid, data);
        break;
    default:
        break;
    }
    if (!wasFetched && queue.infoAnswered && queue.labelAnswered)
        ++fullyFetched;
}

void RdmEngineModel::modelKnows(quint16 pid, const QByteArray& data)
{
    modelAnswers.insert(keyOf(pid, data));
    for (Queue& queue : queues) {
        for (int i = queue.messages.size() - 1; i >= 0; --i) {
            const Message& message = queue.messages[i];
            if (message.pid != pid || message.data != data || !message.isGet)
                continue;
            artnet->cancelSend(message.sendID);
            queueOfSendId.remove(message.sendID);
            queue.messages.remove(i);
        }
    }
}

void RdmEngineModel::ackTimer(ArtRdmDevice* device, ushort swappedPid, uchar tn)
{
    const auto index = queueOf.constFind(device);
    if (index == queueOf.constEnd())
        return;
    for (Message& message : queues[index.value()].messages) {
        if (message.pid == qbswap(swappedPid) && message.tn == tn)
            message.countdown = kAckTimerTicks;
    }
}

void RdmEngineModel::timeoutTick()
{
    for (Queue& queue : queues) {
        QVector<Message> expired;
        for (int i = queue.messages.size() - 1; i >= 0; --i) {
            Message& message = queue.messages[i];
            if (message.sent ? --message.countdown > 0 : ++message.unsentTicks < kUnsentTicks)
                continue;
            if (!message.sent) {
                artnet->cancelSend(message.sendID);
                queueOfSendId.remove(message.sendID);
            }
            expired.prepend(message);
            queue.messages.remove(i);
        }
        for (const Message& message : qAsConst(expired)) {
            ++timeouts;
            const int retries = message.retries + (message.sent ? 1 : 0);
            if (retries <= kMaxRetries)
                queueMessage(queue, message.pid, message.data, message.isGet, message.requestClass, retries);
        }
    }
}

void RdmEngineModel::poll()
{
    for (Queue& queue : queues)
        queueMessage(queue, E120::DeviceInfo, QByteArray(), true, RdmRequestClass::Background);
}

} // namespace KeltoTest
