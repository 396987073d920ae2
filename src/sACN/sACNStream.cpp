#include "sACN/sACNStream.h"

#include "Logging/Logging.h"
#include "sACN/E131Packet.h"
#include "sACN/I_sACN.h"

namespace KeltoManager::sACN {

sACNStream::sACNStream(I_sACN& controller, const QHostAddress& address, ushort universe, ushort intervalMs,
                       const QByteArray& data, QObject* parent)
    : I_sACNStream(parent),
      controller(controller),
      destination(address),
      universeNumber(universe),
      intervalMs(intervalMs),
      slotValues(data),
      cid(QUuid::createUuid())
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

void sACNStream::timerSlot()
{
    controller.sendDataPacket(*this);
    emit send(*this);
    ++nextSequence; // wraps from 255 to 0
}

} // namespace KeltoManager::sACN
