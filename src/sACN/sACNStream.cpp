#include "sACN/sACNStream.h"

#include "Logging/Logging.h"
#include "sACN/E131Packet.h"
#include "sACN/I_sACN.h"

#include <utility>

namespace KeltoManager::sACN {

sACNStream::sACNStream(I_sACN& controller, const QUuid& sourceCid, const QHostAddress& address, ushort universe,
                       ushort intervalMs, const QByteArray& data, QObject* parent)
    : I_sACNStream(parent),
      controller(controller),
      destination(address),
      universeNumber(universe),
      intervalMs(intervalMs),
      slotValues(data),
      cid(sourceCid)
{
    connect(&timer, &QTimer::timeout, this, &sACNStream::timerSlot);
}

void sACNStream::setAddress(const QHostAddress& address)
{
    if (!E131::isDataDestination(address)) {
        KM_WARN("sACN", "Address {0} refused, the stream keeps {1}: {2}", address, destination, kRefusedAddressReason);
        return;
    }
    destination = address;
}

void sACNStream::stop()
{
    if (!timer.isActive())
        return;
    timer.stop();
    if (inTick)
        endAfterTick = true;
    else
        sendTermination();
}

void sACNStream::timerSlot()
{
    controller.sendDataPacket(*this);
    inTick = true;
    emit send(*this);
    inTick = false;
    ++nextSequence; // wraps from 255 to 0
    // Started again by the same receiver: the stream goes on and has nothing to end.
    if (std::exchange(endAfterTick, false) && !timer.isActive())
        sendTermination();
}

// Receivers drop the source at once instead of holding its last levels until their
// source-loss time runs out.
void sACNStream::sendTermination()
{
    packetOptions = E131::kOptionStreamTerminated;
    for (int i = 0; i < E131::kTerminationPackets; ++i) {
        controller.sendDataPacket(*this);
        ++nextSequence;
    }
    packetOptions = 0;
}

} // namespace KeltoManager::sACN
