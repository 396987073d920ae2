#pragma once

#include "ArtNet/ArtNet.h"
#include "DMX/DmxOutputBuffer.h"
#include "Shutdown/ShutdownRegistry.h"
#include "USB/SerialAPI/SerialTimings.h"
#include "USB/USBSettings.h"
#include "common/FakeNetworkAccess.h"
#include "common/FakePortEnumerator.h"
#include "sim/UsbInterfaceSim.h"

#include <memory>
#include <vector>

namespace KeltoManager::ArtNet {
class ArtRdmDevice;
}
namespace KeltoManager::USB {
struct USBNode;
}

namespace KeltoTest {

// USB interfaces on simulated lines, held by USB settings whose Art-Net controller sends
// nothing; each worker runs on its own thread, as in the program.
struct UsbInterfaceRig {
    static constexpr int kWaitMs = 30000;

    // Logging set up, with the USB channel and the core logger silent: discovery logs every
    // step, and a pulled-out line every failed call.
    static void quietLogs();

    // `logClock` paces the interfaces' repeated log lines (empty: the settings' own clock).
    explicit UsbInterfaceRig(const KeltoManager::USB::SerialTimings& timings = {},
                             KeltoManager::Logging::WarningLimiter::Clock logClock = {});

    // A simulated interface listed under that serial number.
    UsbInterfaceSim& addInterface(const QString& serial);
    // The node of a listed port, made when missing.
    KeltoManager::USB::USBNode* node(const QString& serial);
    // Opens or closes the interface and waits until its worker has.
    static bool open(KeltoManager::USB::USBNode* node, int mode);
    static bool close(KeltoManager::USB::USBNode* node);
    KeltoManager::ArtNet::ArtRdmDevice* responder(const QByteArray& uid) const;

    // Destroyed in reverse: the interfaces stop before their lines go.
    std::vector<std::unique_ptr<UsbInterfaceSim>> sims;
    FakePortEnumerator ports;
    FakeNetworkAccess network;
    KeltoManager::ArtNet::ArtNet controller{ network, nullptr };
    KeltoManager::ShutdownRegistry shutdown;
    KeltoManager::DMX::DmxOutputBuffer dmxOutput;
    KeltoManager::USB::USBSettings settings;
};

} // namespace KeltoTest
