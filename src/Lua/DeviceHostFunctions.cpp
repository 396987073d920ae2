/*
 * Lets Lua scripts count, read, change and identify devices through the host's controllers. Each
 * function reads its arguments by stack position, pushes its results and returns how many values
 * Lua should take from the top of the stack. Whole records leave through pushFields, which turns a
 * missing device into nil, so the callers need no branch of their own.
 */
#include "Lua/DeviceHostFunctions.h"

#include "ArtNet/Device/ArtRdmDevice.h"
#include "ArtNet/Device/I_ArtNetDevice.h"
#include "ArtNet/I_ArtNet.h"
#include "Lua/HostArgs.h"
#include "Zenthra/I_Zenthra.h"

#include <lua.hpp>

#include <cmath>

namespace KeltoManager::Lua::DeviceFunctions {
namespace {

// The record's field table, or nil without a record.
int pushFields(lua_State* state, const Config::I_DynamicConfig* record)
{
    if (record)
        HostArgs::pushFieldTable(state, *record);
    else
        lua_pushnil(state);
    return 1;
}

} // namespace

int zenthraDeviceCount(lua_State* state)
{
    Zenthra::I_Zenthra* zenthra = HostArgs::zenthra(state);
    lua_pushinteger(state, zenthra ? zenthra->devices()->size() : 0);
    return 1;
}

int zenthraDeviceAt(lua_State* state)
{
    const int position = HostArgs::last(state);
    int isNumber = 0;
    // 2.9 becomes 2, and -0.5 becomes -0, which passes the test below and selects the first node.
    // With no argument isNumber stays 0 and the script gets nil.
    const lua_Number index = position > 0 ? std::trunc(lua_tonumberx(state, position, &isNumber)) : 0;
    Zenthra::I_Zenthra* zenthra = HostArgs::zenthra(state);
    const Zenthra::DeviceList* nodes = zenthra ? zenthra->devices() : nullptr;
    // Written so that NaN fails too.
    const bool inList = isNumber && nodes && index >= 0 && index < nodes->size();
    // The cast comes after the range test, because converting a double outside int's range is
    // undefined.
    return pushFields(state, inList ? nodes->at(int(index))->config() : nullptr);
}

int zenthraDeviceFields(lua_State* state)
{
    const Zenthra::I_ZenthraDevice* node = HostArgs::zenthraNode(state, 1);
    return pushFields(state, node ? node->config() : nullptr);
}

int zenthraDeviceField(lua_State* state)
{
    const Zenthra::I_ZenthraDevice* node = HostArgs::zenthraNode(state, 1);
    const QString key = HostArgs::text(state, 2);
    // Tested first: getField would create the field it reads.
    if (!node || !node->config()->hasField(key)) {
        lua_pushnil(state);
        return 1;
    }
    HostArgs::pushFieldValue(state, *node->config()->getField(key));
    return 1;
}

int zenthraSetPortCount(lua_State* state)
{
    // A missing or non-numeric count reads as 0 and is stored as 0.
    if (Zenthra::I_ZenthraDevice* node = HostArgs::zenthraNode(state, 1))
        node->config()->getField(QStringLiteral("PORT_COUNT"))->setData(int(HostArgs::integer(state, 2)));
    return 0;
}

int zenthraSendIdentify(lua_State* state)
{
    // A non-null node implies a controller, since zenthraNode tests for one before its lookup; the
    // result of zenthra() is therefore used directly.
    if (const Zenthra::I_ZenthraDevice* node = HostArgs::zenthraNode(state, 1))
        HostArgs::zenthra(state)->sendIdentify(node->mac());
    return 0;
}

int zenthraWriteField(lua_State* state)
{
    Zenthra::I_ZenthraDevice* node = HostArgs::zenthraNode(state, 1);
    const QString key = HostArgs::text(state, 2);
    if (!node || key.isEmpty())
        return 0;
    Config::Field* field = node->config()->getField(key);
    // Chosen by the value's real Lua type: 7 is stored as an int, the string "7" as text, and the
    // floats 2.5 and 7.0 as text too.
    switch (lua_type(state, 3)) {
    case LUA_TTABLE:
        // Each element is cut to one byte, so {1, 256} is stored as the bytes 01 00.
        field->setData(HostArgs::bytes(state, 3));
        break;
    case LUA_TNUMBER:
        if (lua_isinteger(state, 3))
            field->setData(int(HostArgs::integer(state, 3)));
        else
            field->setData(HostArgs::text(state, 3));
        break;
    case LUA_TSTRING:
        field->setData(HostArgs::text(state, 3));
        break;
    default:
        // nil, booleans and the rest leave the field as it is; the configuration is sent all
        // the same.
        break;
    }
    // The controller reports the change at once: the script's EventHandler may run again
    // inside this call, in this state.
    HostArgs::zenthra(state)->sendDeviceConfig(node);
    return 0;
}

int artnetDeviceCount(lua_State* state)
{
    ArtNet::I_ArtNet* artnet = HostArgs::artnet(state);
    lua_pushinteger(state, artnet ? artnet->devices().size() : 0);
    return 1;
}

int artnetDeviceFields(lua_State* state)
{
    const ArtNet::I_ArtNetDevice* device = HostArgs::artnetDevice(state, 1);
    return pushFields(state, device ? device->config() : nullptr);
}

int rdmDeviceFields(lua_State* state)
{
    const ArtNet::ArtRdmDevice* responder = HostArgs::rdmResponder(state, 1);
    return pushFields(state, responder ? responder->config() : nullptr);
}

int rdmRequest(lua_State* state)
{
    // The table test also proves that there are at least three arguments, so the value handed back
    // is data itself or the last argument after it. The parameter in position 2 is not examined.
    if (!HostArgs::rdmResponder(state, 1) || lua_type(state, 3) != LUA_TTABLE)
        return 0;
    // The last argument is on top.
    return 1;
}

int rdmClearQueue(lua_State* state)
{
    Q_UNUSED(state)
    return 0;
}

} // namespace KeltoManager::Lua::DeviceFunctions
