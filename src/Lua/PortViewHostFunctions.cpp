#include "Lua/PortViewHostFunctions.h"

#include "Lua/HostArgs.h"
#include "Lua/ListTarget.h"
#include "UI/ModularList/UIModularList.h"
#include "UI/PortView/DMXPort.h"
#include "UI/PortView/DMXPortView.h"

#include <lua.hpp>

namespace KeltoManager::Lua::PortViewFunctions {
namespace {

UI::DMXPortView* viewAt(lua_State* state, int index)
{
    const void* pointer = HostArgs::pointer(state, index);
    return UI::DMXPortView::isLive(pointer) ? static_cast<UI::DMXPortView*>(const_cast<void*>(pointer)) : nullptr;
}

// The port the setters address: context at 2, port number at 3. The list name is not used.
UI::DMXPort* portAt(lua_State* state)
{
    UI::DMXPortView* view = viewAt(state, 2);
    return view ? view->port(HostArgs::integer(state, 3)) : nullptr;
}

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
    lua_pushlightuserdata(state, target.row ? target.list->createPortView(target.row, HostArgs::integer(state, 3)) : nullptr);
    return 1;
}

int setPortViewSize(lua_State* state)
{
    UI::DMXPortView* view = viewAt(state, 2);
    if (!ListTarget::listAt(state) || !view)
        return 0;
    UI::UIModularList::setPortViewSize(view, HostArgs::smallInteger(state, 3), HostArgs::smallInteger(state, 4), HostArgs::integer(state, 5));
    return pushTrue(state);
}

int setPortBoxColor(lua_State* state)
{
    UI::DMXPort* port = portAt(state);
    if (!port)
        return 0;
    port->setBoxColor(HostArgs::colour(state, 4));
    return pushTrue(state);
}

int setPortUniverse(lua_State* state)
{
    UI::DMXPort* port = portAt(state);
    if (!port)
        return 0;
    port->setUniverseText(HostArgs::text(state, 4));
    return pushTrue(state);
}

int setPortDeviceCount(lua_State* state)
{
    UI::DMXPort* port = portAt(state);
    if (!port)
        return 0;
    port->setDeviceCount(HostArgs::smallInteger(state, 4));
    return pushTrue(state);
}

int setDirection(lua_State* state)
{
    if (UI::DMXPort* port = portAt(state))
        port->setInput(lua_toboolean(state, 4) != 0);
    return 0;
}

int setDirectionHighlight(lua_State* state)
{
    if (UI::DMXPort* port = portAt(state))
        port->setHighlight(lua_toboolean(state, 4) != 0);
    return 0;
}

int setStartAddress(lua_State* state)
{
    if (UI::DMXPort* port = portAt(state))
        port->setStartAddress(HostArgs::smallInteger(state, 4));
    return 0;
}

} // namespace KeltoManager::Lua::PortViewFunctions
