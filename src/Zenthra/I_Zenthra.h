#pragma once

#include "Zenthra/Device/I_ZenthraDevice.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QNetworkDatagram>
#include <QObject>

namespace KeltoManager::Zenthra {

using DeviceList = QList<I_ZenthraDevice*>;

// The Zenthra protocol controller: polls the network, keeps every node seen this run and
// sends what the user asks for.
class I_Zenthra : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~I_Zenthra() override = default;

    // Every node seen this run, in the order of first reply; nothing is ever removed.
    virtual const DeviceList* devices() const = 0;
    virtual void setPollInterval(int milliseconds) = 0;
    // Sends the node's configuration (unless it is virtual), then emits deviceConfigChanged.
    virtual void sendDeviceConfig(KeltoManager::Zenthra::I_ZenthraDevice* device) = 0;
    virtual void sendIdentify(const QByteArray& mac) = 0;
    virtual void sendCommand(const QByteArray& mac, quint16 first, quint16 second) = 0;
    // The first node whose secondary address (when its record has "IPAddress_Secondary")
    // or address has the same IPv4 value; null when none has.
    virtual KeltoManager::Zenthra::I_ZenthraDevice* findDeviceByAddress(const QHostAddress& address) const = 0;
    virtual void addDevice(KeltoManager::Zenthra::I_ZenthraDevice* device) = 0;

public Q_SLOTS:
    virtual void zt_receive_packet(const QNetworkDatagram& datagram) = 0;
    virtual void ztmcast_receive_packet(const QNetworkDatagram& datagram) = 0;
    virtual void zenthraDevice_deviceOffline(KeltoManager::Zenthra::I_ZenthraDevice* device) = 0;
    virtual qulonglong sendPollPacket() = 0;

Q_SIGNALS:
    void deviceAdded(KeltoManager::Zenthra::I_ZenthraDevice* device);
    void deviceOffline(KeltoManager::Zenthra::I_ZenthraDevice* device);
    void deviceOnline(KeltoManager::Zenthra::I_ZenthraDevice* device);
    void deviceConfigChanged(KeltoManager::Zenthra::I_ZenthraDevice* device);
};

} // namespace KeltoManager::Zenthra
