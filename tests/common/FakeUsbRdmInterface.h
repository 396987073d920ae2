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
    void queueRdmRequest(quint8 commandClass, const QByteArray& uid, quint16 pid, const QByteArray& data, quint8 tn,
                         int sendID) override
    {
        requests.append({ commandClass, uid, pid, data, tn, sendID });
    }

    // One request the controller handed over.
    struct Request {
        quint8 commandClass;
        QByteArray uid;
        quint16 pid;
        QByteArray data;
        quint8 tn;
        int sendID;
    };

    KeltoManager::ArtNet::I_ArtNetDevice* attached = nullptr;
    int discoveries = 0;
    QList<int> cancelled;
    QList<Request> requests;
};

} // namespace KeltoTest
