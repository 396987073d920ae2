#pragma once

#include "ArtNet/I_ArtNet.h"

namespace KeltoTest {

// An Art-Net controller that sends and receives nothing; tests emit its signals themselves.
class FakeArtNet : public KeltoManager::ArtNet::I_ArtNet {
public:
    const QList<KeltoManager::ArtNet::I_ArtNetDevice*>& devices() const override { return list; }
    KeltoManager::ArtNet::I_ArtNetStream* createStream(const QHostAddress&, quint16, quint16, quint16,
                                                       const QByteArray&) override
    {
        return nullptr;
    }
    void removeStream(KeltoManager::ArtNet::I_ArtNetStream*) override {}
    KeltoManager::ArtNet::I_ArtNetDevice* addUSBDevice(KeltoManager::ArtNet::I_UsbRdmInterface*) override
    {
        return nullptr;
    }
    void removeUSBDevice(KeltoManager::ArtNet::I_ArtNetDevice*) override {}
    void ArtOfflineSlot(KeltoManager::ArtNet::I_ArtNetDevice*) override {}
    void ArtSendSlot(KeltoManager::ArtNet::I_ArtNetStream*) override {}
    void art_receive_packet(const QNetworkDatagram&) override {}

    QList<KeltoManager::ArtNet::I_ArtNetDevice*> list;
};

} // namespace KeltoTest
