/*
 * Gives scripts logging, the time, module loading, message boxes, file queries, interface state
 * and a counter. Each function reads its arguments from the Lua stack, pushes its results and
 * returns how many there are. The file functions turn a name into a path through scriptPath, which
 * gives an empty path for a refused name, and they treat that like a missing file. include makes
 * the same folder check itself, and remembers the modules it ran in globals of the calling state,
 * so each state loads its own copy.
 */
#include "Lua/SystemHostFunctions.h"

#include "Logging/Logging.h"
#include "Lua/HostArgs.h"
#include "Lua/Lua.h"
#include "Lua/LuaScript/LuaStack.h"
#include "Lua/ScriptFolder.h"
#include "Resource/I_ResourceManager.h"

#include <QLocale>

#include <lua.hpp>

#include <algorithm>

namespace KeltoManager::Lua::SystemFunctions {
namespace {

const char* const kChannel = "LUA";
const char* const kPrintChannel = "LUAPRINT";
// Followed by the module name as given: "util" is remembered as "__MODULE_LOADED_util".
const char* const kModuleGuardPrefix = "__MODULE_LOADED_";
const char* const kIncludeOrigin = "KeltoManager::Lua::Lua::_include";

void logScriptLine(lua_State* state, spdlog::level::level_enum level)
{
    const QByteArray text = HostArgs::text(state, HostArgs::last(state)).toUtf8();
    const auto logger = Logging::getLuaPrintLogger(kPrintChannel);
    // Passed as a finished text with its length, not as a format string, so braces in a script's
    // output print as they are.
    logger->log(level, spdlog::string_view_t(text.constData(), size_t(text.size())));
    // Flushed line by line, so the output is there even if the process ends soon after.
    logger->flush();
}

// The resource path of the file or folder named by the last argument, through the resource
// manager; empty, with a log line, for a name that leaves the script folder.
QString scriptPath(lua_State* state, const char* function)
{
    const QString name = HostArgs::text(state, HostArgs::last(state));
    if (!ScriptFolder::holds(name)) {
        KM_ERROR(kChannel, "Refused {0} in {1} for script {2}: not inside the script folder", name, function,
                 LuaStack::globalText(state, "__scriptname"));
        return QString();
    }
    return Lua::fromState(state)->resourceManager()->resolvePath(ScriptFolder::resourcePath(name));
}

Resource::I_ResourceManager& resources(lua_State* state) { return *Lua::fromState(state)->resourceManager(); }

} // namespace

QString timeText(const QDateTime& time)
{
    // The C locale gives English day and month names whatever the user's settings. Day 5 is
    // written "5", without padding.
    return QLocale::c().toString(time, QStringLiteral("ddd MMM d hh:mm:ss yyyy"));
}

int currentTime(lua_State* state)
{
    LuaStack::pushText(state, timeText(QDateTime::currentDateTime()));
    return 1;
}

int printLine(lua_State* state)
{
    logScriptLine(state, spdlog::level::trace);
    return 0;
}

int errorLine(lua_State* state)
{
    logScriptLine(state, spdlog::level::critical);
    return 0;
}

// Pushes false only for a refused or missing module. One that fails while it loads is reported,
// yet still gives true.
int include(lua_State* state)
{
    Lua* host = Lua::fromState(state);
    Resource::I_ResourceManager& files = resources(state);
    const QString module = HostArgs::text(state, HostArgs::last(state));
    const QString scriptName = LuaStack::globalText(state, "__scriptname");

    if (!ScriptFolder::holds(module)) {
        KM_ERROR(kChannel, "Refused to include module {0} for script {1}: not inside the script folder", module,
                 scriptName);
        lua_pushboolean(state, 0);
        return 1;
    }

    const QByteArray guard = (QLatin1String(kModuleGuardPrefix) + module).toUtf8();
    LuaStack::pushGlobal(state, guard.constData());
    // Goes by the name's spelling: "util" and "./util" have separate guards, so using both runs
    // the file twice.
    const bool loadedBefore = !lua_isnil(state, -1);
    lua_pop(state, 1);
    if (loadedBefore) {
        lua_pushboolean(state, 1);
        return 1;
    }

    const QString path = files.resolvePath(ScriptFolder::resourcePath(module + QStringLiteral(".lua")));
    // No guard is set on this path, so a later include looks for the file again.
    if (!files.fileExists(path)) {
        host->reportError(scriptName, module, QStringLiteral("Failed to load module %1 for script %2").arg(module, scriptName),
                          kIncludeOrigin);
        lua_pushboolean(state, 0);
        return 1;
    }

    const QByteArray code = files.loadString(path).toUtf8();
    // Everything above this level afterwards is either the error value or what the module
    // returned.
    const int base = lua_gettop(state);
    int status = luaL_loadstring(state, code.constData());
    if (status == LUA_OK)
        status = lua_pcall(state, 0, LUA_MULTRET, 0);
    // A module defines globals and returns nothing; one that returns a text or number is
    // taken to report a failure with it.
    QString message;
    bool failed = status != LUA_OK;
    if (lua_gettop(state) > base) {
        message = LuaStack::textAt(state, -1);
        // Looks at the last returned value only. For module "util", returning "util" or a table is
        // fine, while returning "bad" or the number 1 counts as a failure.
        if (!failed)
            failed = !message.isEmpty() && message != module;
    }
    lua_settop(state, base);

    if (failed) {
        // Lua's parser gives up at 200 nested levels: a module that includes itself.
        const QString text = message.contains(QStringLiteral("too many C levels"))
                                 ? QStringLiteral("Lua error in %1 - include recursion\n%2").arg(scriptName, module)
                                 : QStringLiteral("Lua error in %1 - \n%2").arg(scriptName, message);
        host->reportError(scriptName, module, text, kIncludeOrigin);
    }

    // Set after the run, failed or not, so a failing module is not tried again.
    lua_pushboolean(state, 1);
    lua_setglobal(state, guard.constData());
    lua_pushboolean(state, 1);
    return 1;
}

int messageBox(lua_State* state)
{
    Lua::fromState(state)->showScriptMessage(HostArgs::text(state, 1), HostArgs::text(state, 2));
    return 0;
}

int readString(lua_State* state)
{
    const QString path = scriptPath(state, "_readString");
    if (path.isEmpty() || !resources(state).fileExists(path)) {
        // Nil tells a missing or refused file apart from an empty one, which gives "".
        lua_pushnil(state);
        return 1;
    }
    LuaStack::pushText(state, resources(state).loadString(path));
    return 1;
}

int getFiles(lua_State* state)
{
    const QString path = scriptPath(state, "_getFiles");
    const QStringList names = !path.isEmpty() && resources(state).folderExists(path) ? resources(state).getFiles(path)
                                                                                     : QStringList();
    // Refused and missing folders give an empty table rather than nil, so a script can loop over
    // the result without a check.
    lua_createtable(state, names.size(), 0);
    for (int i = 0; i < names.size(); ++i) {
        LuaStack::pushText(state, names.at(i));
        lua_rawseti(state, -2, i + 1);
    }
    return 1;
}

int fileExists(lua_State* state)
{
    const QString path = scriptPath(state, "_fileExists");
    lua_pushboolean(state, !path.isEmpty() && resources(state).fileExists(path));
    return 1;
}

int folderExists(lua_State* state)
{
    const QString path = scriptPath(state, "_folderExists");
    lua_pushboolean(state, !path.isEmpty() && resources(state).folderExists(path));
    return 1;
}

int isInterfaceUp(lua_State* state)
{
    const QString name = HostArgs::text(state, 1);
    const HostServices& services = Lua::fromState(state)->hostServices();
    // The callback may be unset, and calling it then would throw; without it no interface counts
    // as up.
    const std::vector<Network::InterfaceEntry> entries = services.interfaces ? services.interfaces()
                                                                             : std::vector<Network::InterfaceEntry>();
    // Two interfaces may share a readable name: any enabled one counts.
    const bool up = std::any_of(entries.cbegin(), entries.cend(), [&name](const Network::InterfaceEntry& entry) {
        return entry.enabled && entry.interface.humanReadableName == name;
    });
    lua_pushboolean(state, up);
    return 1;
}

int nextCounterValue(lua_State* state)
{
    static quint8 counter = 0;
    // Runs 1, 2 and so on to 255, then 1 again, so 0 is never handed out. The static is shared by
    // all Lua states in the process, so one script may see gaps.
    counter = counter == 255 ? 1 : quint8(counter + 1);
    // Pushed as a float, so Lua turns the value 1 into the text "1.0".
    lua_pushnumber(state, lua_Number(counter));
    return 1;
}

} // namespace KeltoManager::Lua::SystemFunctions
