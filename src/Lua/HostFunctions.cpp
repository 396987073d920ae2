#include "Lua/HostFunctions.h"

#include "Lua/Lua.h"

#include <lua.hpp>

namespace KeltoManager::Lua::HostFunctions {
namespace {

struct HostFunction {
    const char* name;
    lua_CFunction function;
};

// The host functions every script sees, in registration order. Each is a plain C function
// without upvalues; those that need the host find it with Lua::fromState. Groups still to
// come take their places as marked.
const HostFunction kHostFunctions[] = {
    // GetSystemTime
    { "include", &Lua::_include },
    // _print, _error
    { "_msgbox", &Lua::_msgbox },
    // _readString, _getFiles, _fileExists, _folderExists
    // the _zt_ functions, the _an_ functions, the _ml_ functions, _net_isInterfaceUp,
    // the _dlgl_ functions, the _rdm_ functions, _inc_u16
};

} // namespace

void registerAll(lua_State* state)
{
    for (const HostFunction& entry : kHostFunctions)
        lua_register(state, entry.name, entry.function);
}

} // namespace KeltoManager::Lua::HostFunctions
