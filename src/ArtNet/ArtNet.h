#pragma once

#include "ArtNet/ArtNetResponders.h"
#include "ArtNet/I_ArtNet.h"
#include "ArtNet/RepeatFilter.h"
#include "ArtNet/SendQueue.h"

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

// The Art-Net controller: finds nodes with ArtPoll and tracks them, turns received ArtDmx into
// ArtDmxData, paces its control traffic through a 16 ms send queue, and owns the output
// streams. On the RDM side it asks Zenthra nodes' RDM ports for their responders
// (ArtTodRequest); what they answer, the responder table, request routing and replies are
// its ArtNetResponders'. Parsing and building live in Packets; this class keeps the state.
class ArtNet final : public I_ArtNet {
    Q_OBJECT
public:
    static constexpr int kPollIntervalMs = 4000;
    static constexpr int kSendQueueIntervalMs = 16;
    static constexpr int kTodRequestIntervalMs = 1000;
    static constexpr int kAckTimerTickMs = ArtNetResponders::kAckTimerTickMs;
    static constexpr int kResponderTickMs = ArtNetResponders::kResponderTickMs;
    // Nodes and responders are kept for the whole run; new ones beyond these are ignored.
    static constexpr int kMaxNodes = 4096;
    static constexpr int kMaxResponders = ArtNetResponders::kMaxResponders;
    static inline const QHostAddress kUsbPlaceholderAddress{ QStringLiteral("1.2.3.4") };

    // The process-wide controller on the system's network, made on first use.
    static ArtNet& instance();

    // zenthra may be null: then only the nodes' own addresses identify senders.
    ArtNet(Network::I_NetworkAccess& network, Zenthra::I_Zenthra* zenthra, QObject* parent = nullptr);
    ~ArtNet() override;
    ArtNet(const ArtNet&) = delete;
    ArtNet& operator=(const ArtNet&) = delete;

    void cancelSend(int sendID) override;
    const QList<ArtRdmDevice*>& rdmDevices() const override;
    const QList<I_ArtNetDevice*>& devices() const override { return deviceList; }
    I_ArtNetDevice* findDevice(const void* pointer) const override { return devicesByPointer.value(pointer); }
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

    const SendQueue& sendQueue() const { return queue; }
    const RDM::AckTimerList& ackTimers() const;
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
    // ArtNetResponders::ackTimerTick and rdmDeviceTimeoutTick.
    void ackTimerTick();
    void rdmDeviceTimeoutTick();

private:
    void listDevice(I_ArtNetDevice* device);
    // Takes a USB interface off the list and clears its responders' parent.
    void forgetUsbDevice(const I_ArtNetDevice* device);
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
    // Owns the responder records.
    ArtNetResponders* const responders;

    // Network nodes by identity (MAC, or address for nodes that report no MAC), and by their
    // current IPv4 address in the order they were listed, so a datagram costs the same with
    // one node as with thousands.
    QHash<QByteArray, ArtNetDevice*> nodesByIdentity;
    QHash<quint32, QList<ArtNetDevice*>> nodesByAddress;
    QHash<const I_ArtNetDevice*, quint32> indexedAddress;
    QHash<const I_ArtNetDevice*, int> listingOrder;

    QSet<quint16> portsWithoutSocketWarned;
    bool nodeListFullLogged = false;
    QElapsedTimer monotonic;
    std::function<qint64()> now;
};

} // namespace KeltoManager::ArtNet
