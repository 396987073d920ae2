#pragma once

#include "ArtNet/Device/I_ArtNetDevice.h"

namespace KeltoManager::ArtNet {

class I_UsbRdmInterface;

// A USB DMX/RDM interface in the Art-Net controller's device list (kind 1), so that its
// responders are reached like those behind Art-Net nodes.
class USBArtNetDevice final : public I_ArtNetDevice {
    Q_OBJECT
public:
    USBArtNetDevice(I_ArtNet* controller, I_UsbRdmInterface* usb);

    void forceDiscovery() override;
    void cancelRequest(int sendID) override;
    // Hands a GET or SET to the interface.
    void queueRdmRequest(quint8 commandClass, const QByteArray& uid, quint16 pid, const QByteArray& data, quint8 tn,
                         int sendID);
    // The interface is gone; the device stays (signals and scripts may still hold it) but
    // reaches nothing any more.
    void detach() { usb = nullptr; }

public Q_SLOTS:
    // USB interfaces never go offline through the online timer.
    void deviceOnlineTimerTimeout() override {}

private:
    I_UsbRdmInterface* usb;
};

} // namespace KeltoManager::ArtNet
