#pragma once

#include "ArtNet/Device/ArtRdmDevice.h"
#include "ArtNet/Device/I_ArtNetDevice.h"
#include "ArtNet/I_ArtNet.h"

#include <QHash>
#include <QSet>

namespace KeltoTest {

// Responders online and offline as a list would show them, for benchmarks: a flap is a
// responder reported offline after it was online.
struct RdmLiveness {
    QHash<const KeltoManager::ArtNet::ArtRdmDevice*, bool> online;
    QSet<const KeltoManager::ArtNet::ArtRdmDevice*> everOffline;
    int flaps = 0;
    int offlineSignals = 0;
    int onlineSignals = 0;

    void connectTo(KeltoManager::ArtNet::I_ArtNet* controller, QObject* context)
    {
        using KeltoManager::ArtNet::ArtRdmDevice;
        using KeltoManager::ArtNet::I_ArtNet;
        using KeltoManager::ArtNet::I_ArtNetDevice;
        QObject::connect(controller, &I_ArtNet::ArtRDMDeviceAdded, context,
                         [this](ArtRdmDevice* record, I_ArtNetDevice*) { online.insert(record, true); });
        QObject::connect(controller, &I_ArtNet::ArtRDMDeviceOnline, context, [this](ArtRdmDevice* record, I_ArtNetDevice*) {
            ++onlineSignals;
            online.insert(record, true);
        });
        QObject::connect(controller, &I_ArtNet::ArtRDMDeviceOffline, context, [this](ArtRdmDevice* record, I_ArtNetDevice*) {
            ++offlineSignals;
            if (online.value(record)) {
                ++flaps;
                everOffline.insert(record);
            }
            online.insert(record, false);
        });
    }
};

} // namespace KeltoTest
