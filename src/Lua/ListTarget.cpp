/*
 * Turns a host function's first two arguments into a list and row, anew on each call.
 */
#include "Lua/ListTarget.h"

#include "Lua/HostArgs.h"
#include "Lua/Lua.h"
#include "Lua/ScriptHandles.h"
#include "Lua/I_ScriptList.h"

namespace KeltoManager::Lua {

I_ScriptList* ListTarget::listAt(lua_State* state)
{
    return Lua::fromState(state)->modularList(HostArgs::text(state, 1));
}

ListTarget ListTarget::at(lua_State* state)
{
    ListTarget target;
    target.list = listAt(state);
    if (!target.list)
        return target;
    const void* pointer = HostArgs::pointer(state, 2);
    target.row = pointer ? Lua::fromState(state)->handles().row(pointer, target.list) : nullptr;
    // A null pointer leaves the target usable without a row; a non-null one must have been found
    // in this list.
    target.usable = !pointer || target.row;
    return target;
}

} // namespace KeltoManager::Lua
