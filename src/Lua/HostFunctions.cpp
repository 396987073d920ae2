#include "Lua/HostFunctions.h"

#include "Lua/DeviceHostFunctions.h"
#include "Lua/Lua.h"
#include "Lua/SystemHostFunctions.h"

#include <lua.hpp>

namespace KeltoManager::Lua::HostFunctions {
namespace {

struct HostFunction {
    const char* name;
    lua_CFunction function;
};

// The host functions every script sees, in registration order. Each is a plain C function
// without upvalues; those that need the host find it with Lua::fromState. Groups still to
// come take their places as marked.
const HostFunction kHostFunctions[] = {
    { "GetSystemTime", &SystemFunctions::currentTime },
    { "include", &Lua::_include },
    { "_print", &SystemFunctions::printLine },
    { "_error", &SystemFunctions::errorLine },
    { "_msgbox", &Lua::_msgbox },
    { "_readString", &SystemFunctions::readString },
    { "_getFiles", &SystemFunctions::getFiles },
    { "_fileExists", &SystemFunctions::fileExists },
    { "_folderExists", &SystemFunctions::folderExists },
    { "_zt_getDeviceCount", &DeviceFunctions::zenthraDeviceCount },
    { "_zt_getDeviceByID", &DeviceFunctions::zenthraDeviceAt },
    { "_zt_getDeviceByPointer", &DeviceFunctions::zenthraDeviceFields },
    { "_zt_getDeviceByPointer_prop", &DeviceFunctions::zenthraDeviceField },
    { "_zt_setPorts", &DeviceFunctions::zenthraSetPortCount },
    { "_zt_sendIdentify", &DeviceFunctions::zenthraSendIdentify },
    { "_zt_getUpdateField", &DeviceFunctions::zenthraWriteField },
    { "_an_getDeviceCount", &DeviceFunctions::artnetDeviceCount },
    { "_an_getDeviceByPointer", &DeviceFunctions::artnetDeviceFields },
    // the _ml_ functions
    { "_net_isInterfaceUp", &SystemFunctions::isInterfaceUp },
    // the _dlgl_ functions
    { "_rdm_getDeviceByPointer", &DeviceFunctions::rdmDeviceFields },
    { "_rdm_get", &DeviceFunctions::rdmRequest },
    { "_rdm_set", &DeviceFunctions::rdmRequest },
    { "_rdm_clear_queue", &DeviceFunctions::rdmClearQueue },
    { "_inc_u16", &SystemFunctions::nextCounterValue },
};

} // namespace

void registerAll(lua_State* state)
{
    for (const HostFunction& entry : kHostFunctions)
        lua_register(state, entry.name, entry.function);
}

} // namespace KeltoManager::Lua::HostFunctions
