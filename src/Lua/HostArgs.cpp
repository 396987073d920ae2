/*
 * Turns Lua stack slots into Qt values and device pointers for the host functions, and pushes
 * configuration records back as Lua values. The readers test the position first and fall back to
 * an empty, zero or null value, so callers need no argument count check. A device lookup passes
 * three gates in order: a light userdata address, an existing controller, and an entry in the
 * handle table.
 */
#include "Lua/HostArgs.h"

#include "Config/I_DynamicConfig.h"
#include "Lua/Lua.h"
#include "Lua/LuaScript/LuaStack.h"

#include <lua.hpp>

#include <limits>

namespace KeltoManager::Lua::HostArgs {
namespace {

// Refuses negative and pseudo-indices as well as positions past the top, so only real stack slots
// reach the Lua calls.
bool isArgument(lua_State* state, int position) { return position >= 1 && position <= lua_gettop(state); }

} // namespace

int last(lua_State* state) { return lua_gettop(state); }

QString text(lua_State* state, int position)
{
    return isArgument(state, position) ? LuaStack::textAt(state, position) : QString();
}

qint64 integer(lua_State* state, int position)
{
    if (!isArgument(state, position))
        return 0;
    int isInteger = 0;
    // Accepts 3, 3.0 and "3"; 3.5 fails the conversion and gives 0.
    const lua_Integer value = lua_tointegerx(state, position, &isInteger);
    return isInteger ? value : 0;
}

int smallInteger(lua_State* state, int position)
{
    const qint64 value = integer(state, position);
    // 3000000000 becomes 2147483647 instead of wrapping to a negative number.
    return int(qBound<qint64>(std::numeric_limits<int>::min(), value, std::numeric_limits<int>::max()));
}

QColor colour(lua_State* state, int first)
{
    const qint64 red = integer(state, first);
    const qint64 green = integer(state, first + 1);
    const qint64 blue = integer(state, first + 2);
    // Tested at 64 bits, before the casts: 4294967296 could otherwise be cut to 0 and pass.
    const auto inRange = [](qint64 value) { return value >= 0 && value <= 255; };
    if (!inRange(red) || !inRange(green) || !inRange(blue))
        return QColor();
    return QColor(int(red), int(green), int(blue));
}

const void* pointer(lua_State* state, int position)
{
    // The type test is needed because lua_touserdata also returns an address for full userdata.
    if (!isArgument(state, position) || lua_type(state, position) != LUA_TLIGHTUSERDATA)
        return nullptr;
    return lua_touserdata(state, position);
}

QByteArray bytes(lua_State* state, int position)
{
    if (!isArgument(state, position) || lua_type(state, position) != LUA_TTABLE)
        return QByteArray();
    // The raw length and raw reads bypass metamethods, so reading the table cannot run script
    // code.
    const lua_Unsigned length = lua_rawlen(state, position);
    QByteArray result;
    for (lua_Unsigned i = 1; i <= length; ++i) {
        lua_rawgeti(state, position, lua_Integer(i));
        // The element just pushed is at the top. {1, 256, -1, "x"} gives the bytes 01 00 FF 00.
        result.append(char(integer(state, lua_gettop(state)) & 0xFF));
        // Popped in each round, so a long table does not grow the stack.
        lua_pop(state, 1);
    }
    return result;
}

Zenthra::I_Zenthra* zenthra(lua_State* state)
{
    const HostServices& services = Lua::fromState(state)->hostServices();
    // The getter is asked on each call and may itself be unset.
    return services.zenthra ? services.zenthra() : nullptr;
}

ArtNet::I_ArtNet* artnet(lua_State* state)
{
    const HostServices& services = Lua::fromState(state)->hostServices();
    return services.artnet ? services.artnet() : nullptr;
}

// A host without the device's controller sees no devices of that kind.
Zenthra::I_ZenthraDevice* zenthraNode(lua_State* state, int position)
{
    const void* address = pointer(state, position);
    return address && zenthra(state) ? Lua::fromState(state)->handles().zenthraNode(address) : nullptr;
}

ArtNet::I_ArtNetDevice* artnetDevice(lua_State* state, int position)
{
    const void* address = pointer(state, position);
    return address && artnet(state) ? Lua::fromState(state)->handles().artnetDevice(address) : nullptr;
}

ArtNet::ArtRdmDevice* rdmResponder(lua_State* state, int position)
{
    const void* address = pointer(state, position);
    return address && artnet(state) ? Lua::fromState(state)->handles().responder(address) : nullptr;
}

void pushFieldValue(lua_State* state, const Config::Field& field)
{
    switch (field.type) {
    case Config::ByteArray:
        LuaStack::pushBytes(state, field.getValue());
        break;
    case Config::Int:
        lua_pushinteger(state, field.getValueInt());
        break;
    default:
        LuaStack::pushText(state, field.getValueString());
        break;
    }
}

void pushFieldTable(lua_State* state, const Config::I_DynamicConfig& record)
{
    const Config::FieldList& fields = *record.fields();
    // The field count only presizes the table. If two fields share a name, the later one wins.
    lua_createtable(state, 0, fields.size());
    for (const Config::Field* field : fields) {
        LuaStack::pushText(state, field->name());
        pushFieldValue(state, *field);
        // With key and value on top, the table sits at -3. The call pops both, leaving the table
        // as the result.
        lua_rawset(state, -3);
    }
}

} // namespace KeltoManager::Lua::HostArgs
