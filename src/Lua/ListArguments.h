#pragma once

#include <QColor>

#include <lua.hpp>

// Arguments of the list and port-view host functions, read without raising Lua errors.
namespace KeltoManager::Lua::ListArguments {

// A light userdata's address; null for nil, an absent argument or any other value.
inline void* pointerAt(lua_State* state, int index)
{
    return lua_type(state, index) == LUA_TLIGHTUSERDATA ? lua_touserdata(state, index) : nullptr;
}

// An integer, a float with an integral value or a string holding one; 0 for anything else.
inline lua_Integer integerAt(lua_State* state, int index)
{
    int isNumber = 0;
    const lua_Integer value = lua_tointegerx(state, index, &isNumber);
    return isNumber ? value : 0;
}

// An int-sized integer argument; values beyond int are cut to its range.
inline int intAt(lua_State* state, int index)
{
    const lua_Integer value = integerAt(state, index);
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : int(value);
}

// Three integers r, g, b from `first` on; any of them outside 0..255 gives an invalid colour.
inline QColor colourAt(lua_State* state, int first)
{
    const lua_Integer r = integerAt(state, first);
    const lua_Integer g = integerAt(state, first + 1);
    const lua_Integer b = integerAt(state, first + 2);
    const auto inRange = [](lua_Integer value) { return value >= 0 && value <= 255; };
    if (!inRange(r) || !inRange(g) || !inRange(b))
        return QColor();
    return QColor(int(r), int(g), int(b));
}

} // namespace KeltoManager::Lua::ListArguments
