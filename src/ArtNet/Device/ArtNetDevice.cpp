/*
 * Tracks whether a polled node still answers: replies overwrite its fields and renew it, while
 * timer ticks without one end in a single offline report.
 */
#include "ArtNet/Device/ArtNetDevice.h"

#include "Logging/Logging.h"

namespace KeltoManager::ArtNet {

ArtNetDevice::ArtNetDevice(I_ArtNet* controller) : I_ArtNetDevice(controller, NetworkNode) {}

void ArtNetDevice::updateFromPollReply(const Packets::PollReply& reply, const QHostAddress& address)
{
    for (const Config::Field* field : *reply.fields.fields()) {
        Config::Field* own = config()->addField(field->name());
        own->value = field->value;
        own->type = field->type;
    }
    setAddress(address);
}

bool ArtNetDevice::refresh()
{
    const bool wasOffline = reportedOffline;
    reportedOffline = false;
    markAlive();
    return wasOffline;
}

void ArtNetDevice::deviceOnlineTimerTimeout()
{
    // With `alive` set, the first tick only clears it and the next one reports. The flag then
    // blocks repeats until refresh() resets it.
    if (!alive && !reportedOffline) {
        reportedOffline = true;
        Q_EMIT deviceOffline(this);
        KM_TRACE("ARTNETDEVICE", "ArtNet device took the easy way out - {0}", address());
        stopOnlineTimer();
    }
    alive = false;
}

} // namespace KeltoManager::ArtNet
