/*
 * Supplies the host functions with the real devices and interfaces, looking each of them up at
 * call time rather than when the services are built.
 */
#include "Lua/HostServices.h"

#include "ArtNet/ArtNet.h"
#include "Network/InterfaceController.h"
#include "Zenthra/Zenthra.h"

namespace KeltoManager::Lua {

HostServices HostServices::system()
{
    HostServices services;
    services.zenthra = [] { return Zenthra::Zenthra::instance(); };
    services.artnet = [] { return &ArtNet::ArtNet::instance(); };
    // Each call copies the controller's range, so the caller iterates a snapshot.
    services.interfaces = [] {
        using Network::InterfaceController;
        return std::vector<Network::InterfaceEntry>(InterfaceController::InterfacesBegin(),
                                                    InterfaceController::InterfacesEnd());
    };
    return services;
}

} // namespace KeltoManager::Lua
