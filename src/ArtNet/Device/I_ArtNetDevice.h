#pragma once

#include "Config/DynamicConfig.h"
#include "Network/SilenceTimer.h"

#include <QHostAddress>
#include <QObject>
#include <QVector>

#include <functional>
#include <memory>

namespace KeltoManager::ArtNet {

class ArtRdmDevice;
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
    // Milliseconds of a monotonic clock, read to know how long ago the latest reply came; the
    // controller hands the network's listening clock, so a blocked event loop is no silence.
    void setClock(std::function<qint64()> clock) { silence->setClock(std::move(clock)); }

    // The RDM responders last seen behind this device; the controller owns them. Changed on
    // the GUI thread only.
    const QVector<ArtRdmDevice*>& rdmDevices() const { return responders; }
    // Appends the responder and raises "RDMDeviceCount" (a missing field counts as 0) by one.
    void addRdmDevice(ArtRdmDevice* responder);
    // Takes the responder off the list; "RDMDeviceCount" stays as it is.
    void removeRdmDevice(ArtRdmDevice* responder);

    // Starts RDM discovery over again; only USB interfaces discover on their own.
    virtual void forceDiscovery() {}
    // Drops a request that has not left yet; only USB interfaces keep queues of their own.
    virtual void cancelRequest(int sendID) { Q_UNUSED(sendID) }

Q_SIGNALS:
    void deviceOffline(KeltoManager::ArtNet::I_ArtNetDevice* device);

public Q_SLOTS:
    // The online timer's tick: once for every kOnlineIntervalMs of silence since the latest reply.
    virtual void deviceOnlineTimerTimeout() = 0;

protected:
    // A reply came: the online timer counts from now, and runs again if it was stopped.
    void markAlive();
    void stopOnlineTimer() { silence->stop(); }

    // A reply came since the last online-timer tick.
    bool alive = true;

private:
    Network::SilenceTimer* const silence;
    I_ArtNet* const owner;
    const Kind deviceKind;
    QHostAddress nodeAddress;
    const std::unique_ptr<Config::DynamicConfig> record;
    QVector<ArtRdmDevice*> responders;
};

} // namespace KeltoManager::ArtNet
