/*
 * Runs code and global functions in one Lua state and turns each failure into an ErrorReport.
 * executeFunction goes through prepareCall, which leaves the function on the stack, then the
 * caller's push operations, which each count one argument, then finishCall, which makes the
 * protected call with that count. Script text goes through runChunk, and include makes a protected
 * call of its own. These paths note the stack top first and return to it on failure before they
 * report. argCount and pushFailed belong to the call being prepared, so a pushArgs must not start
 * another executeFunction on the same script.
 */
#include "Lua/LuaScript/LuaScript.h"

#include "Logging/Logging.h"
#include "Lua/LuaScript/I_ErrorReporter.h"
#include "Lua/LuaScript/LuaStack.h"
#include "Resource/I_ResourceManager.h"

#include <lua.hpp>

namespace KeltoManager::Lua {
namespace {

const char* const kChannel = "RESOURCE";

// Report texts by failure kind. %1 is the state's __scriptname, %2 the error value and, for
// executeFunction, %3 the function name (run errors) or 0.
struct FailureTexts {
    const char* run;
    const char* memory;
    const char* inception;
    // Named in the report's source location in place of the function that builds the report, so
    // the log tells which operation failed.
    const char* logFunction;
    ErrorReport::Display display;
};

const FailureTexts kExecuteTexts{ "%1: execute error\n%2\nF %3", "%1: execute memory alloc error\n%2\nLine %3",
                                  "%1: execute error inception\n%2\nLine %3",
                                  "KeltoManager::Lua::LuaScript::executeFunction", ErrorReport::Display::BoxAndLog };
const FailureTexts kLoadFileTexts{ "%1: loadFile error:\n%2", "%1: loadFile memory allocation error\n%2",
                                   "%1: loadFile error inception\n%2", "KeltoManager::Lua::LuaScript::loadFile",
                                   ErrorReport::Display::BoxAndLog };
const FailureTexts kLoadStringTexts{ "%1 : loadString error %2", "%1 : loadString memory allocation error %2",
                                     "%1 : loadString error error %2", "KeltoManager::Lua::LuaScript::loadString",
                                     ErrorReport::Display::LogOnly };

const QString kNoStackSpace = QStringLiteral("not enough Lua stack space");

// Pushing from C++ happens outside any protected call. An allocation there may step the
// collector, and a __gc that fails in that step would raise with no handler and end the
// process; so the collector waits until the protected call runs.
class CollectorPause {
public:
    explicit CollectorPause(lua_State* state) : state(state), wasRunning(lua_gc(state, LUA_GCISRUNNING, 0) != 0)
    {
        // A pause inside another one finds the collector stopped and leaves it so; only the outer
        // one restarts it.
        if (wasRunning)
            lua_gc(state, LUA_GCSTOP, 0);
    }
    ~CollectorPause()
    {
        if (wasRunning)
            lua_gc(state, LUA_GCRESTART, 0);
    }
    CollectorPause(const CollectorPause&) = delete;
    CollectorPause& operator=(const CollectorPause&) = delete;

private:
    lua_State* state;
    bool wasRunning;
};

} // namespace

LuaScript::LuaScript(lua_State* state, Resource::I_ResourceManager* resources, I_ErrorReporter& reporter,
                     OnDestroy onDestroy)
    : luaState(state), onDestroy(std::move(onDestroy)), resources(resources), reporter(reporter)
{
}

LuaScript::~LuaScript()
{
    // Runs while the state is still open, so the callback can use the script. An empty callback is
    // skipped because calling an empty std::function throws.
    if (onDestroy)
        onDestroy(this);
    // Closing runs the remaining __gc metamethods. The members are destroyed only after this body,
    // so they still exist at that point.
    lua_close(luaState);
}

const QString& LuaScript::name() const { return scriptName; }

lua_State* LuaScript::state() { return luaState; }

// Changes the C++ name alone. Failure texts built by reportFailure take the name from the state's
// __scriptname global, which this does not touch.
void LuaScript::setName(const QString& name) { scriptName = name; }

bool LuaScript::loadFile(const QString& path)
{
    const QString text = resources->loadString(resources->resolvePath(path));
    // Failures are reported under the path the caller gave, not the resolved one.
    return runChunk(text.toUtf8(), Origin::LoadFile, path);
}

bool LuaScript::loadString(const QString& code) { return runChunk(code.toUtf8(), Origin::LoadString, code); }

// Loads and runs one chunk. `what` only labels the report; for loadString it is the whole code
// text.
bool LuaScript::runChunk(const QByteArray& code, Origin origin, const QString& what)
{
    const int top = lua_gettop(luaState);
    if (!lua_checkstack(luaState, 2)) {
        reportFailure(origin, LUA_ERRRUN, kNoStackSpace, what);
        return false;
    }
    // The loader reads up to the first NUL and names the chunk by its own text.
    int status = luaL_loadstring(luaState, code.constData());
    // A failing load and a failing run both leave one error value on top, so a single branch below
    // handles them.
    if (status == LUA_OK)
        status = lua_pcall(luaState, 0, LUA_MULTRET, 0);
    if (status != LUA_OK) {
        // Copied out before the stack is cut back, because Lua may free the string once nothing on
        // the stack holds it.
        const QString message = LuaStack::textAt(luaState, -1);
        lua_settop(luaState, top);
        reportFailure(origin, status, message, what);
        return false;
    }
    // Drops whatever the chunk returned; callers learn only that it ran.
    lua_settop(luaState, top);
    return true;
}

// Goes through the script's own global rather than reading a file here, so a state without that
// global fails in lua_pcall and is reported. No results are asked for: true means the call raised
// no error, and a boolean the global returns is dropped. Failures use the loadString texts and are
// logged only.
bool LuaScript::include(const QString& module)
{
    const int top = lua_gettop(luaState);
    if (!lua_checkstack(luaState, 3)) {
        reportFailure(Origin::LoadString, LUA_ERRRUN, kNoStackSpace, module);
        return false;
    }
    LuaStack::pushGlobal(luaState, "include");
    {
        // The block ends the pause before lua_pcall, so collector steps resume where a failing
        // __gc is caught.
        const CollectorPause pause(luaState);
        LuaStack::pushText(luaState, module);
    }
    const int status = lua_pcall(luaState, 1, 0, 0);
    if (status != LUA_OK) {
        const QString message = LuaStack::textAt(luaState, -1);
        lua_settop(luaState, top);
        reportFailure(Origin::LoadString, status, message, module);
        return false;
    }
    lua_settop(luaState, top);
    return true;
}

lua_State* LuaScript::executeFunction(const QString& function, std::function<void(I_LuaScript*)> pushArgs,
                                      int resultCount)
{
    const int top = lua_gettop(luaState);
    if (!prepareCall(function, top))
        return nullptr;
    // An empty function means a call without arguments. Values must go through this object's push
    // operations: one pushed straight onto state() is not counted, and lua_pcall would take the
    // wrong slot as the function.
    if (pushArgs) {
        const CollectorPause pause(luaState);
        pushArgs(this);
    }
    return finishCall(function, top, resultCount);
}

lua_State* LuaScript::executeFunction(const QString& function, std::function<void()> pushArgs, int resultCount)
{
    std::function<void(I_LuaScript*)> push;
    // Wrapped only when set; otherwise the wrapper would look callable and then call an empty
    // function. Capturing by reference is enough, as the call ends before pushArgs does.
    if (pushArgs)
        push = [&pushArgs](I_LuaScript*) { pushArgs(); };
    return executeFunction(function, push, resultCount);
}

bool LuaScript::prepareCall(const QString& function, int top)
{
    // Left over from the previous call, so both are reset before anything is pushed.
    argCount = 0;
    pushFailed = false;
    if (!lua_checkstack(luaState, 2)) {
        reportFailure(Origin::ExecuteFunction, LUA_ERRRUN, kNoStackSpace, function);
        return false;
    }
    // The temporary UTF-8 buffer lives to the end of this statement, which is as long as
    // pushGlobal needs the name.
    LuaStack::pushGlobal(luaState, function.toUtf8().constData());
    // Tests the type alone: a table that is callable through __call is treated as not found.
    if (lua_isfunction(luaState, -1))
        return true;

    lua_settop(luaState, top);
    // Built here because there is no Lua status or error value to format. The display stays at its
    // default, box and log.
    ErrorReport report;
    report.script = scriptName;
    report.function = function;
    report.text = QStringLiteral("Function not found: %1\n%2").arg(function, scriptName);
    report.channel = kChannel;
    report.origin = spdlog::source_loc{ Logging::baseName(__FILE__), __LINE__,
                                        "KeltoManager::Lua::LuaScript::executeFunction" };
    reporter.report(report);
    return false;
}

lua_State* LuaScript::finishCall(const QString& function, int top, int resultCount)
{
    // A failed push leaves a gap. If the second of three failed and the third went through, the
    // function would get the third value as its second argument, so the call is given up.
    if (pushFailed) {
        lua_settop(luaState, top);
        reportFailure(Origin::ExecuteFunction, LUA_ERRRUN, kNoStackSpace, function);
        return nullptr;
    }
    // Both counts are passed by value, so a script that gets back into executeFunction while it
    // runs cannot upset this call.
    const int status = lua_pcall(luaState, argCount, resultCount, 0);
    if (status != LUA_OK) {
        const QString message = LuaStack::textAt(luaState, -1);
        lua_settop(luaState, top);
        reportFailure(Origin::ExecuteFunction, status, message, function);
        return nullptr;
    }
    if (resultCount == 0)
        lua_settop(luaState, top);
    return luaState;
}

QString LuaScript::scriptNameGlobal() { return LuaStack::globalText(luaState, "__scriptname"); }

// The origin picks the set of texts and the status picks the pattern in it. Callers restore the
// stack first, since reading __scriptname needs free slots.
void LuaScript::reportFailure(Origin origin, int status, const QString& message, const QString& what)
{
    const FailureTexts& texts = origin == Origin::ExecuteFunction ? kExecuteTexts
                                : origin == Origin::LoadFile      ? kLoadFileTexts
                                                                  : kLoadStringTexts;
    // Every status but memory and error-handler failures reads as a run error: syntax errors,
    // errors in __gc metamethods and anything unexpected.
    const char* pattern = status == LUA_ERRMEM ? texts.memory : status == LUA_ERRERR ? texts.inception : texts.run;
    const QString third = status == LUA_ERRMEM || status == LUA_ERRERR ? QStringLiteral("0") : what;

    ErrorReport report;
    report.display = texts.display;
    report.script = scriptName;
    report.function = what;
    // The several-argument arg() fills all places in one pass, so a "%1" or "%2" inside a script's
    // message is kept as text.
    report.text = origin == Origin::ExecuteFunction
                      ? QString::fromLatin1(pattern).arg(scriptNameGlobal(), message, third)
                      : QString::fromLatin1(pattern).arg(scriptNameGlobal(), message);
    report.channel = kChannel;
    // The line number is this one for each failure that comes through here; the function name is
    // what tells them apart.
    report.origin = spdlog::source_loc{ Logging::baseName(__FILE__), __LINE__, texts.logFunction };
    reporter.report(report);
}

bool LuaScript::reserve(int count)
{
    if (lua_checkstack(luaState, count))
        return true;
    // Stays set until the next prepareCall, even if later pushes find room, so finishCall sees it.
    pushFailed = true;
    return false;
}

void LuaScript::pushPointer(void* pointer)
{
    if (!reserve(1))
        return;
    // Lua neither owns nor frees the object. A null pointer becomes a null light userdata, which a
    // script sees as true, unlike nil.
    lua_pushlightuserdata(luaState, pointer);
    ++argCount;
}

void LuaScript::pushPointer(QTreeWidgetItem* item) { pushPointer(static_cast<void*>(item)); }

// Keeps the address of the I_ZenthraDevice itself, the one ScriptHandles files the node under; the
// address of another base could differ and not be found.
void LuaScript::pushPointer(KeltoManager::Zenthra::I_ZenthraDevice* device) { pushPointer(static_cast<void*>(device)); }

void LuaScript::pushNil()
{
    if (!reserve(1))
        return;
    lua_pushnil(luaState);
    ++argCount;
}

void LuaScript::pushByteArray(const QByteArray& bytes)
{
    // One slot for the table and one for the byte being stored; only the table remains and counts
    // as an argument.
    if (!reserve(2))
        return;
    LuaStack::pushBytes(luaState, bytes);
    ++argCount;
}

void LuaScript::pushBool(bool value)
{
    if (!reserve(1))
        return;
    lua_pushboolean(luaState, value ? 1 : 0);
    ++argCount;
}

void LuaScript::pushString(const QString& text)
{
    if (!reserve(1))
        return;
    LuaStack::pushText(luaState, text);
    ++argCount;
}

void LuaScript::pushString(const char* text)
{
    if (!text) {
        // pushNil reserves and counts by itself, so counting here too would make the argument
        // count one too high.
        pushNil();
        return;
    }
    if (!reserve(1))
        return;
    // Stops at the first NUL, whereas the QString overload passes a length and keeps embedded
    // ones.
    lua_pushstring(luaState, text);
    ++argCount;
}

void LuaScript::pushNumber(double value)
{
    if (!reserve(1))
        return;
    lua_pushnumber(luaState, value);
    ++argCount;
}

void LuaScript::pushNumber(float value) { pushNumber(static_cast<double>(value)); }

void LuaScript::pushInteger(int value)
{
    if (!reserve(1))
        return;
    lua_pushinteger(luaState, static_cast<lua_Integer>(value));
    ++argCount;
}

} // namespace KeltoManager::Lua
