#pragma once

#include "Config/DynamicConfig.h"
#include "Network/SilenceTimer.h"
#include "Zenthra/Device/I_ZenthraDevice.h"

#include <functional>
#include <memory>

namespace KeltoManager::Zenthra {

class ZenthraDevice : public I_ZenthraDevice {
    Q_OBJECT
public:
    static constexpr int kDefaultOnlineTimeoutMs = 5000;

    ZenthraDevice(int deviceType, quint16 protocolVersion);
    ~ZenthraDevice() override;

    bool decodeConfigKind6(const QByteArray& block) override;
    bool decodeConfigKind5(const QByteArray& block) override;
    bool decodeConfigKind4(const QByteArray& block) override;
    bool decodeConfigKind3(const QByteArray& block) override;
    bool decodeConfigKind2(const QByteArray& block) override;
    bool decodeConfigKind1(const QByteArray& block) override;
    bool decodeConfigKind0(const QByteArray& block) override;
    QByteArray encodeConfig(int layoutKind) override;
    // Decodes only the slots whose bytes differ from `previous`, the block of that kind last
    // decoded into the record, which nothing has written to since.
    bool decodeConfigChanges(int layoutKind, const QByteArray& block, const QByteArray& previous);

    const QByteArray& mac() const override { return macAddress; }
    QHostAddress address() const override { return currentAddress; }
    QHostAddress secondaryAddress() const override { return secondAddress; }
    void setMac(const QByteArray& mac) override { macAddress = mac; }
    void setAddress(const QHostAddress& address) override { currentAddress = address; }
    void setSecondaryAddress(const QHostAddress& address) override { secondAddress = address; }
    bool macEquals(const QByteArray& mac) const override { return macAddress == mac; }
    bool hasAddress(const QHostAddress& address) const override;
    bool hasSecondaryAddress(const QHostAddress& address) const override;

    Config::I_DynamicConfig* config() const override { return record.get(); }
    int deviceType() const override { return type; }
    quint16 statusWord() const override { return status; }
    void setStatusWord(quint16 word) override { status = word; }
    quint16 protocolVersion() const override { return version; }
    void setProtocolVersion(quint16 protocolVersion) override { version = protocolVersion; }
    bool isValid() const override { return true; }
    bool isOnline() const override { return online; }
    void setAlive(bool alive) override;
    bool isVirtual() const override { return false; }

    // The silence after which the node counts as offline; shortened by tests.
    void setOnlineTimeout(int milliseconds);
    // Milliseconds of a monotonic clock its silence is measured on; the controller hands the
    // network's listening clock, so a blocked event loop is no silence. An empty one is the
    // node's own.
    void setClock(std::function<qint64()> clock) { silence->setClock(std::move(clock)); }

public Q_SLOTS:
    void deviceOnlineTimerTimeout() override;

private:
    QByteArray macAddress;
    QHostAddress currentAddress;
    QHostAddress secondAddress;
    std::unique_ptr<Config::DynamicConfig> record;
    int type;
    quint16 status = 0;
    quint16 version;
    Network::SilenceTimer* silence;
    bool online = true;
};

} // namespace KeltoManager::Zenthra
