/*
 * Tests one script object on a bare Lua state, without the host around it: how C++ values arrive
 * as Lua arguments, what a failed load or call reports, and whether the stack is back at its old
 * height afterwards. makeScript() wraps a state that the test creates, either a plain one or one
 * on a heap with a ceiling. A callback given to executeFunction() pushes the arguments, and a Lua
 * probe writes what it received into a global that C++ reads back. Results that were asked for
 * stay on the stack for the caller to drop.
 */
#include "Logging/Logging.h"
#include "Lua/LuaScript/LuaScript.h"
#include "Lua/LuaScript/LuaStack.h"
#include "common/FakeResourceManager.h"
#include "common/RecordingErrorReporter.h"

#include <QtTest>

#include <lua.hpp>

#include <cstdlib>
#include <memory>

using KeltoManager::Lua::ErrorReport;
using KeltoManager::Lua::I_LuaScript;
using KeltoManager::Lua::LuaScript;
namespace LuaStack = KeltoManager::Lua::LuaStack;

using Pusher = std::function<void(I_LuaScript*)>;
// Lets a std::function be a column type in the test tables. It has to stand at global scope and
// before the first use of the type with QTest.
Q_DECLARE_METATYPE(Pusher)

namespace {

// A Lua heap with a ceiling, so a script can run out of memory on purpose.
struct LimitedHeap {
    // Bytes now held by the state, kept up to date by limitedAlloc().
    size_t used = 0;
    // 32 shifted left by 20 bits is 33 554 432 bytes, or 32 MiB.
    size_t limit = 32u << 20;
};

// Allocator in the form lua_newstate() expects: one function that allocates, resizes and frees,
// with the heap as its user data.
void* limitedAlloc(void* userData, void* block, size_t oldSize, size_t newSize)
{
    auto* heap = static_cast<LimitedHeap*>(userData);
    // For a new block Lua passes a kind of object in oldSize, not a size, so it must not enter the
    // count.
    const size_t old = block ? oldSize : 0;
    // Lua frees by asking for size 0. Freeing null is allowed, and old is 0 in that case.
    if (newSize == 0) {
        heap->used -= old;
        std::free(block);
        return nullptr;
    }
    // Checks the total as it would be after the change: with 100 bytes used, growing a block from
    // 40 to 60 gives 120. Shrinking never hits the limit. Null makes Lua raise a memory error, and
    // the old block stays valid.
    if (heap->used - old + newSize > heap->limit)
        return nullptr;
    void* grown = std::realloc(block, newSize);
    // When realloc fails the old block still exists, so the count must stay as it is.
    if (grown)
        heap->used = heap->used - old + newSize;
    return grown;
}

// Serialises its arguments into the global `seen`: the count, then each argument's type
// (math.type for numbers) and value; tables list their entries sorted.
const char* const kProbe = R"(
function probe(...)
  local n = select('#', ...)
  local parts = { tostring(n) }
  for i = 1, n do
    local v = select(i, ...)
    local t = type(v)
    if t == 'number' then
      parts[#parts + 1] = math.type(v) .. ':' .. tostring(v)
    elseif t == 'table' then
      local items = {}
      for k, x in pairs(v) do
        items[#items + 1] = '[' .. math.type(k) .. ' ' .. tostring(k) .. ']=' .. math.type(x) .. ':' .. tostring(x)
      end
      table.sort(items)
      parts[#parts + 1] = 'table{' .. table.concat(items, ',') .. '}'
    else
      parts[#parts + 1] = t .. ':' .. tostring(v)
    end
  end
  seen = table.concat(parts, ' ')
end
)";

// Gives the pointer row an address that is the same when the table is built and when the test
// runs.
int pointerTarget = 0;

// A host function that calls back into its own script while the script runs, as one that
// emits a list event does: reenter(n) calls the script's inner("from host", n) and hands
// inner's one result back to Lua (nil when the call failed).
int reenter(lua_State* state)
{
    // The upvalue was stored as an I_LuaScript pointer and must be read back as exactly that type,
    // because a void pointer keeps no type to convert from.
    auto* script = static_cast<I_LuaScript*>(lua_touserdata(state, lua_upvalueindex(1)));
    const int n = int(lua_tointeger(state, 1));
    const auto push = [n](I_LuaScript* s) {
        s->pushString("from host");
        s->pushInteger(n);
    };
    // A failed call leaves nothing on the stack, so nil is pushed to make up the one result. After
    // a success, the value that inner returned is already on top.
    if (!script->executeFunction(QStringLiteral("inner"), push, 1))
        lua_pushnil(state);
    return 1;
}

// Keeps a, b and c across the call into the host and records them afterwards. Returning c behind
// the inner result shows that an argument outlives the inner call.
const char* const kOuter = R"(
function outer(a, b, c)
  local got = reenter(b)
  outerSeen = table.concat({ tostring(a), tostring(b), tostring(c), tostring(got) }, ' ')
  return got, c
end
)";

} // namespace

// The fakes and the heap are members, so they outlive the scripts, which are local to the tests
// and hold on to them until they are destroyed.
class TestLuaScript : public QObject {
    Q_OBJECT

    KeltoTest::FakeResourceManager resources;
    KeltoTest::RecordingErrorReporter reporter;
    LimitedHeap heap;

    // Wraps a state made by the caller; the script then owns it, and no test closes a state
    // itself. The name is set twice, as a Lua global and on the object.
    std::unique_ptr<LuaScript> makeScript(lua_State* state)
    {
        // The probe and the test scripts use string, table and math functions, which a new state
        // does not have.
        luaL_openlibs(state);
        lua_pushliteral(state, "test.lua");
        lua_setglobal(state, "__scriptname");
        auto script = std::make_unique<LuaScript>(state, &resources, reporter);
        script->setName(QStringLiteral("test.lua"));
        return script;
    }

private Q_SLOTS:
    void initTestCase() { KeltoManager::Logging::initLogging(false); }

    void init()
    {
        reporter.reports.clear();
        resources.files.clear();
        // Starts the count at 0 again. This is possible because no state from an earlier test is
        // alive by then.
        heap = LimitedHeap();
    }

    void pushOperations_data()
    {
        QTest::addColumn<Pusher>("push");
        QTest::addColumn<QString>("expected");

        // The length is given because the first byte is 0 and would end a C string. The bytes
        // arrive as a table counted from 1, and 0xff must read as 255, not -1.
        QTest::newRow("byte array") << Pusher([](I_LuaScript* s) { s->pushByteArray(QByteArray("\x00\xff", 2)); })
                                    << "1 table{[integer 1]=integer:0,[integer 2]=integer:255}";
        QTest::newRow("empty byte array") << Pusher([](I_LuaScript* s) { s->pushByteArray(QByteArray()); })
                                          << "1 table{}";
        // A null pointer is pushed as nil and still takes up its place: the count is 1, not 0.
        QTest::newRow("null const char*") << Pusher([](I_LuaScript* s) { s->pushString(static_cast<const char*>(nullptr)); })
                                          << "1 nil:nil";
        QTest::newRow("const char*") << Pusher([](I_LuaScript* s) { s->pushString("ZenthraListRefresh"); })
                                     << "1 string:ZenthraListRefresh";
        QTest::newRow("QString as UTF-8") << Pusher([](I_LuaScript* s) { s->pushString(QStringLiteral("gr\u00fc\u00df")); })
                                          << "1 string:gr\u00fc\u00df";
        QTest::newRow("double 1.5") << Pusher([](I_LuaScript* s) { s->pushNumber(1.5); }) << "1 float:1.5";
        QTest::newRow("float 1.5") << Pusher([](I_LuaScript* s) { s->pushNumber(1.5f); }) << "1 float:1.5";
        // 2.0 must not turn into the integer 2; Lua prints the two differently, and math.type
        // tells them apart.
        QTest::newRow("integral double stays a float") << Pusher([](I_LuaScript* s) { s->pushNumber(2.0); })
                                                       << "1 float:2.0";
        QTest::newRow("integer -1") << Pusher([](I_LuaScript* s) { s->pushInteger(-1); }) << "1 integer:-1";
        // A bare address arrives as light userdata. Lua prints its address in the %p form, so the
        // expected text is built the same way.
        QTest::newRow("pointer") << Pusher([](I_LuaScript* s) { s->pushPointer(static_cast<void*>(&pointerTarget)); })
                                 << QString::asprintf("1 userdata:userdata: %p", static_cast<void*>(&pointerTarget));
        QTest::newRow("bool") << Pusher([](I_LuaScript* s) { s->pushBool(true); }) << "1 boolean:true";
        QTest::newRow("nil") << Pusher([](I_LuaScript* s) { s->pushNil(); }) << "1 nil:nil";
        QTest::newRow("in order") << Pusher([](I_LuaScript* s) {
            s->pushString("_an_rdm_deviceOffline");
            s->pushInteger(7);
            s->pushBool(false);
        }) << "3 string:_an_rdm_deviceOffline integer:7 boolean:false";
        QTest::newRow("callback pushes nothing") << Pusher([](I_LuaScript*) {}) << "0";
        // An empty std::function stands for "no arguments" and must not be called.
        QTest::newRow("no callback") << Pusher() << "0";
    }

    void pushOperations()
    {
        QFETCH(Pusher, push);
        QFETCH(QString, expected);
        auto script = makeScript(luaL_newstate());
        QVERIFY(script->loadString(QString::fromLatin1(kProbe)));
        const int top = lua_gettop(script->state());

        // Success is reported by returning the state itself, failure by null, even when no results
        // are asked for.
        QCOMPARE(script->executeFunction(QStringLiteral("probe"), push, 0), script->state());
        QCOMPARE(LuaStack::globalText(script->state(), "seen"), expected);
        QCOMPARE(lua_gettop(script->state()), top);
        QVERIFY(reporter.reports.isEmpty());
    }

    void callbackWithoutArgumentPushesToo()
    {
        auto script = makeScript(luaL_newstate());
        QVERIFY(script->loadString(QString::fromLatin1(kProbe)));
        LuaScript* raw = script.get();
        // Uses the overload whose callback takes no parameter; such a callback has to bring its
        // own pointer to the script.
        QVERIFY(script->executeFunction(QStringLiteral("probe"), [raw] { raw->pushInteger(3); }, 0));
        QCOMPARE(LuaStack::globalText(script->state(), "seen"), QStringLiteral("1 integer:3"));
    }

    void failures_data()
    {
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QString>("fileText");
        QTest::addColumn<QString>("expected");

        QTest::newRow("missing function") << QStringList() << QString()
                                          << "Function not found: fails\ntest.lua";
        // Lua names a chunk loaded from text after its source, which is why the whole line of code
        // shows up in the message.
        QTest::newRow("error(\"x\")") << QStringList{ R"(function fails() error("x") end)" } << QString()
                                      << "test.lua: execute error\n[string \"function fails() error(\"x\") end\"]:1: x\nF fails";
        // A table as error value has no text, so the line between the heading and the function
        // name stays empty.
        QTest::newRow("error({})") << QStringList{ "function fails() error({}) end" } << QString()
                                   << "test.lua: execute error\n\nF fails";
        // Lua adds a position only to error messages that are strings, so the number appears
        // alone.
        QTest::newRow("error(42)") << QStringList{ "function fails() error(42) end" } << QString()
                                   << "test.lua: execute error\n42\nF fails";
        // The error is on the second line, but the whole file is compiled before any of it runs.
        // The first line must therefore have no effect, which the test checks through the global
        // ran.
        QTest::newRow("syntax error in a file") << QStringList() << "ran = true\nlocal = 1\n"
                                                << "test.lua: loadFile error:\n[string \"ran = true...\"]:2: <name> expected near '='";
        // A table with 1 << 30 entries, over a thousand million, cannot fit into 32 MiB, so the
        // allocator refuses at some point. This error has its own heading and a line number
        // instead of the function name.
        QTest::newRow("memory") << QStringList{ "function fails() local t = {} for i = 1, 1 << 30 do t[i] = i end end" } << QString()
                                << "test.lua: execute memory alloc error\nnot enough memory\nLine 0";
        // The object is garbage at once, and the full collection runs its finalizer inside the
        // call, so the error comes out there. boom is loaded as a chunk of its own, which gives
        // the message its short source name.
        QTest::newRow("error in __gc") << QStringList{ "function boom() error('gc') end",
                                                      "function fails() setmetatable({}, {__gc = boom}) collectgarbage() end" }
                                       << QString()
                                       << "test.lua: execute error\nerror in __gc metamethod ([string \"function boom() error('gc') end\"]:1: gc)\nF fails";
    }

    // Every failure is reported once with its text, returns null or false, and leaves the stack
    // as it found it; the state stays usable.
    void failures()
    {
        QFETCH(QStringList, setup);
        QFETCH(QString, fileText);
        QFETCH(QString, expected);
        // All rows run on the limited heap, though only the memory row reaches the ceiling.
        auto script = makeScript(lua_newstate(limitedAlloc, &heap));
        for (const QString& code : setup)
            QVERIFY(script->loadString(code));
        // Taken after the setup chunks, so the comparison below covers the failing call alone.
        const int top = lua_gettop(script->state());

        // A row without file text tests a function call; a row with one tests loading a file.
        if (fileText.isEmpty()) {
            // Asking for a result: a failed call must not hand its error value over as one.
            QVERIFY(!script->executeFunction(QStringLiteral("fails"), Pusher(), 1));
        } else {
            resources.files.insert(QStringLiteral(":/scripts/broken.lua"), fileText);
            QVERIFY(!script->loadFile(QStringLiteral(":/scripts/broken.lua")));
            QVERIFY(LuaStack::globalText(script->state(), "ran").isEmpty());
        }

        QCOMPARE(reporter.texts(), QStringList{ expected });
        QCOMPARE(reporter.reports.first().display, ErrorReport::Display::BoxAndLog);
        QCOMPARE(QByteArray(reporter.reports.first().channel), QByteArray("RESOURCE"));
        QCOMPARE(lua_gettop(script->state()), top);
        QVERIFY(script->loadString(QStringLiteral("after = 1")));
        QCOMPARE(LuaStack::globalText(script->state(), "after"), QStringLiteral("1"));
    }

    void repeatedFailureKeepsTheStackTop_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<int>("resultCount");
        QTest::newRow("run error, no results") << "fails" << 0;
        QTest::newRow("run error, one result") << "fails" << 1;
        // Here the call fails because there is no function to run, so arguments must not be left
        // over on this path either.
        QTest::newRow("missing function") << "absent" << 0;
    }

    void repeatedFailureKeepsTheStackTop()
    {
        QFETCH(QString, function);
        QFETCH(int, resultCount);
        auto script = makeScript(luaL_newstate());
        QVERIFY(script->loadString(QStringLiteral("function fails(a, b) error('tick') end")));
        const int top = lua_gettop(script->state());
        LuaScript* raw = script.get();
        // With two arguments per call, a path that forgets to clean up would leave up to 2000
        // extra values after the loop.
        for (int i = 0; i < 1000; ++i) {
            raw->executeFunction(function, [raw] {
                raw->pushString("TIMER_60");
                raw->pushInteger(1);
            }, resultCount);
        }
        QCOMPARE(lua_gettop(script->state()), top);
        // The script reports each failure anew; holding back repeats is not its task.
        QCOMPARE(reporter.reports.size(), 1000);
    }

    void argumentsBeyondTheStackLimitFailTheCall()
    {
        auto script = makeScript(luaL_newstate());
        QVERIFY(script->loadString(QString::fromLatin1(kProbe)));
        const int top = lua_gettop(script->state());
        auto flood = [](I_LuaScript* s) {
            // The loop includes its upper bound and so pushes one value more than the largest
            // stack Lua allows.
            for (int i = 0; i <= LUAI_MAXSTACK; ++i)
                s->pushNil();
        };
        QVERIFY(!script->executeFunction(QStringLiteral("probe"), flood, 0));
        QCOMPARE(reporter.texts(), QStringList{ "test.lua: execute error\nnot enough Lua stack space\nF probe" });
        QCOMPARE(lua_gettop(script->state()), top);
        // The probe must not have run at all: a call with some of its arguments missing would be
        // worse than a failed one.
        QVERIFY(LuaStack::globalText(script->state(), "seen").isEmpty());
    }

    void resultsStayForTheCaller()
    {
        auto script = makeScript(luaL_newstate());
        QVERIFY(script->loadString(QStringLiteral("function two() return 'a', 2 end")));
        lua_State* state = script->state();
        const int top = lua_gettop(state);
        QCOMPARE(script->executeFunction(QStringLiteral("two"), Pusher(), 2), state);
        // Two results were asked for and two lie above the old top, the last one uppermost.
        // Dropping them is up to the caller.
        QCOMPARE(lua_gettop(state), top + 2);
        QCOMPARE(QString::fromUtf8(lua_tostring(state, -2)), QStringLiteral("a"));
        QCOMPARE(lua_tointeger(state, -1), lua_Integer(2));
    }

    void reentrantCallOnTheSameState_data()
    {
        QTest::addColumn<QString>("inner");
        QTest::addColumn<QString>("innerSeen");
        QTest::addColumn<QString>("outerSeen");
        QTest::addColumn<QString>("firstResult");
        QTest::addColumn<QStringList>("reports");

        // b is 4, so inner gets "from host" and 4 and returns 40. That value shows up in outerSeen
        // and as the first result of outer.
        QTest::newRow("inner returns") << "function inner(text, n) innerSeen = text .. ':' .. n; return n * 10 end"
                                       << "from host:4" << "x 4 z 40" << "40" << QStringList();
        // inner writes innerSeen before it fails, which proves that it ran. outer gets nil and
        // still finishes with its own arguments intact.
        QTest::newRow("inner fails") << "function inner(text, n) innerSeen = text; error('inner broke', 0) end" << "from host"
                                     << "x 4 z nil" << "" << QStringList{ "test.lua: execute error\ninner broke\nF inner" };
        QTest::newRow("no inner") << "" << "" << "x 4 z nil" << "" << QStringList{ "Function not found: inner\ntest.lua" };
    }

    // The outer call's arguments, results and stack survive a call into the same state from
    // inside it; the inner call gets its own arguments.
    void reentrantCallOnTheSameState()
    {
        QFETCH(QString, inner);
        QFETCH(QString, innerSeen);
        QFETCH(QString, outerSeen);
        QFETCH(QString, firstResult);
        QFETCH(QStringList, reports);
        auto script = makeScript(luaL_newstate());
        lua_State* state = script->state();
        // Cast to the interface first, because reenter() reads the pointer back as that type.
        lua_pushlightuserdata(state, static_cast<I_LuaScript*>(script.get()));
        lua_pushcclosure(state, reenter, 1);
        lua_setglobal(state, "reenter");
        QVERIFY(script->loadString(QString::fromLatin1(kOuter)));
        if (!inner.isEmpty())
            QVERIFY(script->loadString(inner));
        const int top = lua_gettop(state);

        LuaScript* raw = script.get();
        const auto push = [raw] {
            raw->pushString("x");
            raw->pushInteger(4);
            raw->pushString("z");
        };
        QCOMPARE(script->executeFunction(QStringLiteral("outer"), push, 2), state);
        QCOMPARE(lua_gettop(state), top + 2);
        // When the inner call failed the first result is nil, which reads as empty text.
        QCOMPARE(LuaStack::textAt(state, -2), firstResult);
        QCOMPARE(LuaStack::textAt(state, -1), QStringLiteral("z"));
        // Takes the two results off, since executeFunction() leaves them for the caller.
        lua_settop(state, top);
        QCOMPARE(LuaStack::globalText(state, "outerSeen"), outerSeen);
        QCOMPARE(LuaStack::globalText(state, "innerSeen"), innerSeen);
        // Compared before the next call, which adds the same report again in the rows where inner
        // fails.
        QCOMPARE(reporter.texts(), reports);

        // And the state takes the next call as usual.
        QVERIFY(script->executeFunction(QStringLiteral("outer"), push, 0));
        QCOMPARE(lua_gettop(state), top);
    }

    // Unlike a failing function or file, a failing loadString() only goes to the log, without a
    // box. The memory error has its own wording here too.
    void loadStringFailuresAreLoggedOnly_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        QTest::newRow("syntax") << "x = = 1" << "test.lua : loadString error [string \"x = = 1\"]:1: unexpected symbol near '='";
        QTest::newRow("run") << "error('y', 0)" << "test.lua : loadString error y";
        QTest::newRow("memory") << "local t = {} for i = 1, 1 << 30 do t[i] = i end"
                                << "test.lua : loadString memory allocation error not enough memory";
    }

