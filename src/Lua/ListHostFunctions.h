#pragma once

struct lua_State;

// Host functions for the rows and cells of the script-built lists (the Lua names are those of
// the registration table). The list comes first, by the name it was registered under; rows
// are light userdata. An unregistered list, or a row the list does not hold (deleted, or
// never made for it), gives the unregistered-list result: nil, false, 0 or nothing.
namespace KeltoManager::Lua::ListFunctions {

// _ml_setColumnCount (list, count), _ml_getColumnCount (list),
// _ml_setColumnSize (list, column, width): columns that do not exist are ignored.
int setColumnCount(lua_State* state);
int columnCount(lua_State* state);
int setColumnSize(lua_State* state);
// _ml_getItemCount (list, parent or nil): the parent's children, or the top-level rows.
int itemCount(lua_State* state);
int setItemHeight(lua_State* state);
// _ml_createItem (list, parent or nil), _ml_createItem_zt (list, parent or nil, node): the
// new row; the second keeps the node's address in column 0's "zenthra_device".
int createItem(lua_State* state);
int createNodeItem(lua_State* state);
// _ml_deleteItem (list, row): the row with its children; false for a nil or unknown row.
int deleteItem(lua_State* state);
int setItemColumnText(lua_State* state);
// _ml_getItemColumnText (list, row, column): an empty text for a nil row.
int itemColumnText(lua_State* state);
int setItemColumnTextColor(lua_State* state);
int setItemSelected(lua_State* state);
// _ml_expand (row), _ml_setHidden (row, hidden): no list argument; the row is looked for in
// every registered list.
int expand(lua_State* state);
int setHidden(lua_State* state);
// _ml_setItemColumnTextBackgroundColor (list, row, column, r, g, b): white turns the cell's
// custom colours off.
int setItemColumnTextBackgroundColor(lua_State* state);
int setItemColumnTextStyle(lua_State* state);
int setItemIcon(lua_State* state);
int setItemIconSize(lua_State* state);
// _ml_setItemData (list, row, column, key, value): a text or a number; numbers, and texts
// that read as numbers, are stored as integers too.
int setItemData(lua_State* state);
int setItemTextAlignment(lua_State* state);
int isExpanded(lua_State* state);
int setColumnImage(lua_State* state);
int setColumnImageColor(lua_State* state);

} // namespace KeltoManager::Lua::ListFunctions
