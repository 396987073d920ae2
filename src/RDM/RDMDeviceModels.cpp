/*
 * Makes models and moves responders between them, keeping the member lists and the reverse lookup
 * in step.
 */
#include "RDM/RDMDeviceModels.h"

namespace KeltoManager::RDM {

int RDMDeviceModels::create(const QByteArray& id, ArtNet::ArtRdmDevice* firstDevice, quint8 personalityCount)
{
    Entry entry;
    entry.model.id = id;
    entry.model.firstDevice = firstDevice;
    entry.model.personalityCount = personalityCount;
    list.push_back(entry);
    // Entries are only appended, so an index handed out here keeps meaning the same model.
    const int index = int(list.size()) - 1;
    byId.insert(id, index);
    return index;
}

void RDMDeviceModels::assign(ArtNet::ArtRdmDevice* device, int model)
{
    const int previous = modelOf(device);
    if (previous == model)
        return;
    // A responder's first model has no predecessor to leave.
    if (previous >= 0)
        list[size_t(previous)].members.removeOne(device);
    list[size_t(model)].members.append(device);
    byDevice.insert(device, model);
}

} // namespace KeltoManager::RDM
