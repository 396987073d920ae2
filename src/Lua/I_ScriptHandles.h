#pragma once

class QObject;
class QTreeWidgetItem;

namespace KeltoManager::ArtNet {
class ArtRdmDevice;
class I_ArtNetDevice;
} // namespace KeltoManager::ArtNet
namespace KeltoManager::Zenthra {
class I_ZenthraDevice;
}

namespace KeltoManager::Lua {

class I_ScriptList;

// Registration of the devices and list rows handed to the scripts: host functions use a
// handle only once it is registered, and never after its object is gone.
class I_ScriptHandles {
public:
    virtual ~I_ScriptHandles() = default;

    virtual void addZenthraNode(Zenthra::I_ZenthraDevice* node) = 0;
    virtual void addArtNetDevice(ArtNet::I_ArtNetDevice* device) = 0;
    // Responders are no objects: they last as long as the controller that owns them (for a
    // null owner, as long as the table).
    virtual void addResponder(ArtNet::ArtRdmDevice* responder, QObject* owner) = 0;
    // A row lasts until removed or until its list is destroyed.
    virtual void addRow(I_ScriptList* list, QTreeWidgetItem* row) = 0;
    // Only the address is used: the row may be half deleted.
    virtual void removeRow(const QTreeWidgetItem* row) = 0;
};

} // namespace KeltoManager::Lua
