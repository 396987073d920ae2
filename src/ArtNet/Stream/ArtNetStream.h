#pragma once

#include "ArtNet/Stream/I_ArtNetStream.h"

#include <QTimer>

namespace KeltoManager::ArtNet {

class I_ArtNet;

class ArtNetStream final : public I_ArtNetStream {
    Q_OBJECT
public:
    // `levels` is padded or cut to 512 values. The stream reports every tick to the
    // controller's ArtSendSlot.
    ArtNetStream(I_ArtNet* controller, const QHostAddress& address, ushort port, ushort universe, ushort intervalMs,
                 const QByteArray& levels);

    QHostAddress address() const override { return destination; }
    ushort port() const override { return destinationPort; }
    ushort universe() const override { return portAddress; }
    ushort interval() const override { return periodMs; }
    QByteArray& data() override { return levels; }
    const QByteArray& data() const override { return levels; }

public Q_SLOTS:
    void start() override;
    void stop() override;
    void setAddress(const QHostAddress& address) override { destination = address; }
    void setUniverse(ushort universe) override { portAddress = universe; }
    void setPort(ushort port) override { destinationPort = port; }
    void setInterval(ushort intervalMs) override;
    void setData(const QByteArray& data) override;

private Q_SLOTS:
    void timerSlot();

private:
    QHostAddress destination;
    ushort destinationPort;
    ushort portAddress;
    ushort periodMs = 1;
    QByteArray levels;
    QTimer timer{ this }; // a child, so the running interval can be looked at
};

} // namespace KeltoManager::ArtNet
