#pragma once

class QTreeWidgetItem;

namespace KeltoManager::ArtNet {
class ArtRdmDevice;
}

namespace KeltoManager::RDM {
class RDMProcessor;
}

namespace KeltoManager::UI {

// What a list's context menu needs of the RDM list that fills it: the responder a row stands
// for, and the engine that sends the responder's custom requests.
class I_ResponderLookup {
public:
    // Null for a row that stands for no responder.
    virtual ArtNet::ArtRdmDevice* FindDeviceByItem(QTreeWidgetItem* item) const = 0;
    virtual RDM::RDMProcessor* engine() const = 0;
    virtual ~I_ResponderLookup() = default;
};

} // namespace KeltoManager::UI
