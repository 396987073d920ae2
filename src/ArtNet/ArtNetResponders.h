#pragma once

#include "ArtNet/I_ArtNet.h"
#include "ArtNet/SendQueue.h"
#include "Logging/WarningLimiter.h"
#include "RDM/AckTimerList.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <functional>

namespace KeltoManager::Zenthra {
class I_Zenthra;
}
namespace KeltoManager::RDM {
struct RdmReply;
}

namespace KeltoManager::ArtNet {

class SendPacer;

// The responder side of the Art-Net controller: the responder table and its ageing, routing
// the RDM engine's requests to a node (as ArtRdm through the controller's send queue) or a USB
// interface, turning ArtRdm replies into answers (ACK_TIMER fetches, ACK_OVERFLOW gathering)
// and taking the USB road's reports. The controller owns it and forwards to it.
class ArtNetResponders final : public QObject {
    Q_OBJECT
public:
    static constexpr int kAckTimerTickMs = 100;
    static constexpr int kResponderTickMs = 100;
    // Responders are kept for the whole run; new ones beyond this are ignored.
    static constexpr int kMaxResponders = 32768;

    // `controller` lists the nodes and USB interfaces the responders sit behind; ArtRdm leaves
    // through `queue`, paced by `sendPacer`. zenthra may be null. `clock` gives milliseconds
    // of a monotonic clock.
    ArtNetResponders(const I_ArtNet& controller, SendQueue& queue, SendPacer& sendPacer, Zenthra::I_Zenthra* zenthra,
                     std::function<qint64()> clock, QObject* parent);
    ~ArtNetResponders() override;
    ArtNetResponders(const ArtNetResponders&) = delete;
    ArtNetResponders& operator=(const ArtNetResponders&) = delete;

    const QList<ArtRdmDevice*>& rdmDevices() const { return responderList; }
    uchar rdmGet(const QByteArray& uid, ushort pid, const QByteArray& data, int* sendID, uchar tn,
                 RdmRequestClass requestClass);
    uchar rdmSet(const QByteArray& uid, ushort pid, const QByteArray& data, int* sendID, uchar tn,
                 RdmRequestClass requestClass);
    // ArtTodData from `node` (null when the sender is not listed).
    void TODProcessor(const QByteArray& datagram, I_ArtNetDevice* node);
    // An ArtRdm reply from `node` (null when the sender is not listed).
    void processArtRdm(const QByteArray& datagram, I_ArtNetDevice* node);
    // Queues an ArtRdm of that class for the node at `address` and takes a send id for it,
    // written to `sendID` (which may be null). Returns tn. Parameter data over 231 bytes
    // cannot be framed: it is logged and nothing is queued. A class the full queue does not
    // take is not queued either, and takes no send id.
    uchar queueArtRdm(const QHostAddress& address, quint16 portAddress, const QByteArray& uid, quint8 commandClass,
                      quint16 pid, const QByteArray& data, uchar tn, int* sendID, SendClass sendClass);
    // The device left the controller's list: its responders keep no pointer to it.
    void forgetParent(const I_ArtNetDevice* device);

    const RDM::AckTimerList& ackTimers() const { return announcedAnswers; }

    // As the controller's usb* slots.
    void usbResponderFound(I_ArtNetDevice* usb, const QByteArray& uid);
    void usbResponderAnswered(I_ArtNetDevice* usb, const QByteArray& uid);
    void usbRespondersOffline(I_ArtNetDevice* usb, const QVector<QByteArray>& uids);
    void usbReply(I_ArtNetDevice* usb, const QByteArray& uid, ushort PID, const QByteArray& data, bool ack,
                  uchar transID, bool isGet);
    void usbAckTimer(I_ArtNetDevice* usb, const QByteArray& uid, ushort PID, uchar transID);

