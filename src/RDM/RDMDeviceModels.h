#pragma once

#include "RDM/RDMDeviceModel.h"

#include <QHash>
#include <QVector>

#include <deque>

namespace KeltoManager::RDM {

// The models the responders belong to, in the order they were made, and which responders
// belong to each. Models live for the run; references to them stay valid as models are added.
class RDMDeviceModels {
public:
    // The index of the model with that id, or -1.
    int find(const QByteArray& id) const { return byId.value(id, -1); }
    // Makes a model; its id must be new.
    int create(const QByteArray& id, ArtNet::ArtRdmDevice* firstDevice, quint8 personalityCount);
    // The device joins the model, leaving the one it was in.
    void assign(ArtNet::ArtRdmDevice* device, int model);
    // The device's model, or -1.
    int modelOf(const ArtNet::ArtRdmDevice* device) const { return byDevice.value(device, -1); }

    RDMDeviceModel& at(int model) { return list[size_t(model)].model; }
    const RDMDeviceModel& at(int model) const { return list[size_t(model)].model; }
    // In the order they joined.
    const QVector<ArtNet::ArtRdmDevice*>& members(int model) const { return list[size_t(model)].members; }
    int size() const { return int(list.size()); }

private:
    struct Entry {
        RDMDeviceModel model;
        QVector<ArtNet::ArtRdmDevice*> members;
    };
    std::deque<Entry> list;
    QHash<QByteArray, int> byId;
    QHash<const ArtNet::ArtRdmDevice*, int> byDevice;
};

} // namespace KeltoManager::RDM
