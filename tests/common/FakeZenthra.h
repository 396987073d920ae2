/*
 * Replaces the Zenthra controller and its nodes with plain in-memory objects. A test fills the
 * node list with addNode() or addDevice(), and the code under test reads it through devices() or
 * looks nodes up by address. Commands, identifies and polls are only noted for the test to check,
 * while configuration and offline calls are turned straight into signals. The controller owns the
 * nodes and deletes them when it goes.
 */
#pragma once

#include "Config/DynamicConfig.h"
#include "Zenthra/I_Zenthra.h"

#include <QList>

#include <memory>

namespace KeltoTest {

// A Zenthra node with settable addresses and record, for controllers that read the node list.
class FakeZenthraDevice : public KeltoManager::Zenthra::I_ZenthraDevice {
public:
    explicit FakeZenthraDevice(int type = 6) : type(type) {}

    bool decodeConfigKind6(const QByteArray&) override { return false; }
    bool decodeConfigKind5(const QByteArray&) override { return false; }
    bool decodeConfigKind4(const QByteArray&) override { return false; }
    bool decodeConfigKind3(const QByteArray&) override { return false; }
    bool decodeConfigKind2(const QByteArray&) override { return false; }
    bool decodeConfigKind1(const QByteArray&) override { return false; }
    bool decodeConfigKind0(const QByteArray&) override { return false; }
    // The content is the same for any argument: 1024 zero bytes, not derived from the record.
    QByteArray encodeConfig(int) override { return QByteArray(1024, '\0'); }

    const QByteArray& mac() const override { return macBytes; }
    QHostAddress address() const override { return primary; }
    QHostAddress secondaryAddress() const override { return secondary; }
    void setMac(const QByteArray& mac) override { macBytes = mac; }
    void setAddress(const QHostAddress& address) override { primary = address; }
    void setSecondaryAddress(const QHostAddress& address) override { secondary = address; }
    bool macEquals(const QByteArray& mac) const override { return mac == macBytes; }
    bool hasAddress(const QHostAddress& address) const override { return sameIPv4(primary, address); }
    bool hasSecondaryAddress(const QHostAddress& address) const override { return sameIPv4(secondary, address); }

    // The node keeps ownership; the pointer is good only while the node lives and its record is
    // not replaced.
    KeltoManager::Config::I_DynamicConfig* config() const override { return record.get(); }
    int deviceType() const override { return type; }
    quint16 statusWord() const override { return 0; }
    void setStatusWord(quint16) override {}
    quint16 protocolVersion() const override { return 4; }
    void setProtocolVersion(quint16) override {}
    bool isValid() const override { return true; }
    bool isOnline() const override { return online; }
    void setAlive(bool alive) override { online = alive; }
    bool isVirtual() const override { return false; }
    void deviceOnlineTimerTimeout() override {}

    int type;
    bool online = true;
    QByteArray macBytes;
    QHostAddress primary;
    QHostAddress secondary;
    std::unique_ptr<KeltoManager::Config::DynamicConfig> record = std::make_unique<KeltoManager::Config::DynamicConfig>();

private:
    static bool sameIPv4(const QHostAddress& a, const QHostAddress& b) { return a.toIPv4Address() == b.toIPv4Address(); }
};

// A Zenthra controller that only holds nodes: nothing is sent or received.
class FakeZenthra : public KeltoManager::Zenthra::I_Zenthra {
public:
    // Covers nodes passed to addDevice() too, so those must be allocated with new and not deleted
    // elsewhere.
    ~FakeZenthra() override { qDeleteAll(nodes); }

    // Puts a node in the list without emitting deviceAdded, which suits nodes that exist before
    // the code under test connects; addDevice() announces its node. The returned pointer stays
    // owned by the controller.
    FakeZenthraDevice* addNode(const QHostAddress& address, const QHostAddress& secondary = QHostAddress(), int type = 6)
    {
        auto* node = new FakeZenthraDevice(type);
        node->primary = address;
        node->secondary = secondary;
        nodes.append(node);
        return node;
    }

    const KeltoManager::Zenthra::DeviceList* devices() const override { return &nodes; }
    void setPollInterval(int) override {}
    // Nothing is encoded or stored here: the signal is emitted during the call, as if the node had
    // confirmed its configuration at once.
    void sendDeviceConfig(KeltoManager::Zenthra::I_ZenthraDevice* device) override { Q_EMIT deviceConfigChanged(device); }
    void sendIdentify(const QByteArray& mac) override { identified.append(mac); }
    void sendCommand(const QByteArray& mac, quint16 first, quint16 second) override { commands.append({ mac, first, second }); }
    KeltoManager::Zenthra::I_ZenthraDevice* findDeviceByAddress(const QHostAddress& address) const override
    {
        for (KeltoManager::Zenthra::I_ZenthraDevice* node : nodes) {
            // The first match in list order wins. The null check keeps a node without a secondary
            // address from matching through the value 0 when the address asked for also converts
            // to 0.
            if ((!node->secondaryAddress().isNull() && node->hasSecondaryAddress(address)) || node->hasAddress(address))
                return node;
        }
        return nullptr;
    }
    void addDevice(KeltoManager::Zenthra::I_ZenthraDevice* device) override
    {
        nodes.append(device);
        Q_EMIT deviceAdded(device);
    }
    void zt_receive_packet(const QNetworkDatagram&) override {}
    void ztmcast_receive_packet(const QNetworkDatagram&) override {}
    // Only announces the node; it stays in the list and its online flag is not touched.
    void zenthraDevice_deviceOffline(KeltoManager::Zenthra::I_ZenthraDevice* device) override { Q_EMIT deviceOffline(device); }
    // Returns the count including this poll, so the first call gives 1.
    qulonglong sendPollPacket() override { return ++polls; }

    KeltoManager::Zenthra::DeviceList nodes;
    // The MAC of every identify asked for.
    QList<QByteArray> identified;
    struct Command {
        QByteArray mac;
        quint16 first;
        quint16 second;
    };
    QList<Command> commands;
    // Polls asked for.
    qulonglong polls = 0;
};

} // namespace KeltoTest
