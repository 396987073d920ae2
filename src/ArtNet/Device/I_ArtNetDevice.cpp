#include "ArtNet/Device/I_ArtNetDevice.h"

#include "ArtNet/I_ArtNet.h"

namespace KeltoManager::ArtNet {

I_ArtNetDevice::I_ArtNetDevice(I_ArtNet* controller, Kind kind)
    : timer(new QTimer(this)), owner(controller), deviceKind(kind), record(std::make_unique<Config::DynamicConfig>())
{
    connect(this, &I_ArtNetDevice::deviceOffline, controller, &I_ArtNet::ArtOfflineSlot);
    connect(timer, &QTimer::timeout, this, &I_ArtNetDevice::onlineTimerFired);
    timer->setObjectName(QStringLiteral("onlineTimer"));
    timer->setTimerType(Qt::PreciseTimer);
    monotonic.start();
    setClock([this] { return monotonic.elapsed(); });
    timer->start(kOnlineIntervalMs);
}

void I_ArtNetDevice::setClock(std::function<qint64()> clock)
{
    now = std::move(clock);
    lastReplyMs = now();
}

void I_ArtNetDevice::markAlive()
{
    lastReplyMs = now();
    alive = true;
    if (!timer->isActive())
        timer->start(kOnlineIntervalMs);
}

void I_ArtNetDevice::onlineTimerFired()
{
    const qint64 early = kOnlineIntervalMs - (now() - lastReplyMs);
    if (early > 0) {
        timer->start(int(early));
        return;
    }
    if (timer->interval() != kOnlineIntervalMs)
        timer->start(kOnlineIntervalMs);
    deviceOnlineTimerTimeout();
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
