/*
 * Lists simulated serial interfaces, opens them through the USB settings and lets a test look into
 * their workers. An interface is added first, then its node is fetched by serial number, and only
 * then can it be opened and asked about. Opening and closing are requests that a worker carries
 * out on its own thread, so the helpers wait for the state to change.
 */
#include "common/UsbInterfaceRig.h"

#include "ArtNet/Device/ArtRdmDevice.h"
#include "Logging/Logging.h"
#include "USB/USBDevice.h"
#include "USB/USBNode.h"
#include "USB/USBWorker.h"

#include <QTimer>
#include <QtTest>

#include <atomic>

namespace KeltoTest {

using KeltoManager::USB::USBDevice;

void UsbInterfaceRig::quietLogs()
{
    KeltoManager::Logging::initLogging(false);
    // The levels are set after the setup, on the loggers it leaves in place.
    KeltoManager::Logging::getLogger("USB")->set_level(spdlog::level::off);
    KeltoManager::Logging::coreLogger()->set_level(spdlog::level::off);
}

UsbInterfaceRig::UsbInterfaceRig(const KeltoManager::USB::SerialTimings& timings,
                                 KeltoManager::Logging::WarningLimiter::Clock logClock)
    : settings(controller, ports, shutdown, dmxOutput, timings, std::move(logClock))
{
}

// The settings call this function to get a port for a listed entry. The port refers to a line the
// map owns, and a serial number not in the map makes `at` throw.
UsbInterfaceRig::UsbInterfaceRig(FakeLines)
    : settings(controller, ports, shutdown, dmxOutput, {}, {}, [this](const KeltoManager::USB::SerialPortEntry& entry) {
          std::lock_guard<std::mutex> lock(fakeLinesMutex);
          return std::unique_ptr<KeltoManager::USB::SerialAPI>(
              std::make_unique<FakeSerialPort>(*fakeLines.at(entry.serialNumber)));
      })
{
}

// Each simulation has its own allocation, so the returned reference stays valid when the vector
// grows.
UsbInterfaceSim& UsbInterfaceRig::addInterface(const QString& serial)
{
    sims.push_back(std::make_unique<UsbInterfaceSim>());
    ports.add(FakePortEnumerator::port(sims.back()->portPath(), serial, QStringLiteral("Interface ") + serial));
    return *sims.back();
}

FakeSerialLine& UsbInterfaceRig::addFakeInterface(const QString& serial)
{
    std::lock_guard<std::mutex> lock(fakeLinesMutex);
    std::unique_ptr<FakeSerialLine>& line = fakeLines[serial];
    // Adding the same serial number again destroys the earlier line, and references to it end
    // there.
    line = std::make_unique<FakeSerialLine>();
    ports.add(FakePortEnumerator::port(QStringLiteral("/dev/kelto-fake-") + serial, serial,
                                       QStringLiteral("Interface ") + serial));
    return *line;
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
    // Waiting here keeps this thread's events running; false means that the state was not reached
    // within kWaitMs.
    return QTest::qWaitFor([&] { return node->device->state() == USBDevice::State::Open; }, kWaitMs);
}

bool UsbInterfaceRig::close(KeltoManager::USB::USBNode* node)
{
    node->device->Close();
    return QTest::qWaitFor([&] { return node->device->state() == USBDevice::State::Closed; }, kWaitMs);
}

void UsbInterfaceRig::onWorkerThread(KeltoManager::USB::USBNode* node, const std::function<void()>& step)
{
    // Qt's blocking call waits on a semaphore the thread sanitizer cannot see. The flag, true
    // once that call returns, is what tells it that the step's work comes before the caller's.
    std::atomic<bool> done{ false };
    // Must not be called from the worker's own thread, where a blocking call would deadlock. The
    // step may use the caller's locals by reference, since they outlive the call.
    QMetaObject::invokeMethod(
        node->device->worker(),
        [&] {
            step();
            done.store(true, std::memory_order_release);
        },
        Qt::BlockingQueuedConnection);
    // Read outside the assertion, so that the ordering also holds in builds where Q_ASSERT is
    // compiled out.
    const bool finished = done.load(std::memory_order_acquire);
    Q_ASSERT(finished);
    Q_UNUSED(finished)
}

bool UsbInterfaceRig::sendsDmx(KeltoManager::USB::USBNode* node)
{
    bool active = false;
    onWorkerThread(node, [&] {
        // The timer is found by its object name among the worker's children, so the two names must
        // stay the same.
        active = node->device->worker()->findChild<QTimer*>(QStringLiteral("dmxTimer"))->isActive();
    });
    return active;
}

// Compares the UID bytes; null until the controller holds such a record.
KeltoManager::ArtNet::ArtRdmDevice* UsbInterfaceRig::responder(const QByteArray& uid) const
{
    for (KeltoManager::ArtNet::ArtRdmDevice* record : controller.rdmDevices()) {
        if (record->uid() == uid)
            return record;
    }
    return nullptr;
}

} // namespace KeltoTest
