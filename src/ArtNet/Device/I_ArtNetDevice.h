#pragma once

#include "Config/DynamicConfig.h"

#include <QHostAddress>
#include <QObject>
#include <QTimer>

#include <memory>

namespace KeltoManager::ArtNet {

class I_ArtNet;

// One entry of the Art-Net controller's device list: an Art-Net node (kind 0) or a USB
// DMX/RDM interface (kind 1). Its record holds the fields of the node's last ArtPollReply.
class I_ArtNetDevice : public QObject {
    Q_OBJECT
public:
    enum Kind : qint32 {
        NetworkNode = 0,
        UsbInterface = 1,
    };
    // The online timer repeats at this interval; a node is reported offline at the second tick
    // without a reply.
    static constexpr int kOnlineIntervalMs = 6000;

    // Starts the online timer and reports deviceOffline to the controller's ArtOfflineSlot.
    I_ArtNetDevice(I_ArtNet* controller, Kind kind);
    ~I_ArtNetDevice() override;

    I_ArtNet* controller() const { return owner; }
    Kind kind() const { return deviceKind; }
    QHostAddress address() const { return nodeAddress; }
    void setAddress(const QHostAddress& address) { nodeAddress = address; }
    Config::I_DynamicConfig* config() const { return record.get(); }

Q_SIGNALS:
    void deviceOffline(KeltoManager::ArtNet::I_ArtNetDevice* device);

public Q_SLOTS:
    // The online timer's tick.
    virtual void deviceOnlineTimerTimeout() = 0;

protected:
    QTimer* const timer;
    // A reply came since the last online-timer tick.
    bool alive = true;

private:
    I_ArtNet* const owner;
    const Kind deviceKind;
    QHostAddress nodeAddress;
    const std::unique_ptr<Config::DynamicConfig> record;
};

} // namespace KeltoManager::ArtNet
