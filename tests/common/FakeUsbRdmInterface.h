#pragma once

#include "ArtNet/Device/I_UsbRdmInterface.h"

#include <QList>

namespace KeltoTest {

// A USB DMX/RDM interface without a worker: records what the Art-Net controller asks of it.
class FakeUsbRdmInterface : public KeltoManager::ArtNet::I_UsbRdmInterface {
public:
    void attachArtDevice(KeltoManager::ArtNet::I_ArtNetDevice* artDevice) override { attached = artDevice; }
    void forceDiscovery() override { ++discoveries; }
    void cancelRequest(int sendID) override { cancelled.append(sendID); }

    KeltoManager::ArtNet::I_ArtNetDevice* attached = nullptr;
    int discoveries = 0;
    QList<int> cancelled;
};

} // namespace KeltoTest
