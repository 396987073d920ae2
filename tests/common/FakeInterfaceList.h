/*
 * Keeps network interfaces in a plain list that a test edits directly or through add(), entry()
 * and remove(). None of those edits signals anything, so several can be made before one changed()
 * call tells the listeners. Iteration and the enabled count read the same entries, so they show an
 * edit at once, even before that signal.
 */
#pragma once

#include "Network/I_InterfaceList.h"
#include "Network/InterfaceNotifier.h"

#include <QString>

namespace KeltoTest {

// An interface list the test fills and changes; a refresh is `changed()`.
class FakeInterfaceList : public KeltoManager::Network::I_InterfaceList {
public:
    Entries::iterator begin() override { return entries.begin(); }
    Entries::iterator end() override { return entries.end(); }
    int enabledCount() const override
    {
        int count = 0;
        for (const KeltoManager::Network::InterfaceEntry& entry : entries)
            count += entry.enabled ? 1 : 0;
        return count;
    }
    KeltoManager::Network::InterfaceNotifier& notifier() override { return refreshes; }

    void add(const KeltoManager::Network::InterfaceRecord& record, bool enabled = true)
    {
        // Appends without looking for the name; with duplicates, entry() and remove() act on the
        // first match.
        KeltoManager::Network::InterfaceEntry entry;
        entry.interface = record;
        entry.enabled = enabled;
        entries.push_back(entry);
    }
    KeltoManager::Network::InterfaceEntry* entry(const QString& name)
    {
        for (KeltoManager::Network::InterfaceEntry& listed : entries) {
            // The pointer leads into the list itself, so writing through it edits the entry; drop
            // it once that entry is removed.
            if (listed.interface.name == name)
                return &listed;
        }
        return nullptr;
    }
    void remove(const QString& name)
    {
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (it->interface.name == name) {
                // Erasing invalidates the iterator, so the loop must end here.
                entries.erase(it);
                return;
            }
        }
    }
    // What a refresh that changed the list signals.
    void changed() { Q_EMIT refreshes.InterfacesUpdated(); }

    Entries entries;
    KeltoManager::Network::InterfaceNotifier refreshes;
};

} // namespace KeltoTest
