#pragma once

#include "Logging/WarningLimiter.h"
#include "sACN/E131Packet.h"
#include "sACN/I_sACN.h"

#include <QHash>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUuid>

namespace KeltoManager::Network {
class I_NetworkAccess;
}

namespace KeltoManager::sACN {

// Receives E1.31 data and universe discovery on port 5568, watches one universe group at a
// time and owns the output streams. Parsing lives in E131Packet; this class keeps the state.
class sACN final : public I_sACN {
    Q_OBJECT
public:
    static constexpr int kMaxSources = 1024;
    static constexpr uchar kUniverseCountdown = 10; // ticks; an entry lives one tick longer
    static constexpr int kAgeingIntervalMs = 100;
    static constexpr int kStreamSlots = 512;
    static constexpr uchar kStreamPriority = 100;
    static constexpr const char* kStreamSourceName = "Veranto KeltoManager 2";

    // The process-wide controller on the system's network, made on first use.
    static sACN& instance();

    // `sourceCid` identifies this program as an sACN source: every stream sends it, so
    // receivers, which tell sources apart by CID, see one source for the whole run.
    sACN(Network::I_NetworkAccess& network, const QUuid& sourceCid, QObject* parent = nullptr);
    ~sACN() override;
    sACN(const sACN&) = delete;
    sACN& operator=(const sACN&) = delete;

    // The sources seen in universe discovery, in order of first appearance.
    const QList<sACNActiveUnis*>& activeSources() const { return sources; }
    QUuid sourceCid() const { return ownCid; }

public Q_SLOTS:
    void setReceiveUniverse(const QObject* requester, ushort universe) override;
    void releaseReceiveUniverse(const QObject* requester) override;
    I_sACNStream* createStream(const QHostAddress& address, ushort universe, ushort intervalMs, const QByteArray& data) override;
    void removeStream(KeltoManager::sACN::I_sACNStream* stream) override;
    void sendDataPacket(const KeltoManager::sACN::I_sACNStream& stream) override;
    // One 100 ms tick: counts every universe entry down and frees those already at 0. Its timer
    // runs only while entries are listed.
    void ageUniverses();
    void sacn_receive_packet(const QNetworkDatagram& datagram);

private:
    void takeDiscovery(const E131::DiscoveryPacket& discovery);
    // The source with that CID, added when new; null once the cap is reached.
    sACNActiveUnis* sourceFor(const QByteArray& cid);

    Network::I_NetworkAccess& network;
    const QUuid ownCid;
    QList<sACNActiveUnis*> sources;
    // One watched universe per requester; a group stays joined while any requester holds it.
    struct ReceiveRequest {
        ushort universe = 0;
        QMetaObject::Connection requesterGone;
    };
    QHash<const QObject*, ReceiveRequest> receiveRequests;
    QHash<ushort, int> receiveHolders;
    QTimer ageingTimer;
    QList<I_sACNStream*> streams;
    bool sourceCapLogged = false;
    // Lines that a datagram or a stream tick would repeat.
    Logging::WarningLimiter warnings;
};

} // namespace KeltoManager::sACN
