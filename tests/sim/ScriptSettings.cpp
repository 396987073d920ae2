#include "sim/ScriptSettings.h"

#include <QFile>

#include <lua.hpp>

// Outside any namespace, as the macro requires: the embedded tree of the program's library.
static void initEmbeddedTree() { Q_INIT_RESOURCE(keltoresources); }

namespace KeltoTest::ScriptSettings {
namespace {

// The settings file holds plain assignments; it runs in a state without libraries.
int number(const char* name)
{
    initEmbeddedTree();
    QFile file(QStringLiteral(":/scripts/keltomanager/ZenthraSettings.lua"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray code = file.readAll();
    lua_State* state = luaL_newstate();
    int value = 0;
    if (luaL_loadbuffer(state, code.constData(), size_t(code.size()), "ZenthraSettings") == LUA_OK
        && lua_pcall(state, 0, 0, 0) == LUA_OK) {
        lua_getglobal(state, name);
        value = int(lua_tointeger(state, -1));
    }
    lua_close(state);
    return value;
}

} // namespace

int zenthraT4TypeNumber()
{
    static const int value = number("zenthraT4TypeNumber");
    return value;
}

int zenthraT16TypeNumber()
{
    static const int value = number("zenthraT16TypeNumber");
    return value;
}

} // namespace KeltoTest::ScriptSettings
