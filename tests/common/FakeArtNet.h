#pragma once

#include "ArtNet/Device/ArtNetDevice.h"
#include "ArtNet/Device/ArtRdmDevice.h"
#include "ArtNet/I_ArtNet.h"

namespace KeltoTest {

// An Art-Net controller that sends and receives nothing; tests emit its signals themselves
// and list the nodes and responders they need. It records the RDM requests routed through
// it and the sends cancelled.
class FakeArtNet : public KeltoManager::ArtNet::I_ArtNet {
public:
    struct Request {
        bool isGet = true;
        QByteArray uid;
        quint16 pid = 0;
        QByteArray data;
        quint8 tn = 0;
        KeltoManager::ArtNet::RdmRequestClass requestClass = KeltoManager::ArtNet::RdmRequestClass::User;
        // -1 when it was not routed.
        int sendID = -1;
    };

    // Routed requests take send ids counting up from nextSendId; unrouted ones leave the
    // caller's send id alone, as for a UID no device holds or a full queue.
    bool routes = true;
    int nextSendId = 0;
    QList<Request> requests;
    QList<int> cancelled;

    ~FakeArtNet() override
    {
        qDeleteAll(responders);
        qDeleteAll(list);
    }

    // A network node, listed and owned by the fake.
    KeltoManager::ArtNet::ArtNetDevice* addNode()
    {
        auto* node = new KeltoManager::ArtNet::ArtNetDevice(this);
        list.append(node);
        return node;
    }
    // A responder behind `parent`, listed and owned by the fake.
    KeltoManager::ArtNet::ArtRdmDevice* addResponder(const QByteArray& uid, KeltoManager::ArtNet::I_ArtNetDevice* parent)
    {
        auto* responder = new KeltoManager::ArtNet::ArtRdmDevice(uid);
        responder->parentDevice = parent;
        responders.append(responder);
        return responder;
    }

    void cancelSend(int sendID) override { cancelled.append(sendID); }
    const QList<KeltoManager::ArtNet::ArtRdmDevice*>& rdmDevices() const override { return responders; }
    const QList<KeltoManager::ArtNet::I_ArtNetDevice*>& devices() const override { return list; }
    KeltoManager::ArtNet::I_ArtNetDevice* findDevice(const void* pointer) const override
    {
        for (KeltoManager::ArtNet::I_ArtNetDevice* device : list) {
            if (device == pointer)
                return device;
        }
        return nullptr;
    }
    void removeStream(KeltoManager::ArtNet::I_ArtNetStream*) override {}
    uchar rdmGet(const QByteArray& uid, ushort pid, const QByteArray& data, int* sendID, uchar tn,
                 KeltoManager::ArtNet::RdmRequestClass requestClass = KeltoManager::ArtNet::RdmRequestClass::User) override
    {
        return request(true, uid, pid, data, sendID, tn, requestClass);
    }
    uchar rdmSet(const QByteArray& uid, ushort pid, const QByteArray& data, int* sendID, uchar tn,
                 KeltoManager::ArtNet::RdmRequestClass requestClass = KeltoManager::ArtNet::RdmRequestClass::User) override
    {
        return request(false, uid, pid, data, sendID, tn, requestClass);
    }
    void flushTod() override {}
    KeltoManager::ArtNet::I_ArtNetStream* createStream(const QHostAddress&, quint16, quint16, quint16,
                                                       const QByteArray&) override
    {
        return nullptr;
    }
    KeltoManager::ArtNet::I_ArtNetDevice* addUSBDevice(KeltoManager::ArtNet::I_UsbRdmInterface*) override
    {
        return nullptr;
    }
    void removeUSBDevice(KeltoManager::ArtNet::I_ArtNetDevice*) override {}
    void ArtOfflineSlot(KeltoManager::ArtNet::I_ArtNetDevice*) override {}
    void ArtSendSlot(KeltoManager::ArtNet::I_ArtNetStream*) override {}
    void art_receive_packet(const QNetworkDatagram&) override {}
    void usbResponderFound(KeltoManager::ArtNet::I_ArtNetDevice*, QByteArray) override {}
    void usbResponderAnswered(KeltoManager::ArtNet::I_ArtNetDevice*, QByteArray) override {}
    void usbRespondersOffline(KeltoManager::ArtNet::I_ArtNetDevice*, QVector<QByteArray>) override {}
    void usbReply(KeltoManager::ArtNet::I_ArtNetDevice*, QByteArray, ushort, QByteArray, bool, uchar, bool) override {}
    void usbAckTimer(KeltoManager::ArtNet::I_ArtNetDevice*, QByteArray, ushort, uchar) override {}
    void usbSent(int) override {}

private:
    uchar request(bool isGet, const QByteArray& uid, ushort pid, const QByteArray& data, int* sendID, uchar tn,
                  KeltoManager::ArtNet::RdmRequestClass requestClass)
    {
        Request made{ isGet, uid, pid, data, tn, requestClass, routes ? nextSendId++ : -1 };
        if (routes && sendID)
            *sendID = made.sendID;
        requests.append(made);
        return routes ? tn : 0;
    }

    QList<KeltoManager::ArtNet::I_ArtNetDevice*> list;
    QList<KeltoManager::ArtNet::ArtRdmDevice*> responders;
};

} // namespace KeltoTest
