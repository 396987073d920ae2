/*
 * Keeps the register of interfaces and ties each one's device to its entry in the Art-Net
 * controller. OpenNode() builds the pair and RemoveNode() takes it apart, also when a device
 * reports a lost line through DestroyDevice(). Output is a wish remembered in dmxOutputOn: open
 * devices get the start signal at once, later ones when their state changes to Open.
 */
#include "USB/USBSettings.h"

#include "ArtNet/I_ArtNet.h"
#include "ArtNet/Device/USBArtNetDevice.h"
#include "USB/SerialAPI/QtSerial/QtSerial.h"
#include "USB/SerialAPI/SerialPorts.h"
#include "USB/USBDevice.h"

#include <QSignalBlocker>

namespace KeltoManager::USB {

USBSettings::USBSettings(ArtNet::I_ArtNet& artNet, const I_PortEnumerator& ports, ShutdownRegistry& shutdown,
                         const DMX::DmxOutputBuffer& dmxOutput, const SerialTimings& timings,
                         Logging::WarningLimiter::Clock logClock, PortFactory makePort, QObject* parent)
    : QObject(parent),
      artNet(artNet),
      ports(ports),
      shutdown(shutdown),
      dmxOutput(dmxOutput),
      timings(timings),
      makePort(makePort ? std::move(makePort) : PortFactory([this](const SerialPortEntry& entry) {
          // Runs only when a port is made, so it may use logLimiter although that member is
          // constructed after makePort.
          return std::make_unique<QtSerial>(entry, this->ports, logLimiter, this->timings);
      })),
      logLimiter(std::move(logClock))
{
    // Qt must know these pointer types to carry them in queued signals such as DestroyDevice.
    qRegisterMetaType<KeltoManager::USB::USBDevice*>();
    qRegisterMetaType<KeltoManager::USB::USBNode*>();
}

USBSettings::~USBSettings()
{
    // The process-wide register goes only as the program ends, when the windows that listen
    // (the RDM tab, the USB list) are half torn down: its interfaces leave without a word.
    const QSignalBlocker quietController(&artNet);
    const QSignalBlocker quiet(this);
    // Devices emit on their own, so blocking this object would not silence them.
    for (const USBNode* node : qAsConst(nodes))
        node->device->blockSignals(true);
    while (!nodes.isEmpty())
        RemoveNode(nodes.last());
}

QList<SerialPortEntry> USBSettings::ListPorts() const { return ListSerialPorts(ports); }

bool USBSettings::TestPort(const SerialPortEntry& entry) const
{
    // The port is a temporary and is destroyed as the statement ends, whether or not it opened.
    return makePort(entry)->OpenSerial();
}

USBNode* USBSettings::OpenNode(const SerialPortEntry& entry)
{
    for (USBNode* node : qAsConst(nodes)) {
        if (node->device->entry().serialNumber == entry.serialNumber)
            return node;
    }
    auto* node = new USBNode;
    // The closure owns copies of the entry and the factory, as it is called later on the worker's
    // side.
    node->device = new USBDevice(
        entry, [entry, factory = makePort] { return factory(entry); }, logLimiter, shutdown, dmxOutput, this);
    // Queued: the device must not be deleted inside its own signal.
    connect(node->device, &USBDevice::DestroyDevice, this, &USBSettings::DestroyDevice, Qt::QueuedConnection);
    connect(node->device, &USBDevice::StateChanged, this,
            [this, device = node->device] { deviceStateChanged(device); });
    node->artDevice = artNet.addUSBDevice(node->device);
    nodes.append(node);
    return node;
}

void USBSettings::RemoveNode(USBNode* node)
{
    if (!nodes.contains(node))
        return;
    // Emitted while the node and its device still exist, so listeners can look at them to let go.
    Q_EMIT NodeRemoved(node);
    nodes.removeOne(node);
    delete node->device;
    if (node->artDevice) {
        artNet.removeUSBDevice(node->artDevice);
        if (auto* usbArtDevice = qobject_cast<ArtNet::USBArtNetDevice*>(node->artDevice))
            usbArtDevice->detach();
        // Takes over ownership from the node, which is deleted next.
        detachedArtDevices.emplace_back(node->artDevice);
    }
    delete node;
}

void USBSettings::DestroyDevice(USBDevice* dev)
{
    // dev is only compared, not dereferenced: the queued signal can arrive after the device has
    // been removed, and then nothing matches.
    for (USBNode* node : qAsConst(nodes)) {
        if (node->device == dev) {
            RemoveNode(node);
            return;
        }
    }
}

QVector<USBDevice*> USBSettings::OpenDevices() const
{
    QVector<USBDevice*> open;
    for (const USBNode* node : nodes) {
        const USBDevice::State state = node->device->state();
        if (state == USBDevice::State::Opening || state == USBDevice::State::Open)
            open.append(node->device);
    }
    return open;
}

void USBSettings::startDmxOutput()
{
    dmxOutputOn = true;
    // A device still opening gets the signal here and again once it is open.
    for (USBDevice* device : OpenDevices())
        Q_EMIT device->StartDMXOutput();
}

void USBSettings::deviceStateChanged(USBDevice* device)
{
    // Its port is open now: it joins the output at once.
    if (dmxOutputOn && device->state() == USBDevice::State::Open)
        Q_EMIT device->StartDMXOutput();
}

void USBSettings::StopAllDMXOutput()
{
    dmxOutputOn = false;
    // Goes to every node, not only those in OpenDevices(), so one that is closing is told too.
    for (const USBNode* node : qAsConst(nodes))
        Q_EMIT node->device->StopDMXOutput();
}

} // namespace KeltoManager::USB
