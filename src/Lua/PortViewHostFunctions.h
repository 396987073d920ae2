#pragma once

struct lua_State;

// Host functions for the port views of the node rows (the Lua names are those of the
// registration table). A view is a light userdata, the "context"; ports are numbered from 1.
// The setters take the list name first but do not use it; a null, unknown or deleted context,
// and a port number outside the view's ports, do nothing and return nothing.
namespace KeltoManager::Lua::PortViewFunctions {

// _dlgl_createPortView (list, row, ports-and-layout): the new view in column 1 of the row; a
// null context for a nil row.
int createPortView(lua_State* state);
// _dlgl_setPortViewSize (list, context, width, height, ports-and-layout): true.
int setPortViewSize(lua_State* state);
// _dlgl_setPortBoxColor (list, context, port, r, g, b), _dlgl_setPortUni (list, context,
// port, universe), _dlgl_setPortDevCount (list, context, port, count): true.
int setPortBoxColor(lua_State* state);
int setPortUniverse(lua_State* state);
int setPortDeviceCount(lua_State* state);
// _dlgl_setDir (list, context, port, input), _dlgl_setDirHighlight (list, context, port,
// active), _dlgl_setAddress (list, context, port, address): nothing.
int setDirection(lua_State* state);
int setDirectionHighlight(lua_State* state);
int setStartAddress(lua_State* state);

} // namespace KeltoManager::Lua::PortViewFunctions
