/*
 * Lets scripts create port views in list rows and change their ports. createPortView registers the
 * new view with the host's ScriptHandles and returns its handle; the setters look that handle up
 * again on each call, so a view deleted in between is simply not found. Setters that report
 * success push true, and the others return nothing in either case.
 */
#include "Lua/PortViewHostFunctions.h"

#include "Lua/HostArgs.h"
#include "Lua/I_ScriptList.h"
#include "Lua/I_ScriptPortView.h"
#include "Lua/ListTarget.h"
#include "Lua/Lua.h"

#include <lua.hpp>

namespace KeltoManager::Lua::PortViewFunctions {
namespace {

// The address is looked up as a port view and never cast directly, so a handle of another kind
// gives null as well.
I_ScriptPortView* viewAt(lua_State* state, int index)
{
    return Lua::fromState(state)->handles().portView(HostArgs::pointer(state, index));
}

// The port the setters address: context at 2, port number at 3. The list name is not used.
qint64 portNumber(lua_State* state) { return HostArgs::integer(state, 3); }

int pushTrue(lua_State* state)
{
    lua_pushboolean(state, 1);
    return 1;
}

} // namespace

int createPortView(lua_State* state)
{
    const ListTarget target = ListTarget::at(state);
    if (!target.usable)
        return 0;
    // A nil row makes no view; the null context it returns is taken as nil by the setters.
    I_ScriptPortView* view = target.row ? target.list->createPortView(target.row, HostArgs::integer(state, 3)) : nullptr;
    // Pushes the handle that addPortView returns, not the view pointer, as viewAt finds views only
    // by that handle.
    lua_pushlightuserdata(state, const_cast<void*>(Lua::fromState(state)->handles().addPortView(view)));
    return 1;
}

int setPortViewSize(lua_State* state)
{
    I_ScriptPortView* view = viewAt(state, 2);
    I_ScriptList* list = ListTarget::listAt(state);
    if (!list || !view)
        return 0;
    list->setPortViewSize(view, HostArgs::smallInteger(state, 3), HostArgs::smallInteger(state, 4), HostArgs::integer(state, 5));
    return pushTrue(state);
}

int setPortBoxColor(lua_State* state)
{
    I_ScriptPortView* view = viewAt(state, 2);
    // A false from the view ends the same way as a missing view: no return value, which the script
    // reads as nil.
    if (!view || !view->setPortBoxColor(portNumber(state), HostArgs::colour(state, 4)))
        return 0;
    return pushTrue(state);
}

int setPortUniverse(lua_State* state)
{
    I_ScriptPortView* view = viewAt(state, 2);
    if (!view || !view->setPortUniverse(portNumber(state), HostArgs::text(state, 4)))
        return 0;
    return pushTrue(state);
}

int setPortDeviceCount(lua_State* state)
{
    I_ScriptPortView* view = viewAt(state, 2);
    if (!view || !view->setPortDeviceCount(portNumber(state), HostArgs::smallInteger(state, 4)))
        return 0;
    return pushTrue(state);
}

int setDirection(lua_State* state)
{
    // A missing fourth argument reads as false, so leaving it out sets the port to not being an
    // input.
    if (I_ScriptPortView* view = viewAt(state, 2))
        view->setPortInput(portNumber(state), lua_toboolean(state, 4) != 0);
    return 0;
}

int setDirectionHighlight(lua_State* state)
{
    if (I_ScriptPortView* view = viewAt(state, 2))
        view->setPortHighlight(portNumber(state), lua_toboolean(state, 4) != 0);
    return 0;
}

int setStartAddress(lua_State* state)
{
    if (I_ScriptPortView* view = viewAt(state, 2))
        view->setPortStartAddress(portNumber(state), HostArgs::smallInteger(state, 4));
    return 0;
}

} // namespace KeltoManager::Lua::PortViewFunctions
