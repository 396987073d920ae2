#pragma once

#include "DMX/I_UsbOutputControl.h"
#include "Logging/WarningLimiter.h"
#include "USB/SerialAPI/SerialPortEntry.h"
#include "USB/SerialAPI/SerialTimings.h"
#include "USB/USBNode.h"

#include <QList>
#include <QObject>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

namespace KeltoManager::ArtNet {
class I_ArtNet;
}

namespace KeltoManager {
class ShutdownRegistry;
}

namespace KeltoManager::DMX {
class DmxOutputBuffer;
}

namespace KeltoManager::USB {

class I_PortEnumerator;
class SerialAPI;
class USBDevice;

// The USB DMX/RDM interfaces the program holds, one per serial number, each listed with the
// Art-Net controller so that the RDM engine reaches its responders. The DMX generator starts
// and stops their output through it. Everything here runs on the GUI thread.
class USBSettings : public QObject, public DMX::I_UsbOutputControl {
    Q_OBJECT
public:
    // Makes the serial port of a listed interface, on the thread that uses it.
    using PortFactory = std::function<std::unique_ptr<SerialAPI>(const SerialPortEntry& entry)>;

    // Open interfaces' worker threads go into `shutdown`; their DMX output sends `dmxOutput`.
    // `logClock` paces the lines that the interfaces' frames, discovery steps and open tests
    // repeat (empty: a clock of the register's own). `makePort` empty: the system's ports.
    USBSettings(ArtNet::I_ArtNet& artNet, const I_PortEnumerator& ports, ShutdownRegistry& shutdown,
                const DMX::DmxOutputBuffer& dmxOutput, const SerialTimings& timings = {},
                Logging::WarningLimiter::Clock logClock = {}, PortFactory makePort = {}, QObject* parent = nullptr);
    ~USBSettings() override;

    // The ports that can be USB interfaces (those with a serial number).
    QList<SerialPortEntry> ListPorts() const;
    // Opens and closes the port on the calling thread: could it be opened now?
    bool TestPort(const SerialPortEntry& entry) const;

    // The node of that interface; made, and listed with the Art-Net controller, when missing.
    USBNode* OpenNode(const SerialPortEntry& entry);
    // Stops and deletes an interface's device. Its Art-Net device leaves the controller's list
    // (its responders are reported offline first) and is kept, unreachable, until the end:
    // signals and scripts may still hold it. A node not held here is ignored.
    void RemoveNode(USBNode* node);
    const QVector<USBNode*>& Nodes() const { return nodes; }

    // The interfaces the user has open: their worker thread runs and is not being closed.
    QVector<USBDevice*> OpenDevices() const;
    // StartDMXOutput on every open interface, and on every interface that opens (again) until
    // StopAllDMXOutput.
    void startDmxOutput() override;
    void StopAllDMXOutput();
    void stopAllDmxOutput() override { StopAllDMXOutput(); }

Q_SIGNALS:
    // The node is about to go; whatever holds it must forget it.
    void NodeRemoved(KeltoManager::USB::USBNode* node);

public Q_SLOTS:
    // The device's worker lost its line: the interface is removed.
    void DestroyDevice(KeltoManager::USB::USBDevice* dev);

private:
    void deviceStateChanged(USBDevice* device);

    ArtNet::I_ArtNet& artNet;
    const I_PortEnumerator& ports;
    ShutdownRegistry& shutdown;
    const DMX::DmxOutputBuffer& dmxOutput;
    const SerialTimings timings;
    const PortFactory makePort;
    // Shared by the GUI thread's open tests and every interface's worker thread.
    mutable Logging::WarningLimiter logLimiter;
    QVector<USBNode*> nodes;
    std::vector<std::unique_ptr<ArtNet::I_ArtNetDevice>> detachedArtDevices;
    // The generator sends to the USB interfaces.
    bool dmxOutputOn = false;
};

} // namespace KeltoManager::USB
