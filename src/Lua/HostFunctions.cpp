/*
 * Binds the names that scripts call to the C++ functions behind them. registerAll walks one table
 * and makes each row a global of the given Lua state; Lua later calls the function directly,
 * passing the state that holds the arguments. Nothing is kept here between calls, so several
 * states can receive the same set. The names are the contract with the scripts: changing one
 * breaks the scripts that call it, while the C++ function behind it can be renamed freely.
 */
#include "Lua/HostFunctions.h"

#include "Lua/DeviceHostFunctions.h"
#include "Lua/ListHostFunctions.h"
#include "Lua/PortViewHostFunctions.h"
#include "Lua/SystemHostFunctions.h"

#include <lua.hpp>

namespace KeltoManager::Lua::HostFunctions {
namespace {

// One row of the table. Several names may share a function, as _rdm_get and _rdm_set do with
// rdmRequest, which receives no sign of the name it was called by.
struct HostFunction {
    // The global's exact name; Lua tells upper from lower case.
    const char* name;
    // Returns the number of results, which Lua takes from the top of the stack.
    lua_CFunction function;
};

// The host functions every script sees, in registration order. Each is a plain C function
// without upvalues; those that need the host find it with Lua::fromState.
const HostFunction kHostFunctions[] = {
    { "GetSystemTime", &SystemFunctions::currentTime },
    { "include", &SystemFunctions::include },
    { "_print", &SystemFunctions::printLine },
    { "_error", &SystemFunctions::errorLine },
    { "_msgbox", &SystemFunctions::messageBox },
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
    { "_ml_setColumnCount", &ListFunctions::setColumnCount },
    { "_ml_getColumnCount", &ListFunctions::columnCount },
    { "_ml_setColumnSize", &ListFunctions::setColumnSize },
    { "_ml_getItemCount", &ListFunctions::itemCount },
    { "_ml_setItemHeight", &ListFunctions::setItemHeight },
    { "_ml_createItem", &ListFunctions::createItem },
    { "_ml_createItem_zt", &ListFunctions::createNodeItem },
    { "_ml_deleteItem", &ListFunctions::deleteItem },
    { "_ml_setItemColumnText", &ListFunctions::setItemColumnText },
    { "_ml_getItemColumnText", &ListFunctions::itemColumnText },
    { "_ml_setItemColumnTextColor", &ListFunctions::setItemColumnTextColor },
    { "_ml_setItemSelected", &ListFunctions::setItemSelected },
    { "_ml_expand", &ListFunctions::expand },
    { "_ml_setHidden", &ListFunctions::setHidden },
    { "_ml_setItemColumnTextBackgroundColor", &ListFunctions::setItemColumnTextBackgroundColor },
    { "_ml_setItemColumnTextStyle", &ListFunctions::setItemColumnTextStyle },
    { "_ml_setItemIcon", &ListFunctions::setItemIcon },
    { "_ml_setItemIconSize", &ListFunctions::setItemIconSize },
    { "_ml_setItemData", &ListFunctions::setItemData },
    { "_ml_setItemTextAlignment", &ListFunctions::setItemTextAlignment },
    { "_ml_isExpanded", &ListFunctions::isExpanded },
    { "_ml_setColumnImage", &ListFunctions::setColumnImage },
    { "_ml_setColumnImageColor", &ListFunctions::setColumnImageColor },
    { "_net_isInterfaceUp", &SystemFunctions::isInterfaceUp },
    { "_dlgl_createPortView", &PortViewFunctions::createPortView },
    { "_dlgl_setPortViewSize", &PortViewFunctions::setPortViewSize },
    { "_dlgl_setPortBoxColor", &PortViewFunctions::setPortBoxColor },
    { "_dlgl_setPortUni", &PortViewFunctions::setPortUniverse },
    { "_dlgl_setPortDevCount", &PortViewFunctions::setPortDeviceCount },
    { "_dlgl_setDir", &PortViewFunctions::setDirection },
    { "_dlgl_setDirHighlight", &PortViewFunctions::setDirectionHighlight },
    { "_dlgl_setAddress", &PortViewFunctions::setStartAddress },
    { "_rdm_getDeviceByPointer", &DeviceFunctions::rdmDeviceFields },
    { "_rdm_get", &DeviceFunctions::rdmRequest },
    { "_rdm_set", &DeviceFunctions::rdmRequest },
    { "_rdm_clear_queue", &DeviceFunctions::rdmClearQueue },
    { "_inc_u16", &SystemFunctions::nextCounterValue },
};

} // namespace

// Has to run before a script calls one of these names, since an unset global is nil and calling it
// raises a Lua error. Running it again on the same state restores the functions over whatever a
// script assigned to those names.
void registerAll(lua_State* state)
{
    // lua_register pushes the function and pops it again while setting the global, so the stack
    // ends as it began. An existing global of the same name is replaced, and if two rows shared a
    // name the later one would win.
    for (const HostFunction& entry : kHostFunctions)
        lua_register(state, entry.name, entry.function);
}

} // namespace KeltoManager::Lua::HostFunctions
