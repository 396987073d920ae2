#pragma once

#include <QMetaType>

namespace KeltoManager::ArtNet {
class I_ArtNetDevice;
}

namespace KeltoManager::USB {

class USBDevice;

// One interface in the USB settings' register.
struct USBNode {
    // The interface in the Art-Net controller's list; the register owns it.
    ArtNet::I_ArtNetDevice* artDevice = nullptr;
    USBDevice* device = nullptr;
};

} // namespace KeltoManager::USB

Q_DECLARE_METATYPE(KeltoManager::USB::USBNode*)
