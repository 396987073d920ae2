/*
 * Ties a device's online timer to its controller and keeps its list of responders. A call to
 * markAlive sets the alive flag and restarts the silence count. Ticks of silence go to
 * deviceOnlineTimerTimeout, and deviceOffline goes on to the controller.
 */
#include "ArtNet/Device/I_ArtNetDevice.h"

#include "ArtNet/I_ArtNet.h"

namespace KeltoManager::ArtNet {

I_ArtNetDevice::I_ArtNetDevice(I_ArtNet* controller, Kind kind)
    : silence(new Network::SilenceTimer(kOnlineIntervalMs, this, "onlineTimer")), owner(controller), deviceKind(kind),
      record(std::make_unique<Config::DynamicConfig>())
{
    connect(this, &I_ArtNetDevice::deviceOffline, controller, &I_ArtNet::ArtOfflineSlot);
    // The slot is pure virtual here, but Qt calls it virtually when the signal fires, so the
    // subclass's override runs.
    connect(silence, &Network::SilenceTimer::silent, this, &I_ArtNetDevice::deviceOnlineTimerTimeout);
}

void I_ArtNetDevice::markAlive()
{
    alive = true;
    silence->heard();
}

void I_ArtNetDevice::addRdmDevice(ArtRdmDevice* responder)
{
    responders.append(responder);
    Config::Field* count = record->getField(QStringLiteral("RDMDeviceCount"));
    count->setData(count->getValueInt() + 1);
}

void I_ArtNetDevice::removeRdmDevice(ArtRdmDevice* responder) { responders.removeOne(responder); }

I_ArtNetDevice::~I_ArtNetDevice() = default;

} // namespace KeltoManager::ArtNet
