#pragma once

#include <QString>

#include <functional>

namespace KeltoManager::Lua {

class I_Lua;
class I_LuaScript;

// Calls EventHandler in the script of that bare name with the arguments pushArgs pushes and
// no results. A missing script is reported by the host; a failing call by the script.
void sendScriptEvent(I_Lua& host, const QString& script, const std::function<void(I_LuaScript*)>& pushArgs);

} // namespace KeltoManager::Lua
