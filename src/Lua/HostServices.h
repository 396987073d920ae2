#pragma once

#include "Network/InterfaceEntry.h"

#include <functional>
#include <vector>

namespace KeltoManager::ArtNet {
class I_ArtNet;
}
namespace KeltoManager::Zenthra {
class I_Zenthra;
}

namespace KeltoManager::Lua {

// What the host functions reach beyond the Lua host. Tests hand in fakes. An empty member, or
// one that gives null, makes the host functions see no devices and no interfaces.
struct HostServices {
    std::function<Zenthra::I_Zenthra*()> zenthra;
    std::function<ArtNet::I_ArtNet*()> artnet;
    // The interface list with the user's enabled flags.
    std::function<std::vector<Network::InterfaceEntry>()> interfaces;
};

} // namespace KeltoManager::Lua
