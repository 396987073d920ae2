#pragma once

#include "ArtNet/Device/ArtNetDevice.h"
#include "ArtNet/Device/ArtRdmDevice.h"
#include "ArtNet/I_ArtNet.h"

namespace KeltoTest {

// An Art-Net controller that sends and receives nothing; tests emit its signals themselves
// and list the nodes and responders they need.
class FakeArtNet : public KeltoManager::ArtNet::I_ArtNet {
public:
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

    void cancelSend(int) override {}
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
    KeltoManager::ArtNet::ArtRdmDevice* findRdmDevice(const void* pointer) const override
    {
        for (KeltoManager::ArtNet::ArtRdmDevice* responder : responders) {
            if (responder == pointer)
                return responder;
        }
        return nullptr;
    }
    void removeStream(KeltoManager::ArtNet::I_ArtNetStream*) override {}
    uchar rdmGet(const QByteArray&, ushort, const QByteArray&, int*, uchar,
                 KeltoManager::ArtNet::RdmRequestClass = KeltoManager::ArtNet::RdmRequestClass::User) override
    {
        return 0;
    }
    uchar rdmSet(const QByteArray&, ushort, const QByteArray&, int*, uchar,
                 KeltoManager::ArtNet::RdmRequestClass = KeltoManager::ArtNet::RdmRequestClass::User) override
    {
        return 0;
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

private:
    QList<KeltoManager::ArtNet::I_ArtNetDevice*> list;
    QList<KeltoManager::ArtNet::ArtRdmDevice*> responders;
};

} // namespace KeltoTest
