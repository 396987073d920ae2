#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QNetworkDatagram>
#include <QObject>

namespace KeltoManager::ArtNet {

class ArtRdmDevice;
class I_ArtNetDevice;
class I_ArtNetStream;
class I_UsbRdmInterface;

// The Art-Net controller as the rest of the program sees it: the node list and its events,
// received DMX, and the output streams.
class I_ArtNet : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~I_ArtNet() override = default;

    // Art-Net nodes (kind 0) and USB interfaces (kind 1), in the order they were added.
    virtual const QList<I_ArtNetDevice*>& devices() const = 0;

    // A stopped stream sending `levels` (padded or cut to 512 slots) as ArtDmx. The controller
    // keeps it until removeStream.
    virtual I_ArtNetStream* createStream(const QHostAddress& address, quint16 port, quint16 universe,
                                         quint16 intervalMs, const QByteArray& levels)
        = 0;
    // Deletes a stream made by createStream; any other pointer is left alone.
    virtual void removeStream(I_ArtNetStream* stream) = 0;

    // Lists a USB DMX/RDM interface as a device of kind 1 and returns it. No ArtDeviceAdded is
    // emitted for it. The caller owns the returned device.
    virtual I_ArtNetDevice* addUSBDevice(I_UsbRdmInterface* usb) = 0;
    // Takes a device made by addUSBDevice off the list; the caller then deletes it.
    virtual void removeUSBDevice(I_ArtNetDevice* device) = 0;

Q_SIGNALS:
    void ArtRDMDeviceAdded(KeltoManager::ArtNet::ArtRdmDevice* device, KeltoManager::ArtNet::I_ArtNetDevice* artDevice);
    void ArtRDMDeviceOnline(KeltoManager::ArtNet::ArtRdmDevice* device, KeltoManager::ArtNet::I_ArtNetDevice* artDevice);
    void ArtRDMDeviceOffline(KeltoManager::ArtNet::ArtRdmDevice* device, KeltoManager::ArtNet::I_ArtNetDevice* artDevice);
    void ArtDeviceAdded(KeltoManager::ArtNet::I_ArtNetDevice* artDevice);
    void ArtDeviceOnline(KeltoManager::ArtNet::I_ArtNetDevice* artDevice);
    void ArtDeviceOffline(KeltoManager::ArtNet::I_ArtNetDevice* artDevice);
    // Always 512 slot values; universe is the 15-bit Port-Address.
    void ArtDmxData(QByteArray dmxData, ushort universe, QHostAddress artNetIPAddr, uchar sequence);
    // The queued datagram with this send id leaves now; -1 when no request waits for it.
    void SentPacket(int sendID);

public Q_SLOTS:
    virtual void ArtOfflineSlot(KeltoManager::ArtNet::I_ArtNetDevice* artDevice) = 0;
    virtual void ArtSendSlot(KeltoManager::ArtNet::I_ArtNetStream* stream) = 0;
    virtual void art_receive_packet(const QNetworkDatagram& datagram) = 0;
};

} // namespace KeltoManager::ArtNet
