#pragma once

#include "Network/InterfaceRecord.h"

namespace KeltoManager::Network {

// One listed interface and whether the user lets the protocols use it.
struct InterfaceEntry {
    InterfaceRecord interface;
    bool enabled = true;
};

} // namespace KeltoManager::Network
