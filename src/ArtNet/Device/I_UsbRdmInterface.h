#pragma once

namespace KeltoManager::ArtNet {

class I_ArtNetDevice;

// What the Art-Net controller needs of a USB DMX/RDM interface; the USB side implements it.
class I_UsbRdmInterface {
public:
    // The interface is now listed as artDevice. Its worker keeps the pointer (its responders
    // hang below it) and takes the RDM requests of artDevice->controller() from here on.
    virtual void attachArtDevice(I_ArtNetDevice* artDevice) = 0;
    // Called on the GUI thread; the worker takes them over through queued calls.
    virtual void forceDiscovery() = 0;
    // Drops the queued request with that send id, if it has not been sent yet.
    virtual void cancelRequest(int sendID) = 0;
    virtual ~I_UsbRdmInterface() = default;
};

} // namespace KeltoManager::ArtNet
