#pragma once

#include "Network/InterfaceEntry.h"

#include <vector>

namespace KeltoManager::Network {

class InterfaceNotifier;

// The interface list as the windows see it: the entries with the user's enabled flags, and the
// notifier a refresh that changed the list signals. GUI thread only.
class I_InterfaceList {
public:
    using Entries = std::vector<InterfaceEntry>;

    // Valid until the list changes. Through them the settings window flips `enabled`; nothing
    // else of an entry may change.
    virtual Entries::iterator begin() = 0;
    virtual Entries::iterator end() = 0;
    // How many listed interfaces are enabled: the ones datagrams leave by.
    virtual int enabledCount() const = 0;
    virtual InterfaceNotifier& notifier() = 0;
    virtual ~I_InterfaceList() = default;
};

} // namespace KeltoManager::Network
