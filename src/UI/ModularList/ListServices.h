#pragma once

#include <functional>

namespace KeltoManager {
class I_Manager;
}

namespace KeltoManager::Lua {
class I_Lua;
}

namespace KeltoManager::Resource {
class I_ResourceManager;
}

namespace KeltoManager::Zenthra {
class I_Zenthra;
}

namespace KeltoManager::UI {

// What a script-built list, its cell delegate and its port views reach outside themselves:
// the Lua host for script events, the Manager for the display format, the resource manager
// for pictures, the Zenthra controller for the node rows' context menu, and whether the
// program runs read-only.
struct ListServices {
    Lua::I_Lua* lua = nullptr;
    I_Manager* manager = nullptr;
    Resource::I_ResourceManager* resources = nullptr;
    // Asked only when a menu opens, so that making a list does not make the controller.
    std::function<Zenthra::I_Zenthra*()> zenthra;
    // The process's read-only flag, set before any window exists; null: never read-only.
    const bool* readOnly = nullptr;

    bool isReadOnly() const { return readOnly && *readOnly; }
};

} // namespace KeltoManager::UI
