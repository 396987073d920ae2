#pragma once

#include "ArtNet/I_ArtNet.h"
#include "ArtNet/RepeatFilter.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QTimer>

#include <deque>
#include <functional>

namespace KeltoManager::Network {
class I_NetworkAccess;
}
namespace KeltoManager::Zenthra {
class I_Zenthra;
}

namespace KeltoManager::ArtNet {

class ArtNetDevice;

// One datagram waiting in the send queue; every one goes to port 6454.
struct QueuedDatagram {
    QHostAddress address;
    QByteArray data;
    // -1 when no request waits for it.
    int sendID = -1;
};

// The Art-Net controller: finds nodes with ArtPoll and tracks them, turns received ArtDmx into
// ArtDmxData, paces its control traffic through a 16 ms send queue, and owns the output
// streams. Parsing and building live in Packets; this class keeps the state.
class ArtNet final : public I_ArtNet {
    Q_OBJECT
public:
    static constexpr int kPollIntervalMs = 4000;
    static constexpr int kSendQueueIntervalMs = 16;
    static inline const QHostAddress kUsbPlaceholderAddress{ QStringLiteral("1.2.3.4") };

    // The process-wide controller on the system's network, made on first use.
    static ArtNet& instance();

    // zenthra may be null: then only the nodes' own addresses identify senders.
    ArtNet(Network::I_NetworkAccess& network, Zenthra::I_Zenthra* zenthra, QObject* parent = nullptr);
    ~ArtNet() override;
    ArtNet(const ArtNet&) = delete;
    ArtNet& operator=(const ArtNet&) = delete;

    const QList<I_ArtNetDevice*>& devices() const override { return deviceList; }
    I_ArtNetStream* createStream(const QHostAddress& address, quint16 port, quint16 universe, quint16 intervalMs,
                                 const QByteArray& levels) override;
    void removeStream(I_ArtNetStream* stream) override;
    I_ArtNetDevice* addUSBDevice(I_UsbRdmInterface* usb) override;
    void removeUSBDevice(I_ArtNetDevice* device) override;

    // The listed Art-Net node (never a USB interface) that sent from `sender`: the first whose
    // address is the sender, or that of the Zenthra node with the sender as one of its
    // addresses. Null when none is.
    I_ArtNetDevice* findSendingNode(const QHostAddress& sender) const;
    void processPollReply(const QByteArray& datagram, const QHostAddress& sender);
    void processArtDmx(const QByteArray& datagram, const QHostAddress& sender);

    const std::deque<QueuedDatagram>& sendQueue() const { return queue; }
    // Milliseconds of a monotonic clock; the repeat filter measures its window with it.
    void setClock(std::function<qint64()> clock) { now = std::move(clock); }

public Q_SLOTS:
    void ArtOfflineSlot(KeltoManager::ArtNet::I_ArtNetDevice* artDevice) override;
    void ArtSendSlot(KeltoManager::ArtNet::I_ArtNetStream* stream) override;
    void art_receive_packet(const QNetworkDatagram& datagram) override;
    // Queues one ArtPoll for 255.255.255.255.
    void sendArtPoll();
    // Sends the first queued datagram, announcing it with SentPacket first.
    void sendQueueTick();

private:
    void queueDatagram(const QHostAddress& address, const QByteArray& data, int sendID);
    void indexAddress(ArtNetDevice* node, const QHostAddress& address);
    I_ArtNetDevice* firstListedAt(const QHostAddress& address, I_ArtNetDevice* best) const;

    Network::I_NetworkAccess& network;
    Zenthra::I_Zenthra* const zenthra;
    QList<I_ArtNetDevice*> deviceList;
    QList<I_ArtNetStream*> streams;
    RepeatFilter repeatFilter;
    std::deque<QueuedDatagram> queue;
    QTimer pollTimer;
    QTimer sendQueueTimer;

    // Network nodes by identity (MAC, or address for nodes that report no MAC), and by their
    // current IPv4 address in the order they were listed, so a datagram costs the same with
    // one node as with thousands.
    QHash<QByteArray, ArtNetDevice*> nodesByIdentity;
    QHash<quint32, QList<ArtNetDevice*>> nodesByAddress;
    QHash<const I_ArtNetDevice*, quint32> indexedAddress;
    QHash<const I_ArtNetDevice*, int> listingOrder;

    QSet<quint16> portsWithoutSocketWarned;
    QElapsedTimer monotonic;
    std::function<qint64()> now;
};

} // namespace KeltoManager::ArtNet
