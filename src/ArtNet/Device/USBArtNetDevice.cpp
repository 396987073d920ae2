/*
 * Passes discovery, cancellation and RDM requests on to the USB interface given at construction,
 * for as long as the device is attached. After detach() the pointer is null and these calls do
 * nothing, which lets the device outlive its interface.
 */
#include "ArtNet/Device/USBArtNetDevice.h"

#include "ArtNet/Device/I_UsbRdmInterface.h"

namespace KeltoManager::ArtNet {

USBArtNetDevice::USBArtNetDevice(I_ArtNet* controller, I_UsbRdmInterface* usb)
    : I_ArtNetDevice(controller, UsbInterface), usb(usb)
{
}

void USBArtNetDevice::forceDiscovery()
{
    if (usb)
        usb->forceDiscovery();
}

void USBArtNetDevice::cancelRequest(int sendID)
{
    if (usb)
        usb->cancelRequest(sendID);
}

void USBArtNetDevice::queueRdmRequest(quint8 commandClass, const QByteArray& uid, quint16 pid, const QByteArray& data,
                                      quint8 tn, int sendID)
{
    if (usb)
        usb->queueRdmRequest(commandClass, uid, pid, data, tn, sendID);
}

} // namespace KeltoManager::ArtNet
