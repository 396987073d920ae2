/*
 * Keeps a table of the addresses scripts may use, each with its kind and the QObject whose end
 * makes it invalid. The add methods all lead to add, which also files the handle under that
 * QObject in endingWith; when the object is destroyed, its handles leave the table together.
 * Lookups go through find, which needs both address and kind to match. The two hashes must change
 * together, so entries should be added and dropped only through add, remove and the destroyed
 * handler.
 */
#include "Lua/ScriptHandles.h"

#include "ArtNet/Device/I_ArtNetDevice.h"
#include "Lua/I_ScriptList.h"
#include "Lua/I_ScriptPortView.h"
#include "Zenthra/Device/I_ZenthraDevice.h"

namespace KeltoManager::Lua {

void ScriptHandles::addZenthraNode(Zenthra::I_ZenthraDevice* node)
{
    if (node)
        add(node, Entry{ Kind::ZenthraNode, node, nullptr, node });
}

void ScriptHandles::addArtNetDevice(ArtNet::I_ArtNetDevice* device)
{
    if (device)
        add(device, Entry{ Kind::ArtNetDevice, device, nullptr, device });
}

void ScriptHandles::addResponder(ArtNet::ArtRdmDevice* responder, QObject* owner)
{
    // Watched through its owner. With a null owner nothing ends the entry, and it stays until
    // another object is filed at the same address.
    if (responder)
        add(responder, Entry{ Kind::Responder, responder, nullptr, owner });
}

void ScriptHandles::addRow(I_ScriptList* list, QTreeWidgetItem* row)
{
    // A tree item is no QObject and has no destroyed signal, so the list's object stands for its
    // lifetime; a row that goes earlier needs removeRow.
    if (list && row)
        add(row, Entry{ Kind::Row, row, list, list->object() });
}

void ScriptHandles::removeRow(const QTreeWidgetItem* row)
{
    if (find(row, Kind::Row))
        remove(row);
}

const void* ScriptHandles::addPortView(I_ScriptPortView* view)
{
    QObject* object = view ? view->object() : nullptr;
    // The handle is the QObject's address while the entry keeps the view pointer; the two can
    // differ, so one must not be used for the other.
    if (object)
        add(object, Entry{ Kind::PortView, view, nullptr, object });
    return object;
}

void ScriptHandles::add(const void* handle, const Entry& entry)
{
    const auto known = entries.constFind(handle);
    if (known != entries.cend()) {
        // Same kind and lifetime: already filed and watched. Otherwise the address now belongs to
        // something else, and the old entry is cleared first.
        if (known->kind == entry.kind && known->lifetime == entry.lifetime)
            return;
        remove(handle);
    }
    entries.insert(handle, entry);
    if (!entry.lifetime)
        return;
    // An object is watched while it has a set here, even an emptied one.
    if (!endingWith.contains(entry.lifetime)) {
        // By the time destroyed is emitted the object is half gone: only its address is used.
        connect(entry.lifetime, &QObject::destroyed, this, [this, lifetime = entry.lifetime] {
            const QSet<const void*> handles = endingWith.take(lifetime);
            for (const void* handle : handles)
                entries.remove(handle);
        });
    }
    endingWith[entry.lifetime].insert(handle);
}

void ScriptHandles::remove(const void* handle)
{
    // Taken by value, since its lifetime is still needed after it has left the table.
    const Entry entry = entries.take(handle);
    if (!entry.lifetime)
        return;
    const auto owned = endingWith.find(entry.lifetime);
    if (owned != endingWith.end())
        owned->remove(handle);
}

const ScriptHandles::Entry* ScriptHandles::find(const void* handle, Kind kind) const
{
    if (!handle)
        return nullptr;
    const auto found = entries.constFind(handle);
    // Points into the hash, so it is good only until the table next changes.
    return found != entries.cend() && found->kind == kind ? &found.value() : nullptr;
}

Zenthra::I_ZenthraDevice* ScriptHandles::zenthraNode(const void* handle) const
{
    const Entry* entry = find(handle, Kind::ZenthraNode);
    // The matching kind makes this cast valid: the pointer was stored from this same type.
    return entry ? static_cast<Zenthra::I_ZenthraDevice*>(entry->object) : nullptr;
}

ArtNet::I_ArtNetDevice* ScriptHandles::artnetDevice(const void* handle) const
{
    const Entry* entry = find(handle, Kind::ArtNetDevice);
    return entry ? static_cast<ArtNet::I_ArtNetDevice*>(entry->object) : nullptr;
}

ArtNet::ArtRdmDevice* ScriptHandles::responder(const void* handle) const
{
    const Entry* entry = find(handle, Kind::Responder);
    return entry ? static_cast<ArtNet::ArtRdmDevice*>(entry->object) : nullptr;
}

I_ScriptPortView* ScriptHandles::portView(const void* handle) const
{
    const Entry* entry = find(handle, Kind::PortView);
    return entry ? static_cast<I_ScriptPortView*>(entry->object) : nullptr;
}

QTreeWidgetItem* ScriptHandles::row(const void* handle, const I_ScriptList* list) const
{
    const Entry* entry = find(handle, Kind::Row);
    return entry && entry->list == list ? static_cast<QTreeWidgetItem*>(entry->object) : nullptr;
}

I_ScriptList* ScriptHandles::listOfRow(const void* handle) const
{
    const Entry* entry = find(handle, Kind::Row);
    return entry ? entry->list : nullptr;
}

} // namespace KeltoManager::Lua
