#pragma once

#include "ArtNet/I_ArtNet.h"

namespace KeltoTest {

// An Art-Net controller that sends and receives nothing; tests emit its signals themselves.
class FakeArtNet : public KeltoManager::ArtNet::I_ArtNet {
public:
    void cancelSend(int) override {}
    const QList<KeltoManager::ArtNet::ArtRdmDevice*>& rdmDevices() const override { return responders; }
    const QList<KeltoManager::ArtNet::I_ArtNetDevice*>& devices() const override { return list; }
    void removeStream(KeltoManager::ArtNet::I_ArtNetStream*) override {}
    uchar rdmGet(const QByteArray&, ushort, const QByteArray&, int*, uchar) override { return 0; }
    uchar rdmSet(const QByteArray&, ushort, const QByteArray&, int*, uchar) override { return 0; }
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
    // Always empty: the lists are returned by reference.
    QList<KeltoManager::ArtNet::I_ArtNetDevice*> list;
    QList<KeltoManager::ArtNet::ArtRdmDevice*> responders;
};

} // namespace KeltoTest
