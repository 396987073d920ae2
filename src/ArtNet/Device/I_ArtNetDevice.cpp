#include "ArtNet/Device/I_ArtNetDevice.h"

#include "ArtNet/I_ArtNet.h"

namespace KeltoManager::ArtNet {

I_ArtNetDevice::I_ArtNetDevice(I_ArtNet* controller, Kind kind)
    : timer(new QTimer(this)), owner(controller), deviceKind(kind), record(std::make_unique<Config::DynamicConfig>())
{
    connect(this, &I_ArtNetDevice::deviceOffline, controller, &I_ArtNet::ArtOfflineSlot);
    connect(timer, &QTimer::timeout, this, &I_ArtNetDevice::deviceOnlineTimerTimeout);
    timer->start(kOnlineIntervalMs);
}

I_ArtNetDevice::~I_ArtNetDevice() = default;

} // namespace KeltoManager::ArtNet
