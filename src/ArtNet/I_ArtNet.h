#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QNetworkDatagram>
#include <QObject>
#include <QVector>

namespace KeltoManager::ArtNet {

class ArtRdmDevice;
class I_ArtNetDevice;
class I_ArtNetStream;
class I_UsbRdmInterface;

// Who waits for an RDM request. Background requests (a new responder's first fetch, the
// regular polling and what they trigger) leave after everything else, and are refused while
// the send queue is full; everything else is a user request.
enum class RdmRequestClass { User, Background };

// The Art-Net controller as the rest of the program sees it: the node list and its events,
// received DMX, the output streams, and RDM on both roads (Art-Net nodes and USB interfaces).
//
// The GUI thread owns every RDM responder record and list. A USB worker reports what it saw
// through the usb* slots, called queued, and reads only what it is handed.
class I_ArtNet : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~I_ArtNet() override = default;

    // Removes a request that has not left yet, from the send queue or from a USB interface's
    // queue. Negative ids name no request and are ignored.
    virtual void cancelSend(int sendID) = 0;
    // Every RDM responder known on either road, in the order they were found.
    virtual const QList<ArtRdmDevice*>& rdmDevices() const = 0;
    // Art-Net nodes (kind 0) and USB interfaces (kind 1), in the order they were added.
    virtual const QList<I_ArtNetDevice*>& devices() const = 0;
    // The listed node or USB interface at that address; null for any other pointer.
    virtual I_ArtNetDevice* findDevice(const void* pointer) const = 0;

    // A stopped stream sending `levels` (padded or cut to 512 slots) as ArtDmx. The controller
    // keeps it until removeStream.
    virtual I_ArtNetStream* createStream(const QHostAddress& address, quint16 port, quint16 universe,
                                         quint16 intervalMs, const QByteArray& levels)
        = 0;
    // Deletes a stream made by createStream; any other pointer is left alone.
    virtual void removeStream(I_ArtNetStream* stream) = 0;
    // Routes a GET (SET) to the responder with that UID: as ArtRdm to its node, or to its own
    // USB interface (I_UsbRdmInterface::queueRdmRequest). `sendID` receives the request's send id
    // and `pid` is the real parameter id. Returns the transaction number; 0, with nothing
    // sent and `sendID` untouched, when no device holds the UID. Parameter data over 231
    // bytes does not fit one RDM message: it is logged, and nothing is sent on either road.
    // A background request for an Art-Net node is refused while the send queue is full:
    // nothing is queued and `sendID` is left untouched.
    virtual uchar rdmGet(const QByteArray& uid, ushort pid, const QByteArray& data, int* sendID, uchar tn,
                         RdmRequestClass requestClass = RdmRequestClass::User)
        = 0;
    virtual uchar rdmSet(const QByteArray& uid, ushort pid, const QByteArray& data, int* sendID, uchar tn,
                         RdmRequestClass requestClass = RdmRequestClass::User)
        = 0;
    // Forced rediscovery: ArtTodControl flushes for every port of every online Zenthra node,
    // and a new discovery on every USB interface.
    virtual void flushTod() = 0;

    // Lists a USB DMX/RDM interface as a device of kind 1 and returns it. No ArtDeviceAdded is
    // emitted for it. The caller owns the returned device; deleting it takes it off the list
    // as removeUSBDevice does.
    virtual I_ArtNetDevice* addUSBDevice(I_UsbRdmInterface* usb) = 0;
    // Takes a device made by addUSBDevice off the list. Its responders are reported offline,
    // then stay listed without a parent until they are seen again.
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
    // A completed answer. PID is the parameter id with its two bytes swapped (the wire's two
    // bytes read low byte first); ack is false for NACK_REASON, whose reason is then the data;
    // isGet tells a GET_COMMAND_RESPONSE.
    void RDM_REQUEST_REPLY(KeltoManager::ArtNet::ArtRdmDevice* rdmDevice, ushort PID, QByteArray data, bool ack,
                           uchar transID, bool isGet);
    // The responder answered ACK_TIMER; the answer follows later. PID is swapped as above.
    void RDM_GET_ACK_TIMER_REPLY(KeltoManager::ArtNet::ArtRdmDevice* rdmDevice, ushort PID, uchar transID);
    // The queued datagram with this send id leaves now; -1 when no request waits for it.
    void SentPacket(int sendID);

public Q_SLOTS:
    virtual void ArtOfflineSlot(KeltoManager::ArtNet::I_ArtNetDevice* artDevice) = 0;
    virtual void ArtSendSlot(KeltoManager::ArtNet::I_ArtNetStream* stream) = 0;
    virtual void art_receive_packet(const QNetworkDatagram& datagram) = 0;

    // What a USB worker saw behind its interface `usb`, handed over by queued calls. Reports
    // for a device that is no longer listed are dropped.
    // Discovery found the responder: it is added, moved here from another device, or
    // refreshed (reported online when it was offline).
    virtual void usbResponderFound(KeltoManager::ArtNet::I_ArtNetDevice* usb, QByteArray uid) = 0;
    // A well-formed reply came from the responder: refreshed, reported online when it was
    // offline. Only responders listed behind `usb` count.
    virtual void usbResponderAnswered(KeltoManager::ArtNet::I_ArtNetDevice* usb, QByteArray uid) = 0;
    // The responders are gone from the line (missed by discovery, or the interface closed).
    virtual void usbRespondersOffline(KeltoManager::ArtNet::I_ArtNetDevice* usb, QVector<QByteArray> uids) = 0;
    // A completed answer (PID swapped as in RDM_REQUEST_REPLY): stored as the responder's
    // responseData and emitted as RDM_REQUEST_REPLY.
    virtual void usbReply(KeltoManager::ArtNet::I_ArtNetDevice* usb, QByteArray uid, ushort PID, QByteArray data,
                          bool ack, uchar transID, bool isGet)
        = 0;
    // The responder answered ACK_TIMER (PID swapped as above): RDM_GET_ACK_TIMER_REPLY.
    virtual void usbAckTimer(KeltoManager::ArtNet::I_ArtNetDevice* usb, QByteArray uid, ushort PID, uchar transID) = 0;
    // A request left a USB interface, or was dropped there without leaving: SentPacket.
    virtual void usbSent(int sendID) = 0;
};

} // namespace KeltoManager::ArtNet
