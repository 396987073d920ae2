#pragma once

#include "Network/I_InterfaceList.h"

namespace KeltoManager::Network {

// The process-wide interface list of InterfaceController.
class SystemInterfaceList final : public I_InterfaceList {
public:
    Entries::iterator begin() override;
    Entries::iterator end() override;
    int enabledCount() const override;
    InterfaceNotifier& notifier() override;
};

} // namespace KeltoManager::Network
