#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QUuid>

namespace KeltoManager::sACN {

// One DMX universe sent periodically as E1.31 data packets. Created through the sACN
// controller, stopped; the packets go to port 5568 of `address`, and their universe field
// is the low 16 bits of that address (not `universe`). A running stream that stops ends as
// E1.31 asks: three packets marked Stream_Terminated, then nothing.
class I_sACNStream : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~I_sACNStream() override = default;

    virtual QHostAddress address() const = 0;
    virtual ushort port() const = 0;
    virtual ushort universe() const = 0;
    virtual ushort interval() const = 0;
    // The slot values; callers write into the array itself. Up to 512 of them are sent.
    virtual QByteArray& data() = 0;
    virtual const QByteArray& data() const = 0;
    // The source's CID: the controller's, the same for every stream of the run, so receivers
    // see one source however often the streams are made again.
    virtual QUuid CID() const = 0;
    // The sequence number the next packet carries.
    virtual uchar sequence() const = 0;
    // The Options field the next packet carries: Stream_Terminated while the stream ends.
    virtual quint8 options() const = 0;

public Q_SLOTS:
    // Takes effect with the next packet.
    virtual void setAddress(const QHostAddress& address) = 0;
    // Kept for callers only: packets always go to port 5568.
    virtual void setPort(ushort port) = 0;
    virtual void setUniverse(ushort universe) = 0;
    // Takes effect at the next start().
    virtual void setInterval(ushort intervalMs) = 0;
    // A running stream sends its three terminated packets at once; a stopped one sends nothing.
    virtual void stop() = 0;
    virtual void start() = 0;
    virtual void setData(const QByteArray& data) = 0;

Q_SIGNALS:
    // After each packet of a tick, before the sequence advances (the DMX monitor shows the own
    // output); not for the terminated packets.
    void send(const KeltoManager::sACN::I_sACNStream& stream);
};

} // namespace KeltoManager::sACN
