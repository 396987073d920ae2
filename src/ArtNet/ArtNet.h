#pragma once

#include "ArtNet/I_ArtNet.h"
#include "ArtNet/Rdm/AckTimerList.h"
#include "ArtNet/RepeatFilter.h"
#include "ArtNet/SendQueue.h"
#include "Logging/WarningLimiter.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QTimer>

#include <functional>

namespace KeltoManager::Network {
class I_NetworkAccess;
}
namespace KeltoManager::Zenthra {
class I_Zenthra;
}

namespace KeltoManager::ArtNet {

class ArtNetDevice;
class SendPacer;
namespace Packets {
struct RdmReply;
}

// The Art-Net controller: finds nodes with ArtPoll and tracks them, turns received ArtDmx into
// ArtDmxData, paces its control traffic through a 16 ms send queue, and owns the output
// streams. On the RDM side it finds responders behind Zenthra nodes' RDM ports (ArtTodRequest,
// ArtTodData), ages them, routes the RDM engine's requests and turns ArtRdm replies into
// answers. Parsing and building live in Packets; this class keeps the state.
class ArtNet final : public I_ArtNet {
    Q_OBJECT
public:
    static constexpr int kPollIntervalMs = 4000;
    static constexpr int kSendQueueIntervalMs = 16;
    static constexpr int kTodRequestIntervalMs = 1000;
    static constexpr int kAckTimerTickMs = 100;
    static constexpr int kResponderTickMs = 100;
    // Nodes and responders are kept for the whole run; new ones beyond these are ignored.
    static constexpr int kMaxNodes = 4096;
    static constexpr int kMaxResponders = 32768;
    static inline const QHostAddress kUsbPlaceholderAddress{ QStringLiteral("1.2.3.4") };

    // The process-wide controller on the system's network, made on first use.
    static ArtNet& instance();

    // zenthra may be null: then only the nodes' own addresses identify senders.
    ArtNet(Network::I_NetworkAccess& network, Zenthra::I_Zenthra* zenthra, QObject* parent = nullptr);
    ~ArtNet() override;
    ArtNet(const ArtNet&) = delete;
    ArtNet& operator=(const ArtNet&) = delete;

    void cancelSend(int sendID) override;
    const QList<ArtRdmDevice*>& rdmDevices() const override { return responderList; }
    const QList<I_ArtNetDevice*>& devices() const override { return deviceList; }
    void removeStream(I_ArtNetStream* stream) override;
    uchar rdmGet(const QByteArray& uid, ushort pid, const QByteArray& data, int* sendID, uchar tn,
                 RdmRequestClass requestClass = RdmRequestClass::User) override;
    uchar rdmSet(const QByteArray& uid, ushort pid, const QByteArray& data, int* sendID, uchar tn,
                 RdmRequestClass requestClass = RdmRequestClass::User) override;
    void flushTod() override;
    I_ArtNetStream* createStream(const QHostAddress& address, quint16 port, quint16 universe, quint16 intervalMs,
                                 const QByteArray& levels) override;
    I_ArtNetDevice* addUSBDevice(I_UsbRdmInterface* usb) override;
    void removeUSBDevice(I_ArtNetDevice* device) override;

    // The listed Art-Net node (never a USB interface) that sent from `sender`: the first whose
    // address is the sender, or that of the Zenthra node with the sender as one of its
    // addresses. Null when none is.
    I_ArtNetDevice* findSendingNode(const QHostAddress& sender) const;
    void processPollReply(const QByteArray& datagram, const QHostAddress& sender);
    void processArtDmx(const QByteArray& datagram, const QHostAddress& sender);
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

