#pragma once

struct lua_State;

// The `_dlgl_` host functions: the port views of the node rows. A view is a light userdata
// ("context"); ports are numbered from 1. A null, unknown or deleted context, and a port
// number outside the view's ports, do nothing and return nothing.
namespace KeltoManager::Lua::PortViewHostFunctions {

int _dlgl_createPortView(lua_State* state);
int _dlgl_setPortViewSize(lua_State* state);
int _dlgl_setPortBoxColor(lua_State* state);
int _dlgl_setPortUni(lua_State* state);
int _dlgl_setPortDevCount(lua_State* state);
int _dlgl_setDir(lua_State* state);
int _dlgl_setDirHighlight(lua_State* state);
int _dlgl_setAddress(lua_State* state);

} // namespace KeltoManager::Lua::PortViewHostFunctions