    void loadStringFailuresAreLoggedOnly()
    {
        QFETCH(QString, code);
        QFETCH(QString, expected);
        // The memory row needs the ceiling; on a plain state its loop would go on taking real
        // memory.
        auto script = makeScript(lua_newstate(limitedAlloc, &heap));
        const int top = lua_gettop(script->state());
        QVERIFY(!script->loadString(code));
        QCOMPARE(reporter.texts(), QStringList{ expected });
        QCOMPARE(reporter.reports.first().display, ErrorReport::Display::LogOnly);
        QCOMPARE(lua_gettop(script->state()), top);
    }

    // Having nothing to run is not a failure: both an empty file and a path the resource map lacks
    // return true and give no report.
    void missingOrEmptyFileRunsNothing()
    {
        auto script = makeScript(luaL_newstate());
        resources.files.insert(QStringLiteral(":/scripts/empty.lua"), QString());
        QVERIFY(script->loadFile(QStringLiteral(":/scripts/empty.lua")));
        QVERIFY(script->loadFile(QStringLiteral(":/scripts/missing.lua")));
        QVERIFY(reporter.reports.isEmpty());
    }

    void includeHandsTheNameOverUnchanged()
    {
        auto script = makeScript(luaL_newstate());
        // The bare state has no include function, so the test defines one that only records the
        // name it is given.
        QVERIFY(script->loadString(QStringLiteral("function include(m) included = m return true end")));
        // Holds a quote, a closing bracket, a comment mark and a line break. Pasted into Lua
        // source, it would end the string early and run as code, so the name has to travel as a
        // value.
        const QString name = QStringLiteral("we\"ird') os.exit() --\nx");
        QVERIFY(script->include(name));
        QCOMPARE(LuaStack::globalText(script->state(), "included"), name);
    }

