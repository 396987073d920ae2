/*
 * Runs the application's scripts, each in its own Lua state, and carries events and calls into
 * them. createScript() prepares a state and loads the core library into it; a repeating timer then
 * drives the scripts through broadcastEvent(). Each state stores a pointer back to its host, which
 * is how the host functions reach the shared lists, handles and services. Lists are kept beside a
 * QPointer, so a destroyed one is no longer handed out. The regex calls need a script created as
 * "regex".
 */
#include "Lua/Lua.h"

#include "Logging/Logging.h"
#include "Lua/HostFunctions.h"
#include "Lua/I_ScriptList.h"
#include "Lua/LuaScript/LuaScript.h"
#include "Lua/LuaScript/LuaStack.h"
#include "Resource/I_ResourceManager.h"

#include <QTimer>

#include <lua.hpp>

namespace KeltoManager::Lua {
namespace {

const char* const kChannel = "LUA";
const char* const kRegexScript = "regex.lua";
// About 15 events a second (1000 / 66).
constexpr int kTickIntervalMs = 66;

void setGlobalText(lua_State* state, const char* name, const QString& value)
{
    LuaStack::pushText(state, value);
    lua_setglobal(state, name);
}

// No script uses `require`; with empty search paths it cannot load files or native modules
// from the working folder.
void clearSearchPaths(lua_State* state)
{
    lua_getglobal(state, "package");
    lua_pushliteral(state, "");
    lua_setfield(state, -2, "path");
    lua_pushliteral(state, "");
    lua_setfield(state, -2, "cpath");
    lua_pop(state, 1);
}

} // namespace

Lua::Lua(Resource::I_ResourceManager* resources, I_ErrorReporter& reporter, HostServices services)
    : resources(resources), tickTimer(new QTimer(this)), reporter(reporter), services(std::move(services))
{
    KM_CORE_LOG(spdlog::level::info, "Initializing Lua");
    tickTimer->setInterval(kTickIntervalMs);
    connect(tickTimer, &QTimer::timeout, this, [this] { broadcastEvent(QStringLiteral("TIMER_60")); });
    tickTimer->start();
}

Lua::~Lua()
{
    // Stopped first, so no tick can call into a script while the states are being closed.
    tickTimer->stop();
    closeScripts();
}

void Lua::closeScripts()
{
    // Taking a script off the list before deleting it makes removeScript() return early if the
    // deletion calls it; the last created goes first.
    while (!scripts.isEmpty())
        delete scripts.takeLast();
    scriptNames.clear();
}

// Works from coroutines too, since Lua copies the main thread's extra space into each new thread;
// the state must come from createScript().
Lua* Lua::fromState(lua_State* state) { return *static_cast<Lua**>(lua_getextraspace(state)); }

I_LuaScript* Lua::createScript(const QString& name)
{
    if (scriptNames.contains(name)) {
        KM_ERROR(kChannel, "Script {0} already exists", name);
        return nullptr;
    }
    lua_State* state = luaL_newstate();
    if (!state) {
        KM_CRITICAL(kChannel, "No memory for a Lua state for script {0}", name);
        return nullptr;
    }
    *static_cast<Lua**>(lua_getextraspace(state)) = this;

    auto* script = new LuaScript(state, resources, reporter, [this](LuaScript* gone) { removeScript(gone); });
    script->setName(name + QStringLiteral(".lua"));

    setGlobalText(state, "__scriptname", script->name());
    setGlobalText(state, "__product", QStringLiteral("Veranto Kelto"));
    // Creates print and package, so both are changed only after this call.
    luaL_openlibs(state);
    // The core library brings its own print.
    lua_pushnil(state);
    lua_setglobal(state, "print");
    clearSearchPaths(state);
    HostFunctions::registerAll(state);

    // Loaded after the host functions are registered, so its top-level code can already call them.
    script->include(QStringLiteral("keltomanager/keltocore"));

    // Listed only after loading, so an event broadcast in the meantime does not reach a
    // half-loaded script.
    scripts.append(script);
    scriptNames.append(name);
    return script;
}

void Lua::removeScript(LuaScript* script)
{
    if (!scripts.contains(script))
        return;
    // scriptNames holds bare names: "regex.lua" loses its last 4 characters, and "regex" can then
    // be created again.
    QString bare = script->name();
    if (bare.endsWith(QStringLiteral(".lua")))
        bare.chop(4);
    scriptNames.removeOne(bare);
    scripts.removeOne(script);
}

const QList<I_LuaScript*>& Lua::getScripts() { return scripts; }

I_LuaScript* Lua::getScriptByName(const QString& name)
{
    const QString wanted = name + QStringLiteral(".lua");
    for (I_LuaScript* script : qAsConst(scripts)) {
        if (script->name() == wanted)
            return script;
    }
    reportError(wanted, QStringLiteral("getScriptByName"),
                QStringLiteral("KeltoLua::getScriptByName returning nullptr for script %1").arg(name),
                "KeltoManager::Lua::Lua::getScriptByName");
    return nullptr;
}

void Lua::setModularList(const QString& name, I_ScriptList* list)
{
    QObject* object = list ? list->object() : nullptr;
    modularLists.insert(name, RegisteredList{ object, list });
    KM_DEBUG(kChannel, "Added ModularList to ML vector [{1}:(0x{0:x})]", reinterpret_cast<quintptr>(object), name);
}

I_ScriptList* Lua::modularList(const QString& name) const
{
    // An unknown name yields a default entry with a null object, so it ends like a destroyed list.
    const RegisteredList entry = modularLists.value(name);
    return entry.object ? entry.list : nullptr;
}

QList<I_ScriptList*> Lua::registeredLists() const
{
    QList<I_ScriptList*> lists;
    for (const RegisteredList& entry : modularLists) {
        if (entry.object)
            lists.append(entry.list);
    }
    return lists;
}

void Lua::broadcastEvent(const QString& event)
{
    // By index: a handler may create scripts while the loop runs.
    for (int i = 0; i < scripts.size(); ++i) {
        I_LuaScript* script = scripts.at(i);
        if (script->name() == QLatin1String(kRegexScript))
            continue;
        script->executeFunction(QStringLiteral("EventHandler"), [script, &event] { script->pushString(event); }, 0);
    }
}

QStringList Lua::regexMatch(const QString& source, const QString& pattern)
{
    I_LuaScript* regex = getScriptByName(QStringLiteral("regex"));
    if (!regex)
        return {};
    lua_State* state = regex->state();
    // Remembered so that lua_settop() can drop the results after they are read.
    const int top = lua_gettop(state);
    auto push = [&](I_LuaScript* script) {
        script->pushString(source);
        script->pushString(pattern);
    };
    if (!regex->executeFunction(QStringLiteral("match"), push, 1))
        return {};
    QStringList captures;
    if (lua_type(state, -1) == LUA_TTABLE) {
        const lua_Unsigned count = lua_rawlen(state, -1);
        for (lua_Unsigned i = 1; i <= count; ++i) {
            // Lua arrays start at 1. The capture lands on top of the table, and the pop brings the
            // table back to -1 for the next round.
            lua_rawgeti(state, -1, static_cast<lua_Integer>(i));
            captures.append(LuaStack::textAt(state, -1));
            lua_pop(state, 1);
        }
    }
    lua_settop(state, top);
    return captures;
}

QString Lua::regexEnglishify(const QString& text)
{
    I_LuaScript* regex = getScriptByName(QStringLiteral("regex"));
    if (!regex)
        return QString();
    lua_State* state = regex->state();
    const int top = lua_gettop(state);
    if (!regex->executeFunction(QStringLiteral("englishify"), [&](I_LuaScript* script) { script->pushString(text); }, 1))
        return QString();
    // Read into a QString before lua_settop() takes the Lua string off the stack, after which it
    // may be collected.
    const QString result = LuaStack::textAt(state, -1);
    lua_settop(state, top);
    return result;
}

void Lua::reportError(const QString& script, const QString& function, const QString& text, const char* origin)
{
    ErrorReport report;
    report.script = script;
    report.function = function;
    report.text = text;
    report.channel = kChannel;
    // File and line are those of this method; origin is what tells the calling places apart.
    report.origin = spdlog::source_loc{ Logging::baseName(__FILE__), __LINE__, origin };
    reporter.report(report);
}

void Lua::showScriptMessage(const QString& title, const QString& text)
{
    reporter.showMessage(title, text);
    KM_CRITICAL(kChannel, "{0}", text);
}

} // namespace KeltoManager::Lua