    // Counts the announced answers down and fetches at most one that is due. Its timer runs
    // only while answers are announced.
    void ackTimerTick();
    // Counts every responder down; one at 0 is reported offline, on every tick. Releases the
    // overflow parts of abandoned sequences. Its timer runs from the first responder on. The
    // count is of ticks, not of elapsed time: a blocked event loop fires a missed tick once, so
    // a stall costs one tick, never the responders that kept answering meanwhile.
    void rdmDeviceTimeoutTick();

Q_SIGNALS:
    // The controller's signals of the same names.
    void ArtRDMDeviceAdded(KeltoManager::ArtNet::ArtRdmDevice* device, KeltoManager::ArtNet::I_ArtNetDevice* artDevice);
    void ArtRDMDeviceOnline(KeltoManager::ArtNet::ArtRdmDevice* device, KeltoManager::ArtNet::I_ArtNetDevice* artDevice);
    void ArtRDMDeviceOffline(KeltoManager::ArtNet::ArtRdmDevice* device, KeltoManager::ArtNet::I_ArtNetDevice* artDevice);
    void RDM_REQUEST_REPLY(KeltoManager::ArtNet::ArtRdmDevice* rdmDevice, ushort PID, QByteArray data, bool ack,
                           uchar transID, bool isGet);
    void RDM_GET_ACK_TIMER_REPLY(KeltoManager::ArtNet::ArtRdmDevice* rdmDevice, ushort PID, uchar transID);

private:
    // A line that network input or a full queue would repeat may be written now.
    bool mayLog(const QString& subject);
    // False, with a log line, when the full queue does not take that class now.
    bool queueTakes(SendClass sendClass);
    // Parameter data longer than one RDM message holds cannot be sent on either road; the
    // message length byte would wrap. False, with a log line, for such data.
    bool fitsOneMessage(quint16 pid, const QByteArray& data);
    int takeSendId();
    uchar routeRequest(const QByteArray& uid, quint8 commandClass, ushort pid, const QByteArray& data, int* sendID,
                       uchar tn, RdmRequestClass requestClass);
    void updateZenthraResponderCount(const I_ArtNetDevice* node, quint8 port, int count);
    void sightOnNode(const QByteArray& uid, I_ArtNetDevice* node, quint16 portAddress);
    // Null, logged once, when the list is full.
    ArtRdmDevice* createResponder(const QByteArray& uid, I_ArtNetDevice* parent);
    // Moves the record from its parent (if it still has one) to `parent`.
    void adoptResponder(ArtRdmDevice* record, I_ArtNetDevice* parent);
    // The record with that UID if it is listed behind `parent`; otherwise null.
    ArtRdmDevice* responderBehind(const I_ArtNetDevice* parent, const QByteArray& uid) const;
    // The device is listed by the controller.
    bool isListed(const I_ArtNetDevice* device) const { return controller.findDevice(device) != nullptr; }
    void RDMProcessTIMER(ArtRdmDevice* record, I_ArtNetDevice* node, const RDM::RdmReply& reply);
    // Fetches the responder's queued message and remembers tn as a fetch.
    void queueQueuedMessageGet(const QHostAddress& address, quint16 portAddress, ArtRdmDevice* record, uchar tn);
    // A GET that continues what the responder is sending; dropped while the queue is full.
    void queueFollowUp(const QHostAddress& address, const ArtRdmDevice* record, quint16 pid, const QByteArray& data,
                       uchar tn);

    const I_ArtNet& controller;
    SendQueue& queue;
    SendPacer& sendPacer;
    Zenthra::I_Zenthra* const zenthra;
    const std::function<qint64()> now;
    // Children named after their member, so tests find them.
    QTimer* const ackTimer;
    QTimer* const responderTimer;

    // One record per UID, found by the hash, since thousands are listed every second.
    QList<ArtRdmDevice*> responderList;
    QHash<QByteArray, ArtRdmDevice*> respondersByUid;
    RDM::AckTimerList announcedAnswers;
    // Responders that may hold overflow parts.
    QSet<ArtRdmDevice*> gathering;
    int nextSendId = 0;
    bool responderListFullLogged = false;
    // Lines that network input or a full queue would repeat.
    Logging::WarningLimiter logLimiter;
};

} // namespace KeltoManager::ArtNet
