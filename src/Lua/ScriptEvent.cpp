/*
 * Finds a script by name and calls its EventHandler, doing nothing further when the lookup gives
 * null.
 */
#include "Lua/ScriptEvent.h"

#include "Lua/I_Lua.h"
#include "Lua/LuaScript/I_LuaScript.h"

namespace KeltoManager::Lua {

void sendScriptEvent(I_Lua& host, const QString& script, const std::function<void(I_LuaScript*)>& pushArgs)
{
    if (I_LuaScript* target = host.getScriptByName(script))
        target->executeFunction(QStringLiteral("EventHandler"), pushArgs, 0);
}

} // namespace KeltoManager::Lua
