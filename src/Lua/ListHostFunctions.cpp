/*
 * Lets scripts build and change tree lists: each host function reads its arguments by stack
 * position, finds its list or row afresh, acts on the list or its Qt tree, and returns the number
 * of results it pushed. A return of 0 reaches the script as nil. Rows travel as bare addresses, so
 * a row is looked up among the registered handles before it is touched. Functions that need a row
 * test hasRow(); those where nil means the top level or an empty text test usable.
 */
#include "Lua/ListHostFunctions.h"

#include "Lua/HostArgs.h"
#include "Lua/I_ScriptList.h"
#include "Lua/ListTarget.h"
#include "Lua/Lua.h"
#include "Lua/LuaScript/LuaStack.h"
#include "Lua/ScriptHandles.h"

#include <QHeaderView>
#include <QTreeWidget>

#include <lua.hpp>

namespace KeltoManager::Lua::ListFunctions {
namespace {

// The first registered list that holds the row argument at index 1 (for the functions that
// take no list name), or null.
QTreeWidgetItem* rowOfAnyList(lua_State* state)
{
    const void* pointer = HostArgs::pointer(state, 1);
    Lua* host = Lua::fromState(state);
    I_ScriptList* list = pointer ? host->handles().listOfRow(pointer) : nullptr;
    // The list pointer is only compared until registeredLists() confirms it, since a handle may
    // belong to a list that was never registered or is registered no more.
    return list && host->registeredLists().contains(list) ? host->handles().row(pointer, list) : nullptr;
}

int pushBoolean(lua_State* state, bool value)
{
    lua_pushboolean(state, value ? 1 : 0);
    return 1;
}

// The script gets the address without ownership: the list still owns the row, and a script may go
// on holding the address after the row is deleted.
int pushRow(lua_State* state, QTreeWidgetItem* row)
{
    lua_pushlightuserdata(state, row);
    return 1;
}

} // namespace

int setColumnCount(lua_State* state)
{
    if (I_ScriptList* list = ListTarget::listAt(state))
        list->tree()->setColumnCount(HostArgs::smallInteger(state, 2));
    return 0;
}

int columnCount(lua_State* state)
{
    I_ScriptList* list = ListTarget::listAt(state);
    if (!list)
        return 0;
    lua_pushinteger(state, list->tree()->columnCount());
    return 1;
}

int setColumnSize(lua_State* state)
{
    I_ScriptList* list = ListTarget::listAt(state);
    const int column = HostArgs::smallInteger(state, 2);
    // With 3 columns, 0 to 2 pass and -1 or 3 change nothing.
    if (list && column >= 0 && column < list->tree()->columnCount())
        list->tree()->header()->resizeSection(column, HostArgs::smallInteger(state, 3));
    return 0;
}

int itemCount(lua_State* state)
{
    const ListTarget target = ListTarget::at(state);
    // The count stays 0 for an unregistered list or a deleted row, so the script gets a number to
    // loop over in each case.
    int count = 0;
    if (target.usable)
        count = target.row ? target.row->childCount() : target.list->tree()->topLevelItemCount();
    lua_pushinteger(state, count);
    return 1;
}

int setItemHeight(lua_State* state)
{
    const ListTarget target = ListTarget::at(state);
    if (target.hasRow())
        target.list->setRowHeight(target.row, HostArgs::smallInteger(state, 3));
    return 0;
}

int createItem(lua_State* state)
{
    const ListTarget target = ListTarget::at(state);
    // Tests usable, not hasRow(): a nil parent adds a top-level row, while a deleted parent gives
    // nil instead of a row in the wrong place.
    if (!target.usable)
        return 0;
    return pushRow(state, target.list->createItem(target.row));
}

int createNodeItem(lua_State* state)
{
    const ListTarget target = ListTarget::at(state);
    if (!target.usable)
        return 0;
    QTreeWidgetItem* row = target.list->createItem(target.row);
    // Argument 3 is passed twice: the address as the script gave it, and the node it resolves to,
    // which is null when the address is no registered node.
    target.list->setRowNode(row, HostArgs::pointer(state, 3), HostArgs::zenthraNode(state, 3));
    return pushRow(state, row);
}

int deleteItem(lua_State* state)
{
    const ListTarget target = ListTarget::at(state);
    return pushBoolean(state, target.hasRow() && target.list->deleteItem(target.row));
}

int setItemColumnText(lua_State* state)
{
    const ListTarget target = ListTarget::at(state);
    if (target.hasRow())
        target.list->setItemColumnText(target.row, HostArgs::smallInteger(state, 3), HostArgs::text(state, 4));
    // True means the row was found; it says nothing about whether the column exists.
    return pushBoolean(state, target.hasRow());
}

int itemColumnText(lua_State* state)
{
    const ListTarget target = ListTarget::at(state);
    if (!target.usable)
        return 0;
    // A nil row gives an empty string, while a refused list or row has already returned nil.
    LuaStack::pushText(state, target.row ? target.row->text(HostArgs::smallInteger(state, 3)) : QString());
    return 1;
}

int setItemColumnTextColor(lua_State* state)
{
    const ListTarget target = ListTarget::at(state);
    if (target.hasRow())
        target.list->setCellTextColour(target.row, HostArgs::smallInteger(state, 3), HostArgs::colour(state, 4));
    return pushBoolean(state, target.hasRow());
}

int setItemSelected(lua_State* state)
{
    const ListTarget target = ListTarget::at(state);
    // Lua counts only nil and false as false, so a 0 selects the row and a missing argument
    // deselects it.
    if (target.hasRow())
        target.row->setSelected(lua_toboolean(state, 3) != 0);
    return 0;
}

int expand(lua_State* state)
{
    if (QTreeWidgetItem* row = rowOfAnyList(state))
        row->setExpanded(true);
    return 0;
}

int setHidden(lua_State* state)
{
    if (QTreeWidgetItem* row = rowOfAnyList(state))
        row->setHidden(lua_toboolean(state, 2) != 0);
    return 0;
}

int setItemColumnTextBackgroundColor(lua_State* state)
{
    const ListTarget target = ListTarget::at(state);
    if (!target.hasRow())
        return pushBoolean(state, false);
    target.list->setCellBackgroundColour(target.row, HostArgs::smallInteger(state, 3), HostArgs::colour(state, 4));
    return pushBoolean(state, true);
}

int setItemColumnTextStyle(lua_State* state)
{
    const ListTarget target = ListTarget::at(state);
    if (target.hasRow())
        target.list->setItemColumnTextStyle(target.row, HostArgs::smallInteger(state, 3), HostArgs::smallInteger(state, 4));
    return pushBoolean(state, target.hasRow());
}

int setItemIcon(lua_State* state)
{
    const ListTarget target = ListTarget::at(state);
    if (target.hasRow())
        target.list->setItemIcon(target.row, HostArgs::smallInteger(state, 3), HostArgs::text(state, 4));
    return 0;
}

int setItemIconSize(lua_State* state)
{
    const ListTarget target = ListTarget::at(state);
    if (target.hasRow())
        target.row->setSizeHint(HostArgs::smallInteger(state, 3), QSize(HostArgs::smallInteger(state, 4), HostArgs::smallInteger(state, 5)));
    return 0;
}

int setItemData(lua_State* state)
{
    const ListTarget target = ListTarget::at(state);
    const int type = lua_type(state, 5);
    if (!target.hasRow() || (type != LUA_TSTRING && type != LUA_TNUMBER))
        return 0;
    const int column = HostArgs::smallInteger(state, 3);
    const QString key = HostArgs::text(state, 4);
    // The text is stored for numbers as well: "12" is kept as text and as 12, "abc" as text alone.
    target.list->setItemData(target.row, column, key, HostArgs::text(state, 5));
    // Numbers, and texts that read as numbers, are stored as integers too (0 without an
    // integral value).
    if (type == LUA_TNUMBER || lua_isnumber(state, 5))
        target.list->setCellNumber(target.row, column, key, HostArgs::smallInteger(state, 5));
    return 0;
}

int setItemTextAlignment(lua_State* state)
{
    const ListTarget target = ListTarget::at(state);
    if (target.hasRow())
        target.list->setCellAlignment(target.row, HostArgs::smallInteger(state, 3), HostArgs::smallInteger(state, 4));
    return 0;
}

int isExpanded(lua_State* state)
{
    const ListTarget target = ListTarget::at(state);
    // Unlike the setters that push false, a refused row gives nil here, so a script can tell it
    // from a collapsed one.
    if (!target.hasRow())
        return 0;
    return pushBoolean(state, target.row->isExpanded());
}

int setColumnImage(lua_State* state)
{
    const ListTarget target = ListTarget::at(state);
    // A refused row gives nil, which a script's condition treats like the false of the text
    // setters.
    if (!target.hasRow())
        return 0;
    target.list->setColumnImage(target.row, HostArgs::smallInteger(state, 3), HostArgs::text(state, 4));
    return pushBoolean(state, true);
}

int setColumnImageColor(lua_State* state)
{
    const ListTarget target = ListTarget::at(state);
    if (!target.hasRow())
        return 0;
    target.list->setColumnImageColor(target.row, HostArgs::smallInteger(state, 3), HostArgs::text(state, 4), HostArgs::colour(state, 5));
    return pushBoolean(state, true);
}

} // namespace KeltoManager::Lua::ListFunctions
