#pragma once

#include <QByteArray>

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
    // A GET or SET (command class 0x20 or 0x30) for a responder behind this interface, with
    // the real parameter id. One the interface cannot send is reported as sent, so that the
    // RDM engine's wait for it runs out.
    virtual void queueRdmRequest(quint8 commandClass, const QByteArray& uid, quint16 pid, const QByteArray& data,
                                 quint8 tn, int sendID)
        = 0;
    virtual ~I_UsbRdmInterface() = default;
};

} // namespace KeltoManager::ArtNet
