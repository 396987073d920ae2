/*
 * Fills a ListServices with the process-wide singletons and leaves readOnly null, so isReadOnly()
 * answers false until a caller sets that pointer.
 */
#include "UI/ModularList/ListServices.h"

#include "Lua/Lua.h"
#include "Manager/Manager.h"
#include "Resource/ResourceManager.h"
#include "Zenthra/Zenthra.h"

namespace KeltoManager::UI {

ListServices ListServices::processWide()
{
    ListServices services;
    services.lua = &Lua::Lua::instance();
    services.manager = &Manager::instance();
    services.resources = &Resource::ResourceManager::instance();
    services.zenthra = [] { return Zenthra::Zenthra::instance(); };
    return services;
}

} // namespace KeltoManager::UI
