#include "common/UsbInterfaceRig.h"

#include "ArtNet/Device/ArtRdmDevice.h"
#include "Logging/Logging.h"
#include "USB/USBDevice.h"
#include "USB/USBNode.h"

#include <QtTest>

namespace KeltoTest {

using KeltoManager::USB::USBDevice;

void UsbInterfaceRig::quietLogs()
{
    KeltoManager::Logging::initLogging(false);
    KeltoManager::Logging::getLogger("USB")->set_level(spdlog::level::off);
    KeltoManager::Logging::coreLogger()->set_level(spdlog::level::off);
}

UsbInterfaceRig::UsbInterfaceRig(const KeltoManager::USB::SerialTimings& timings,
                                 KeltoManager::Logging::WarningLimiter::Clock logClock)
    : settings(controller, ports, shutdown, dmxOutput, timings, std::move(logClock))
{
}


UsbInterfaceSim& UsbInterfaceRig::addInterface(const QString& serial)
{
    sims.push_back(std::make_unique<UsbInterfaceSim>());
    ports.add(FakePortEnumerator::port(sims.back()->portPath(), serial, QStringLiteral("Interface ") + serial));
    return *sims.back();
}

KeltoManager::USB::USBNode* UsbInterfaceRig::node(const QString& serial)
{
    for (const FakePortEnumerator::Entry& entry : ports.availablePorts()) {
        if (entry.serialNumber == serial)
            return settings.OpenNode(entry);
    }
    return nullptr;
}

bool UsbInterfaceRig::open(KeltoManager::USB::USBNode* node, int mode)
{
    node->device->Open(mode);
    return QTest::qWaitFor([&] { return node->device->state() == USBDevice::State::Open; }, kWaitMs);
}

bool UsbInterfaceRig::close(KeltoManager::USB::USBNode* node)
{
    node->device->Close();
    return QTest::qWaitFor([&] { return node->device->state() == USBDevice::State::Closed; }, kWaitMs);
}

KeltoManager::ArtNet::ArtRdmDevice* UsbInterfaceRig::responder(const QByteArray& uid) const
{
    for (KeltoManager::ArtNet::ArtRdmDevice* record : controller.rdmDevices()) {
        if (record->uid() == uid)
            return record;
    }
    return nullptr;
}

} // namespace KeltoTest
