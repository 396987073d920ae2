#pragma once

#include "sACN/sACNActiveUnis.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>

namespace KeltoManager::sACN {

class I_sACNStream;

// The sACN (E1.31) receiver and sender on UDP port 5568.
class I_sACN : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~I_sACN() override = default;

public Q_SLOTS:
    // Joins the universe's multicast group for the requester (a monitor, the generator), which
    // watches one universe at a time: its previous group is left unless another requester
    // still holds it. Universes outside 1..63999 are refused; the requester keeps its own.
    virtual void setReceiveUniverse(const QObject* requester, ushort universe) = 0;
    // The requester gives up its universe; the group is left once no requester holds it. A
    // requester that is destroyed gives its universe up by itself.
    virtual void releaseReceiveUniverse(const QObject* requester) = 0;
    // A stopped stream to `address` with a copy of `data` padded or cut to 512 slots, sending
    // the controller's one source CID; null when the universe is outside 1..63999. The
    // controller owns it.
    virtual KeltoManager::sACN::I_sACNStream* createStream(const QHostAddress& address, ushort universe, ushort intervalMs,
                                                           const QByteArray& data)
        = 0;
    // Stops the stream (a running one sends its three terminated packets) and deletes it once
    // control is back in the event loop, so it may be called from the stream's own signal. A
    // stream this controller does not hold is left alone.
    virtual void removeStream(KeltoManager::sACN::I_sACNStream* stream) = 0;
    // Sends one data packet of the stream now, with the stream's sequence number and options.
    virtual void sendDataPacket(const KeltoManager::sACN::I_sACNStream& stream) = 0;

Q_SIGNALS:
    // Every accepted data packet, whatever its universe. `dmxData` is the start code and the
    // slots that came: a short frame holds fewer than 513 bytes and is handed on as it is,
    // so every consumer pads to 513 itself. `sourceName` is the whole 64-byte field.
    void sACNDmxData(QByteArray dmxData, ushort universe, QByteArray src_CID, QByteArray sourceName, uchar seq, uchar prio,
                     QHostAddress srcIP);
    // Once for each universe entry a discovery packet creates, with the current sources.
    // The entry is freed when it expires: do not keep the pointer.
    void sACNActiveUni(QList<KeltoManager::sACN::sACNActiveUnis*> activeUniverses, KeltoManager::sACN::Universes* uni);
};

} // namespace KeltoManager::sACN
