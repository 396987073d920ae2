#include "ArtNet/Device/USBArtNetDevice.h"

#include "ArtNet/Device/I_UsbRdmInterface.h"

namespace KeltoManager::ArtNet {

USBArtNetDevice::USBArtNetDevice(I_ArtNet* controller, I_UsbRdmInterface* usb)
    : I_ArtNetDevice(controller, UsbInterface), usb(usb)
{
}

void USBArtNetDevice::forceDiscovery() { usb->forceDiscovery(); }

void USBArtNetDevice::cancelRequest(int sendID) { usb->cancelRequest(sendID); }

} // namespace KeltoManager::ArtNet
