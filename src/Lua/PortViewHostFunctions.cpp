#include "Lua/PortViewHostFunctions.h"

#include "Lua/ListArguments.h"
#include "Lua/ListTarget.h"
#include "Lua/LuaScript/LuaStack.h"
#include "UI/ModularList/UIModularList.h"
#include "UI/PortView/DMXPort.h"
#include "UI/PortView/DMXPortView.h"

namespace KeltoManager::Lua::PortViewHostFunctions {

using ListArguments::colourAt;
using ListArguments::integerAt;
using ListArguments::intAt;
using ListArguments::pointerAt;

namespace {

UI::DMXPortView* viewAt(lua_State* state, int index)
{
    void* pointer = pointerAt(state, index);
    return UI::DMXPortView::isLive(pointer) ? static_cast<UI::DMXPortView*>(pointer) : nullptr;
}

// The port the setters address: context at 2, port number at 3. The list name is not used.
UI::DMXPort* portAt(lua_State* state)
{
    UI::DMXPortView* view = viewAt(state, 2);
    return view ? view->port(integerAt(state, 3)) : nullptr;
}

int pushTrue(lua_State* state)
{
    lua_pushboolean(state, 1);
    return 1;
}

} // namespace

int _dlgl_createPortView(lua_State* state)
{
    const ListTarget target = ListTarget::at(state);
    if (!target.usable)
        return 0;
    // A nil row makes no view; the null context it returns is taken as nil by the setters.
    lua_pushlightuserdata(state, target.row ? target.list->createPortView(target.row, integerAt(state, 3)) : nullptr);
    return 1;
}

int _dlgl_setPortViewSize(lua_State* state)
{
    UI::DMXPortView* view = viewAt(state, 2);
    if (!ListTarget::listAt(state) || !view)
        return 0;
    UI::UIModularList::setPortViewSize(view, intAt(state, 3), intAt(state, 4), integerAt(state, 5));
    return pushTrue(state);
}

int _dlgl_setPortBoxColor(lua_State* state)
{
    UI::DMXPort* port = portAt(state);
    if (!port)
        return 0;
    port->setBoxColor(colourAt(state, 4));
    return pushTrue(state);
}

int _dlgl_setPortUni(lua_State* state)
{
    UI::DMXPort* port = portAt(state);
    if (!port)
        return 0;
    port->setUniverseText(LuaStack::textAt(state, 4));
    return pushTrue(state);
}

int _dlgl_setPortDevCount(lua_State* state)
{
    UI::DMXPort* port = portAt(state);
    if (!port)
        return 0;
    port->setDeviceCount(intAt(state, 4));
    return pushTrue(state);
}

int _dlgl_setDir(lua_State* state)
{
    if (UI::DMXPort* port = portAt(state))
        port->setInput(lua_toboolean(state, 4) != 0);
    return 0;
}

int _dlgl_setDirHighlight(lua_State* state)
{
    if (UI::DMXPort* port = portAt(state))
        port->setHighlight(lua_toboolean(state, 4) != 0);
    return 0;
}

int _dlgl_setAddress(lua_State* state)
{
    if (UI::DMXPort* port = portAt(state))
        port->setStartAddress(intAt(state, 4));
    return 0;
}

} // namespace KeltoManager::Lua::PortViewHostFunctions
