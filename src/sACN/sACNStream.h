#pragma once

#include "sACN/I_sACNStream.h"

#include <QTimer>

namespace KeltoManager::sACN {

class I_sACN;

// Each tick has the controller send one packet, reports it and advances the sequence.
class sACNStream final : public I_sACNStream {
    Q_OBJECT
public:
    // Why an address is refused (see E131::isDataDestination), for the log.
    static constexpr const char* kRefusedAddressReason = "sACN data goes to IPv4 addresses of universes 1 to 63999 only";

    // `sourceCid` is the controller's, the same for all its streams.
    sACNStream(I_sACN& controller, const QUuid& sourceCid, const QHostAddress& address, ushort universe, ushort intervalMs,
               const QByteArray& data, QObject* parent = nullptr);

    QHostAddress address() const override { return destination; }
    ushort port() const override { return destinationPort; }
    ushort universe() const override { return universeNumber; }
    ushort interval() const override { return intervalMs; }
    QByteArray& data() override { return slotValues; }
    const QByteArray& data() const override { return slotValues; }
    QUuid CID() const override { return cid; }
    uchar sequence() const override { return nextSequence; }
    quint8 options() const override { return packetOptions; }

public Q_SLOTS:
    // An address of no valid universe, or the discovery group, is refused and logged.
    void setAddress(const QHostAddress& address) override;
    void setPort(ushort port) override { destinationPort = port; }
    void setUniverse(ushort universe) override { universeNumber = universe; }
    void setInterval(ushort interval) override { intervalMs = interval; }
    void stop() override;
    void start() override { timer.start(intervalMs); }
    void setData(const QByteArray& data) override { slotValues = data; }
    void timerSlot();

private:
    void sendTermination();

    I_sACN& controller;
    QHostAddress destination;
    ushort destinationPort = 0;
    ushort universeNumber;
    ushort intervalMs;
    QByteArray slotValues;
    QTimer timer{ this }; // a child, so the running interval can be looked at
    const QUuid cid;
    uchar nextSequence = 0;
    quint8 packetOptions = 0;
    // A stop from a receiver of `send` comes before the tick's packet has advanced the
    // sequence: the tick sends the end once it has.
    bool inTick = false;
    bool endAfterTick = false;
};

} // namespace KeltoManager::sACN