    const SendQueue& sendQueue() const { return queue; }
    const AckTimerList& ackTimers() const { return announcedAnswers; }
    // Milliseconds of a monotonic clock: the repeat filter, the log limits and the overflow
    // gathers measure time with it. The nodes' silence is measured on the network's
    // listening clock.
    void setClock(std::function<qint64()> clock) { now = std::move(clock); }

public Q_SLOTS:
    void ArtOfflineSlot(KeltoManager::ArtNet::I_ArtNetDevice* artDevice) override;
    void ArtSendSlot(KeltoManager::ArtNet::I_ArtNetStream* stream) override;
    void art_receive_packet(const QNetworkDatagram& datagram) override;
    void usbResponderFound(KeltoManager::ArtNet::I_ArtNetDevice* usb, QByteArray uid) override;
    void usbResponderAnswered(KeltoManager::ArtNet::I_ArtNetDevice* usb, QByteArray uid) override;
    void usbRespondersOffline(KeltoManager::ArtNet::I_ArtNetDevice* usb, QVector<QByteArray> uids) override;
    void usbReply(KeltoManager::ArtNet::I_ArtNetDevice* usb, QByteArray uid, ushort PID, QByteArray data, bool ack,
                  uchar transID, bool isGet) override;
    void usbAckTimer(KeltoManager::ArtNet::I_ArtNetDevice* usb, QByteArray uid, ushort PID, uchar transID) override;
    void usbSent(int sendID) override;

    // Queues one ArtPoll for 255.255.255.255, unless one already waits.
    void sendArtPoll();
    // Queues ArtTodRequests for the RDM-port universes of the online Zenthra nodes.
    void sendTodRequest();
    // Sends the first queued datagram, announcing it with SentPacket first. The send queue's
    // timer runs only while datagrams wait.
    void sendQueueTick();
    // Counts the announced answers down and fetches at most one that is due. Its timer runs
    // only while answers are announced.
    void ackTimerTick();
    // Counts every responder down; one at 0 is reported offline, on every tick. Releases the
    // overflow parts of abandoned sequences. Its timer runs from the first responder on. The
    // count is of ticks, not of elapsed time: a blocked event loop fires a missed tick once, so
    // a stall costs one tick, never the responders that kept answering meanwhile.
    void rdmDeviceTimeoutTick();

private:
    void listDevice(I_ArtNetDevice* device);
    // Takes a USB interface off the list and clears its responders' parent.
    void forgetUsbDevice(const I_ArtNetDevice* device);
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
    void RDMProcessTIMER(ArtRdmDevice* record, I_ArtNetDevice* node, const Packets::RdmReply& reply);
    // Fetches the responder's queued message and remembers tn as a fetch.
    void queueQueuedMessageGet(const QHostAddress& address, quint16 portAddress, ArtRdmDevice* record, uchar tn);
    // A GET that continues what the responder is sending; dropped while the queue is full.
    void queueFollowUp(const QHostAddress& address, const ArtRdmDevice* record, quint16 pid, const QByteArray& data,
                       uchar tn);
    void indexAddress(ArtNetDevice* node, const QHostAddress& address);
    I_ArtNetDevice* firstListedAt(const QHostAddress& address, I_ArtNetDevice* best) const;

    Network::I_NetworkAccess& network;
    Zenthra::I_Zenthra* const zenthra;
    QList<I_ArtNetDevice*> deviceList;
    QHash<const void*, I_ArtNetDevice*> devicesByPointer;
    QList<I_ArtNetStream*> streams;
    RepeatFilter repeatFilter;
    SendQueue queue;
    // Children named after their member, so tests find them.
    QTimer* const pollTimer;
    QTimer* const todRequestTimer;
    SendPacer* const sendPacer;
    QTimer* const ackTimer;
    QTimer* const responderTimer;

    // The controller owns the records; one record per UID, found by the hash, since
    // thousands are listed every second.
    QList<ArtRdmDevice*> responderList;
    QHash<QByteArray, ArtRdmDevice*> respondersByUid;
    AckTimerList announcedAnswers;
    // Responders that may hold overflow parts.
    QSet<ArtRdmDevice*> gathering;
    int nextSendId = 0;

    // Network nodes by identity (MAC, or address for nodes that report no MAC), and by their
    // current IPv4 address in the order they were listed, so a datagram costs the same with
    // one node as with thousands.
    QHash<QByteArray, ArtNetDevice*> nodesByIdentity;
    QHash<quint32, QList<ArtNetDevice*>> nodesByAddress;
    QHash<const I_ArtNetDevice*, quint32> indexedAddress;
    QHash<const I_ArtNetDevice*, int> listingOrder;

    QSet<quint16> portsWithoutSocketWarned;
    bool nodeListFullLogged = false;
    bool responderListFullLogged = false;
    // Lines that network input or a full queue would repeat.
    Logging::WarningLimiter logLimiter;
    QElapsedTimer monotonic;
    std::function<qint64()> now;
};

} // namespace KeltoManager::ArtNet
