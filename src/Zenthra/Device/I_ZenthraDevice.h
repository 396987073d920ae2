#pragma once

#include "Config/I_DynamicConfig.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>

namespace KeltoManager::Zenthra {

// One Zenthra node seen this run. The controller creates and feeds it; everything else reads
// it through this interface and its record. Nodes live until the process ends.
class I_ZenthraDevice : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~I_ZenthraDevice() override = default;

    // Decode a configuration block (starting at its first byte) into the record. False, with
    // the record untouched, when the block is shorter than the layout kind reaches.
    virtual bool decodeConfigKind6(const QByteArray& block) = 0;
    virtual bool decodeConfigKind5(const QByteArray& block) = 0;
    virtual bool decodeConfigKind4(const QByteArray& block) = 0;
    virtual bool decodeConfigKind3(const QByteArray& block) = 0;
    virtual bool decodeConfigKind2(const QByteArray& block) = 0;
    virtual bool decodeConfigKind1(const QByteArray& block) = 0;
    virtual bool decodeConfigKind0(const QByteArray& block) = 0;
    // The record as a 1024-byte block of that layout kind (zeros for an unknown kind).
    virtual QByteArray encodeConfig(int layoutKind) = 0;

    virtual const QByteArray& mac() const = 0;
    virtual QHostAddress address() const = 0;
    virtual QHostAddress secondaryAddress() const = 0;
    virtual void setMac(const QByteArray& mac) = 0;
    virtual void setAddress(const QHostAddress& address) = 0;
    virtual void setSecondaryAddress(const QHostAddress& address) = 0;
    virtual bool macEquals(const QByteArray& mac) const = 0;
    // Compare IPv4 values; a null or non-IPv4 address counts as 0.
    virtual bool hasAddress(const QHostAddress& address) const = 0;
    virtual bool hasSecondaryAddress(const QHostAddress& address) const = 0;

    // The node keeps ownership of its record.
    virtual Config::I_DynamicConfig* config() const = 0;
    virtual int deviceType() const = 0;
    virtual quint16 statusWord() const = 0;
    virtual void setStatusWord(quint16 word) = 0;
    virtual quint16 protocolVersion() const = 0;
    virtual void setProtocolVersion(quint16 version) = 0;
    virtual bool isValid() const = 0;
    virtual bool isOnline() const = 0;
    // True re-arms the online timer; both store the flag.
    virtual void setAlive(bool alive) = 0;
    virtual bool isVirtual() const = 0;

public Q_SLOTS:
    virtual void deviceOnlineTimerTimeout() = 0;

Q_SIGNALS:
    void deviceOffline(KeltoManager::Zenthra::I_ZenthraDevice* device);
};

} // namespace KeltoManager::Zenthra
