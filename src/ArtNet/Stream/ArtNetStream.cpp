/*
 * A timer tick emits the stream itself rather than a copy of its data, and the signal is connected
 * to the controller's slot once, at construction.
 */
#include "ArtNet/Stream/ArtNetStream.h"

#include "ArtNet/I_ArtNet.h"
#include "ArtNet/Packets/ArtNetPackets.h"

namespace KeltoManager::ArtNet {

ArtNetStream::ArtNetStream(I_ArtNet* controller, const QHostAddress& address, ushort port, ushort universe,
                           ushort intervalMs, const QByteArray& levels)
    : destination(address), destinationPort(port), portAddress(universe)
{
    setInterval(intervalMs);
    setData(levels);
    connect(&timer, &QTimer::timeout, this, &ArtNetStream::timerSlot);
    connect(this, &I_ArtNetStream::send, controller, &I_ArtNet::ArtSendSlot);
}

// Starting a running timer restarts it, which puts a changed periodMs into effect.
void ArtNetStream::start() { timer.start(periodMs); }

void ArtNetStream::stop() { timer.stop(); }

// Only stored: QTimer::setInterval would restart a running timer.
void ArtNetStream::setInterval(ushort intervalMs) { periodMs = qMax<ushort>(intervalMs, 1); }

void ArtNetStream::setData(const QByteArray& data)
{
    // The last argument allows cutting: 3 bytes gain 509 zeros, 600 bytes keep the first 512.
    levels = data.leftJustified(Packets::kDmxSlotCount, '\0', true);
}

void ArtNetStream::timerSlot() { Q_EMIT send(this); }

} // namespace KeltoManager::ArtNet
