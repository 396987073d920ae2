#pragma once

struct lua_State;

namespace KeltoManager::Lua::HostFunctions {

// Registers every host function as a global of the state, in the fixed order.
void registerAll(lua_State* state);

} // namespace KeltoManager::Lua::HostFunctions
