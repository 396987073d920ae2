#pragma once

struct lua_State;
class QTreeWidgetItem;

namespace KeltoManager::Lua {

class I_ScriptList;

// The list (named by argument 1) and row (argument 2) a list host function acts on.
struct ListTarget {
    I_ScriptList* list = nullptr;
    QTreeWidgetItem* row = nullptr;
    // The list is registered and the row argument is nil or a live row of it. A row the
    // list does not hold is refused like an unregistered list: scripts keep rows that were
    // deleted, and the console can pass any address.
    bool usable = false;

    bool hasRow() const { return usable && row; }

    static I_ScriptList* listAt(lua_State* state);
    static ListTarget at(lua_State* state);
};

} // namespace KeltoManager::Lua
