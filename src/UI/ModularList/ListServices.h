#pragma once

namespace KeltoManager {
class I_Manager;
}

namespace KeltoManager::Lua {
class I_Lua;
}

namespace KeltoManager::Resource {
class I_ResourceManager;
}

namespace KeltoManager::UI {

// What a script-built list, its cell delegate and its port views reach outside themselves:
// the Lua host for script events, the Manager for the display format, the resource manager
// for pictures.
struct ListServices {
    Lua::I_Lua* lua = nullptr;
    I_Manager* manager = nullptr;
    Resource::I_ResourceManager* resources = nullptr;

    // The process-wide host, Manager and resource manager (they must exist already).
    static ListServices processWide();
};

} // namespace KeltoManager::UI
