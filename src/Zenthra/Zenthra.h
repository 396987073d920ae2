#pragma once

#include "Config/RecordSnapshot.h"
#include "Logging/WarningLimiter.h"
#include "Network/I_NetworkAccess.h"
#include "Zenthra/I_Zenthra.h"
#include "Zenthra/Protocol/ZenthraPackets.h"

#include <QHash>
#include <QTimer>

namespace KeltoManager::Zenthra {

class Zenthra : public I_Zenthra {
    Q_OBJECT
public:
    static constexpr int kDefaultPollIntervalMs = 1000;
    // Replies from more nodes than this are ignored: every node is kept for the whole run.
    static constexpr int kMaxDevices = 4096;

    explicit Zenthra(Network::I_NetworkAccess& network);
    // The process-wide controller on the system's network, made on first use.
    static Zenthra* instance();
    // Nodes live until the process ends, as every pointer handed out to scripts relies on.
    ~Zenthra() override = default;

    const DeviceList* devices() const override { return &deviceList; }
    void setPollInterval(int milliseconds) override;
    void sendDeviceConfig(I_ZenthraDevice* device) override;
    void sendIdentify(const QByteArray& mac) override;
    void sendCommand(const QByteArray& mac, quint16 first, quint16 second) override;
    I_ZenthraDevice* findDeviceByAddress(const QHostAddress& address) const override;
    void addDevice(I_ZenthraDevice* device) override;

    // The silence after which a node counts as offline, for nodes known and to come.
    void setOnlineTimeout(int milliseconds);

public Q_SLOTS:
    void zt_receive_packet(const QNetworkDatagram& datagram) override;
    void ztmcast_receive_packet(const QNetworkDatagram& datagram) override;
    void zenthraDevice_deviceOffline(KeltoManager::Zenthra::I_ZenthraDevice* device) override;
    qulonglong sendPollPacket() override;

private:
    // What each node's last decoded reply carried and left in its record: most replies repeat it.
    struct LastReply {
        int kind = -1;
        int interfaceIndex = -1;
        QByteArray block;
        Config::RecordSnapshot record;
    };

    // Decodes a node's block into its record, reports a change, and remembers the reply.
    // `last` is the node's last reply while its record still holds what that left.
    void decodeReply(I_ZenthraDevice* device, int kind, const QByteArray& block, const LastReply* last, bool isNew,
                     const ZenthraReplyHeader& header, int interfaceIndex);
    // The node's last reply, when it was of that kind, came in on that interface, and the
    // record has not been written to since; otherwise null.
    const LastReply* heldLastReply(const I_ZenthraDevice* device, int kind, int interfaceIndex) const;
    void rememberReply(const I_ZenthraDevice* device, int kind, const QByteArray& block, int interfaceIndex);
    void broadcast(const QByteArray& datagram);
    I_ZenthraDevice* findDeviceByMac(const QByteArray& mac) const;
    I_ZenthraDevice* createDevice(int deviceType, quint16 protocolVersion, const QByteArray& mac);
    void listDevice(I_ZenthraDevice* device);
    void writeReplyFields(I_ZenthraDevice* device, const QByteArray& mac, int interfaceIndex);
    // A line that replies would repeat may be written now.
    bool mayLog(const QString& subject);

    Network::I_NetworkAccess& network;
    QTimer* pollTimer;
    DeviceList deviceList;
    // Every reply looks its node up: by hash, not by a walk of thousands.
    QHash<QByteArray, I_ZenthraDevice*> devicesByMac;
    QHash<const I_ZenthraDevice*, LastReply> lastReplies;
    bool listFullLogged = false;
    Logging::WarningLimiter logLimiter;
    int onlineTimeoutMs;
};

} // namespace KeltoManager::Zenthra
