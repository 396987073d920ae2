/*
 * Declares the abstract object that takes device events in through its slots and announces a new
 * display format through its signal. The slots are pure virtual, so controller signals can be
 * connected to them without naming the implementing class. Device types are only forward declared,
 * since nothing but pointers to them is passed.
 */
#pragma once

#include "Manager/DisplayFormat.h"

#include <QObject>

namespace KeltoManager::ArtNet {
class ArtRdmDevice;
class I_ArtNetDevice;
} // namespace KeltoManager::ArtNet

namespace KeltoManager::Zenthra {
class I_ZenthraDevice;
}

namespace KeltoManager {

// Starts the device-list scripts, turns the controllers' device signals into script events
// and holds the universe display format.
class I_Manager : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual DisplayFormat displayFormat() const = 0;
    // Emits displayFormatChanged on every call, also when the format stays the same.
    virtual void setDisplayFormat(DisplayFormat format) = 0;

Q_SIGNALS:
    // moc records parameter types as written; the full qualification here and in the slots keeps
    // the recorded name the same whatever scope connects.
    void displayFormatChanged(KeltoManager::DisplayFormat format);

public Q_SLOTS:
    virtual void artnetDeviceAdded(KeltoManager::ArtNet::I_ArtNetDevice* device) = 0;
    virtual void artnetDeviceOnline(KeltoManager::ArtNet::I_ArtNetDevice* device) = 0;
    virtual void artnetDeviceOffline(KeltoManager::ArtNet::I_ArtNetDevice* device) = 0;
    // In the three RDM slots the RDM device comes first and the Art-Net device second.
    virtual void artnetRDMDeviceAdded(KeltoManager::ArtNet::ArtRdmDevice* device,
                                      KeltoManager::ArtNet::I_ArtNetDevice* artDevice) = 0;
    virtual void artnetRDMDeviceOnline(KeltoManager::ArtNet::ArtRdmDevice* device,
                                       KeltoManager::ArtNet::I_ArtNetDevice* artDevice) = 0;
    virtual void artnetRDMDeviceOffline(KeltoManager::ArtNet::ArtRdmDevice* device,
                                        KeltoManager::ArtNet::I_ArtNetDevice* artDevice) = 0;
    virtual void zenthraDeviceAdded(KeltoManager::Zenthra::I_ZenthraDevice* device) = 0;
    virtual void zenthraDeviceOnline(KeltoManager::Zenthra::I_ZenthraDevice* device) = 0;
    virtual void zenthraDeviceOffline(KeltoManager::Zenthra::I_ZenthraDevice* device) = 0;
    virtual void zenthraDeviceConfigChanged(KeltoManager::Zenthra::I_ZenthraDevice* device) = 0;
};

} // namespace KeltoManager
