#pragma once

#include <QByteArray>
#include <QString>

struct lua_State;

// Reading values off a Lua stack from C++ without ever raising a Lua error: code here runs
// outside any protected call, where an error would end the process.
namespace KeltoManager::Lua::LuaStack {

// A string as it is (UTF-8), a number in Lua's own text form; any other value gives an
// empty text. The value on the stack is left as it is.
QString textAt(lua_State* state, int index);

// Pushes the global named `name`, or nil when reading it fails (a failing __index on the
// globals table, no memory). Needs two free stack slots.
void pushGlobal(lua_State* state, const char* name);

// Pushes a new table with the bytes at keys 1 to n as integers 0 to 255. Needs two free
// stack slots.
void pushBytes(lua_State* state, const QByteArray& bytes);

// Pushes the text as a UTF-8 string. Needs one free stack slot.
void pushText(lua_State* state, const QString& text);

// The global named `name` as textAt reads it; the stack is left as it was. Empty when the
// stack has no room to read it.
QString globalText(lua_State* state, const char* name);

} // namespace KeltoManager::Lua::LuaStack
