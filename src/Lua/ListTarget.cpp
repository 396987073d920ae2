#include "Lua/ListTarget.h"

#include "Lua/ListArguments.h"
#include "Lua/Lua.h"
#include "Lua/LuaScript/LuaStack.h"
#include "UI/ModularList/UIModularList.h"

namespace KeltoManager::Lua {

UI::UIModularList* ListTarget::listAt(lua_State* state)
{
    return Lua::fromState(state)->modularList(LuaStack::textAt(state, 1));
}

ListTarget ListTarget::at(lua_State* state)
{
    ListTarget target;
    target.list = listAt(state);
    if (!target.list)
        return target;
    void* pointer = ListArguments::pointerAt(state, 2);
    if (pointer && !target.list->ownsRow(pointer))
        return target;
    target.row = static_cast<QTreeWidgetItem*>(pointer);
    target.usable = true;
    return target;
}

} // namespace KeltoManager::Lua
