#include "ArtNet/Device/USBArtNetDevice.h"

namespace KeltoManager::ArtNet {

USBArtNetDevice::USBArtNetDevice(I_ArtNet* controller, I_UsbRdmInterface* usb)
    : I_ArtNetDevice(controller, UsbInterface), usb(usb)
{
}

} // namespace KeltoManager::ArtNet
