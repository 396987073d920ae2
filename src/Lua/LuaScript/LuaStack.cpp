/*
 * Moves texts, numbers and bytes between Qt types and a Lua stack. Globals are read inside a
 * protected call because a metamethod on the globals table can raise; globalText combines that
 * read with textAt and pops the value again. The byte and text pushes allocate without such
 * protection, which is why LuaScript pauses the collector around its own use of them.
 */
#include "Lua/LuaScript/LuaStack.h"

#include <lua.hpp>

#include <cstdio>
#include <cstring>

namespace KeltoManager::Lua::LuaStack {
namespace {

int readGlobal(lua_State* state)
{
    lua_getglobal(state, static_cast<const char*>(lua_touserdata(state, 1)));
    return 1;
}

// Lua's own number form, without lua_tolstring: that converts the stack slot in place and
// may allocate.
QString numberText(lua_State* state, int index)
{
    if (lua_isinteger(state, index))
        return QString::number(static_cast<qlonglong>(lua_tointeger(state, index)));
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, LUA_NUMBER_FMT, static_cast<double>(lua_tonumber(state, index)));
    QString text = QString::fromLatin1(buffer);
    // A float 3.0 prints as "3" and becomes "3.0"; "0.5", "1e+20" and "inf" contain other
    // characters and stay as they are.
    if (buffer[std::strspn(buffer, "-0123456789")] == '\0')
        text += QStringLiteral(".0");
    return text;
}

} // namespace

QString textAt(lua_State* state, int index)
{
    switch (lua_type(state, index)) {
    case LUA_TSTRING: {
        size_t length = 0;
        const char* text = lua_tolstring(state, index, &length);
        return QString::fromUtf8(text, static_cast<int>(length));
    }
    case LUA_TNUMBER:
        return numberText(state, index);
    default:
        return QString();
    }
}

void pushGlobal(lua_State* state, const char* name)
{
    // The name goes in as a light userdata because pushing a string would allocate outside the
    // protected call.
    lua_pushcfunction(state, readGlobal);
    lua_pushlightuserdata(state, const_cast<char*>(name));
    if (lua_pcall(state, 1, 1, 0) != LUA_OK) {
        // Swaps the error value for nil, so exactly one value is left either way.
        lua_pop(state, 1);
        lua_pushnil(state);
    }
}

void pushBytes(lua_State* state, const QByteArray& bytes)
{
    lua_createtable(state, bytes.size(), 0);
    for (int i = 0; i < bytes.size(); ++i) {
        // The cast makes byte 0xFF 255 rather than -1 where char is signed.
        lua_pushinteger(state, static_cast<unsigned char>(bytes[i]));
        lua_rawseti(state, -2, i + 1);
    }
}

void pushText(lua_State* state, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    lua_pushlstring(state, utf8.constData(), static_cast<size_t>(utf8.size()));
}

QString globalText(lua_State* state, const char* name)
{
    if (!lua_checkstack(state, 2))
        return QString();
    pushGlobal(state, name);
    const QString text = textAt(state, -1);
    lua_pop(state, 1);
    return text;
}

} // namespace KeltoManager::Lua::LuaStack