    void includeWithoutTheGlobalFails()
    {
        auto script = makeScript(luaL_newstate());
        const int top = lua_gettop(script->state());
        QVERIFY(!script->include(QStringLiteral("keltomanager/keltocore")));
        QCOMPARE(reporter.reports.size(), 1);
        // A failed include is reported with the heading of loadString(). The rest of the text is
        // Lua's own wording and is not compared.
        QVERIFY(reporter.reports.first().text.startsWith(QStringLiteral("test.lua : loadString error ")));
        QCOMPARE(lua_gettop(script->state()), top);
    }

    // A finalizer failing while the host pushes arguments would raise outside any protected
    // call and end the process: the collector waits until the call runs, and the failure is
    // reported from inside a protected call instead.
    void failingFinalizerWhilePushingIsNoCrash()
    {
        auto script = makeScript(luaL_newstate());
        lua_State* state = script->state();
        // A pause of 0 and a high step multiplier make the collector start its next cycle without
        // waiting. arm() keeps 200 objects with a failing finalizer alive, and release() lets go
        // of them together.
        QVERIFY(script->loadString(QStringLiteral(
            "function sink(...) end\n"
            "function boom() error('gc') end\n"
            "function arm() held = {} for i = 1, 200 do held[i] = setmetatable({}, {__gc = boom}) end end\n"
            "function release() held = nil end\n"
            "collectgarbage('setpause', 0) collectgarbage('setstepmul', 1000)")));
        QVERIFY(script->executeFunction(QStringLiteral("arm"), Pusher(), 0));
        QVERIFY(script->executeFunction(QStringLiteral("release"), Pusher(), 0));
        const int top = lua_gettop(state);

        // 20 000 texts allocate enough memory that a running collector would start work in the
        // middle of the pushing.
        auto manyTexts = [](I_LuaScript* s) {
            for (int i = 0; i < 20000; ++i)
                s->pushString(QStringLiteral("argument %1").arg(i));
        };
        // The result is not checked, since a finalizer may fail as soon as the collector runs
        // again, and that may fall into this call.
        script->executeFunction(QStringLiteral("sink"), manyTexts, 0);
        script->include(QStringLiteral("a module name long enough to be allocated"));
        QCOMPARE(lua_gettop(state), top);
        // Stopping the collector for the pushes must not outlast the call.
        QVERIFY(lua_gc(state, LUA_GCISRUNNING, 0));

        // Drops the reports of the calls above, so that the first entry belongs to the collection
        // that follows.
        reporter.reports.clear();
        // A full collection inside a protected call: the finalizers still waiting fail here, and
        // the error arrives as an ordinary report.
        QVERIFY(!script->loadString(QStringLiteral("collectgarbage()")));
        QVERIFY2(reporter.texts().first().contains(QStringLiteral("error in __gc metamethod")), qPrintable(reporter.texts().first()));

        // A collector the script stopped itself stays stopped.
        lua_gc(state, LUA_GCSTOP, 0);
        // With the collector stopped no finalizer can interfere, so this call has to succeed.
        QVERIFY(script->executeFunction(QStringLiteral("sink"), manyTexts, 0));
        QVERIFY(!lua_gc(state, LUA_GCISRUNNING, 0));
    }

    // The callback still finds the script's state open.
    void destroyCallsOnDestroyFirst()
    {
        LuaScript* seen = nullptr;
        QString stateAnswered;
        // Built without makeScript() to pass the destroy callback. The libraries are not needed,
        // as the callback only assigns a global.
        auto* script = new LuaScript(luaL_newstate(), &resources, reporter, [&](LuaScript* gone) {
            seen = gone;
            // Running code and reading the global back proves that the state still works while the
            // destructor calls out.
            if (gone->loadString(QStringLiteral("alive = 1")))
                stateAnswered = LuaStack::globalText(gone->state(), "alive");
        });
        delete script;
        QCOMPARE(seen, script);
        QCOMPARE(stateAnswered, QStringLiteral("1"));
    }
};

// No window is needed: errors go to the recording reporter.
QTEST_GUILESS_MAIN(TestLuaScript)
#include "tst_LuaScript.moc"
