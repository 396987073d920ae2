#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>

namespace KeltoManager::ArtNet {

// One DMX universe sent periodically as ArtDmx to one address and port. Created stopped through
// the Art-Net controller, which sends every tick at once, outside its send queue.
class I_ArtNetStream : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~I_ArtNetStream() override = default;

    virtual QHostAddress address() const = 0;
    virtual ushort port() const = 0;
    // The Port-Address written into the ArtDmx (low byte SubUni, high byte Net).
    virtual ushort universe() const = 0;
    virtual ushort interval() const = 0;
    // The 512 slot values; callers write into the array itself.
    virtual QByteArray& data() = 0;
    virtual const QByteArray& data() const = 0;

public Q_SLOTS:
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void setAddress(const QHostAddress& address) = 0;
    virtual void setUniverse(ushort universe) = 0;
    virtual void setPort(ushort port) = 0;
    // Takes effect at the next start(); 0 is taken as 1 ms.
    virtual void setInterval(ushort intervalMs) = 0;
    // Padded with zeros or cut to 512 values.
    virtual void setData(const QByteArray& data) = 0;

Q_SIGNALS:
    // Every tick of a running stream; the controller sends the datagram on it.
    void send(KeltoManager::ArtNet::I_ArtNetStream* stream);
};

} // namespace KeltoManager::ArtNet
