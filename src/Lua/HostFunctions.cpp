#include "Lua/HostFunctions.h"

#include "Lua/ListHostFunctions.h"
#include "Lua/Lua.h"
#include "Lua/PortViewHostFunctions.h"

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
    // GetSystemTime
    { "include", &Lua::_include },
    // _print, _error
    { "_msgbox", &Lua::_msgbox },
    // _readString, _getFiles, _fileExists, _folderExists
    // the _zt_ functions, the _an_ functions
    { "_ml_setColumnCount", &ListHostFunctions::_ml_setColumnCount },
    { "_ml_getColumnCount", &ListHostFunctions::_ml_getColumnCount },
    { "_ml_setColumnSize", &ListHostFunctions::_ml_setColumnSize },
    { "_ml_getItemCount", &ListHostFunctions::_ml_getItemCount },
    { "_ml_setItemHeight", &ListHostFunctions::_ml_setItemHeight },
    { "_ml_createItem", &ListHostFunctions::_ml_createItem },
    { "_ml_createItem_zt", &ListHostFunctions::_ml_createItem_zt },
    { "_ml_deleteItem", &ListHostFunctions::_ml_deleteItem },
    { "_ml_setItemColumnText", &ListHostFunctions::_ml_setItemColumnText },
    { "_ml_getItemColumnText", &ListHostFunctions::_ml_getItemColumnText },
    { "_ml_setItemColumnTextColor", &ListHostFunctions::_ml_setItemColumnTextColor },
    { "_ml_setItemSelected", &ListHostFunctions::_ml_setItemSelected },
    { "_ml_expand", &ListHostFunctions::_ml_expand },
    { "_ml_setHidden", &ListHostFunctions::_ml_setHidden },
    { "_ml_setItemColumnTextBackgroundColor", &ListHostFunctions::_ml_setItemColumnTextBackgroundColor },
    { "_ml_setItemColumnTextStyle", &ListHostFunctions::_ml_setItemColumnTextStyle },
    { "_ml_setItemIcon", &ListHostFunctions::_ml_setItemIcon },
    { "_ml_setItemIconSize", &ListHostFunctions::_ml_setItemIconSize },
    { "_ml_setItemData", &ListHostFunctions::_ml_setItemData },
    { "_ml_setItemTextAlignment", &ListHostFunctions::_ml_setItemTextAlignment },
    { "_ml_isExpanded", &ListHostFunctions::_ml_isExpanded },
    { "_ml_setColumnImage", &ListHostFunctions::_ml_setColumnImage },
    { "_ml_setColumnImageColor", &ListHostFunctions::_ml_setColumnImageColor },
    // _net_isInterfaceUp
    { "_dlgl_createPortView", &PortViewHostFunctions::_dlgl_createPortView },
    { "_dlgl_setPortViewSize", &PortViewHostFunctions::_dlgl_setPortViewSize },
    { "_dlgl_setPortBoxColor", &PortViewHostFunctions::_dlgl_setPortBoxColor },
    { "_dlgl_setPortUni", &PortViewHostFunctions::_dlgl_setPortUni },
    { "_dlgl_setPortDevCount", &PortViewHostFunctions::_dlgl_setPortDevCount },
    { "_dlgl_setDir", &PortViewHostFunctions::_dlgl_setDir },
    { "_dlgl_setDirHighlight", &PortViewHostFunctions::_dlgl_setDirHighlight },
    { "_dlgl_setAddress", &PortViewHostFunctions::_dlgl_setAddress },
    // the _rdm_ functions, _inc_u16
};

} // namespace

void registerAll(lua_State* state)
{
    for (const HostFunction& entry : kHostFunctions)
        lua_register(state, entry.name, entry.function);
}

} // namespace KeltoManager::Lua::HostFunctions
