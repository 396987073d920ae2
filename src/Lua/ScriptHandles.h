#pragma once

#include "Lua/I_ScriptHandles.h"

#include <QHash>
#include <QObject>
#include <QSet>

namespace KeltoManager::Lua {

class I_ScriptPortView;

// The devices, list rows and port views handed to scripts as light userdata, by the address
// the scripts hold. Scripts keep handles after their objects are gone and the console can
// pass any address, so a host function uses a handle only once it is found here under the
// kind it expects. An entry leaves the table when its object (for a row: the row or its
// list; for a responder: its controller) is destroyed.
class ScriptHandles : public QObject, public I_ScriptHandles {
    Q_OBJECT
public:
    using QObject::QObject;

    void addZenthraNode(Zenthra::I_ZenthraDevice* node) override;
    void addArtNetDevice(ArtNet::I_ArtNetDevice* device) override;
    void addResponder(ArtNet::ArtRdmDevice* responder, QObject* owner) override;
    void addRow(I_ScriptList* list, QTreeWidgetItem* row) override;
    void removeRow(const QTreeWidgetItem* row) override;
    // The view's handle (its object's address).
    const void* addPortView(I_ScriptPortView* view);

    // Each null unless the handle is registered under that kind.
    Zenthra::I_ZenthraDevice* zenthraNode(const void* handle) const;
    ArtNet::I_ArtNetDevice* artnetDevice(const void* handle) const;
    ArtNet::ArtRdmDevice* responder(const void* handle) const;
    I_ScriptPortView* portView(const void* handle) const;
    // The row when the handle is a live row of that list.
    QTreeWidgetItem* row(const void* handle, const I_ScriptList* list) const;
    // The list that holds the row; null when the handle is no live row.
    I_ScriptList* listOfRow(const void* handle) const;

private:
    enum class Kind { ZenthraNode, ArtNetDevice, Responder, Row, PortView };
    struct Entry {
        Kind kind;
        void* object;
        I_ScriptList* list;
        const QObject* lifetime;
    };

    void add(const void* handle, const Entry& entry);
    void remove(const void* handle);
    const Entry* find(const void* handle, Kind kind) const;

    QHash<const void*, Entry> entries;
    // The handles that end with each object; a set, so that each of a list's thousands of rows
    // leaves in constant time.
    QHash<const QObject*, QSet<const void*>> endingWith;
};

} // namespace KeltoManager::Lua
