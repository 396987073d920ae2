#pragma once

struct lua_State;

// The `_ml_` host functions: rows and cells of the script-built lists, addressed by the name
// the list was registered under. Rows are light userdata; an unregistered list, or a row the
// list does not hold (deleted, or never made), gives the unregistered-list result.
namespace KeltoManager::Lua::ListHostFunctions {

int _ml_setColumnCount(lua_State* state);
int _ml_getColumnCount(lua_State* state);
int _ml_setColumnSize(lua_State* state);
int _ml_getItemCount(lua_State* state);
int _ml_setItemHeight(lua_State* state);
int _ml_createItem(lua_State* state);
int _ml_createItem_zt(lua_State* state);
int _ml_deleteItem(lua_State* state);
int _ml_setItemColumnText(lua_State* state);
int _ml_getItemColumnText(lua_State* state);
int _ml_setItemColumnTextColor(lua_State* state);
int _ml_setItemSelected(lua_State* state);
int _ml_expand(lua_State* state);
int _ml_setHidden(lua_State* state);
int _ml_setItemColumnTextBackgroundColor(lua_State* state);
int _ml_setItemColumnTextStyle(lua_State* state);
int _ml_setItemIcon(lua_State* state);
int _ml_setItemIconSize(lua_State* state);
int _ml_setItemData(lua_State* state);
int _ml_setItemTextAlignment(lua_State* state);
int _ml_isExpanded(lua_State* state);
int _ml_setColumnImage(lua_State* state);
int _ml_setColumnImageColor(lua_State* state);

} // namespace KeltoManager::Lua::ListHostFunctions
