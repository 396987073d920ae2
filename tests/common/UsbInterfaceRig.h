#pragma once

#include "ArtNet/ArtNet.h"
#include "DMX/DmxOutputBuffer.h"
#include "Shutdown/ShutdownRegistry.h"
#include "USB/SerialAPI/SerialTimings.h"
#include "USB/USBSettings.h"
#include "common/FakeNetworkAccess.h"
#include "common/FakePortEnumerator.h"
#include "common/FakeSerialLine.h"
#include "sim/UsbInterfaceSim.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace KeltoManager::ArtNet {
class ArtRdmDevice;
}
namespace KeltoManager::USB {
struct USBNode;
}

namespace KeltoTest {

// USB interfaces on simulated lines, held by USB settings whose Art-Net controller sends
// nothing; each worker runs on its own thread, as in the program. The lines are
// pseudo-terminals opened as the system's serial ports, or, in a rig made with FakeLines,
// fake serial lines the test holds.
struct UsbInterfaceRig {
    struct FakeLines {};

    static constexpr int kWaitMs = 30000;

    // Logging set up, with the USB channel and the core logger silent: discovery logs every
    // step, and a pulled-out line every failed call.
    static void quietLogs();

    // `logClock` paces the interfaces' repeated log lines (empty: the settings' own clock).
    explicit UsbInterfaceRig(const KeltoManager::USB::SerialTimings& timings = {},
                             KeltoManager::Logging::WarningLimiter::Clock logClock = {});
    explicit UsbInterfaceRig(FakeLines);

    // A simulated interface listed under that serial number.
    UsbInterfaceSim& addInterface(const QString& serial);
    // The same on a fake line, in a rig made with FakeLines.
    FakeSerialLine& addFakeInterface(const QString& serial);
    // The node of a listed port, made when missing.
    KeltoManager::USB::USBNode* node(const QString& serial);
    // Opens or closes the interface and waits until its worker has.
    static bool open(KeltoManager::USB::USBNode* node, int mode);
    static bool close(KeltoManager::USB::USBNode* node);
    // Runs `step` on the node's worker thread once the worker has taken what it was handed
    // before, and returns when it has run. The worker must be open and not stuck.
    static void onWorkerThread(KeltoManager::USB::USBNode* node, const std::function<void()>& step);
    // Whether the node's worker sends DMX frames, asked on its own thread.
    static bool sendsDmx(KeltoManager::USB::USBNode* node);
    KeltoManager::ArtNet::ArtRdmDevice* responder(const QByteArray& uid) const;

    // Destroyed in reverse: the interfaces stop before their lines go.
    std::vector<std::unique_ptr<UsbInterfaceSim>> sims;
    // By serial number; the workers' threads look them up as they open.
    std::map<QString, std::unique_ptr<FakeSerialLine>> fakeLines;
    std::mutex fakeLinesMutex;
    FakePortEnumerator ports;
    FakeNetworkAccess network;
    KeltoManager::ArtNet::ArtNet controller{ network, nullptr };
    KeltoManager::ShutdownRegistry shutdown;
    KeltoManager::DMX::DmxOutputBuffer dmxOutput;
    KeltoManager::USB::USBSettings settings;
};

} // namespace KeltoTest
