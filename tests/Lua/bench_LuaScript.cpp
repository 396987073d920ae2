/*
 * Times calls from C++ into a Lua function through LuaScript::executeFunction. Each data row holds
 * the source of an EventHandler; the benchmark compiles it once, then calls it repeatedly with an
 * event name and a pointer pushed by a callback. The recorded reports are checked last, so a
 * handler that failed with a report cannot pass as a fast one.
 */
#include "Logging/Logging.h"
#include "Lua/LuaScript/LuaScript.h"
#include "common/FakeResourceManager.h"
#include "common/RecordingErrorReporter.h"

#include <QtTest>

#include <lua.hpp>

#include <memory>

using KeltoManager::Lua::LuaScript;

namespace {

constexpr int kCallsPerRound = 10000;

// Lends its address as the device pointer; the handlers use it at most as a table key, so the
// value is never read.
int device = 0;

} // namespace

// EventHandler calls through executeFunction with an event name and a device pointer, as the
// Manager makes them. Each round is 10,000 calls: calls per second = 10,000 / (ms per round
// / 1000).
class BenchLuaScript : public QObject {
    Q_OBJECT

    KeltoTest::FakeResourceManager resources;
    // Nothing here clears it between rows, so a report from the first row would fail the second
    // too.
    KeltoTest::RecordingErrorReporter reporter;

    std::unique_ptr<LuaScript> makeScript(const QString& code)
    {
        lua_State* state = luaL_newstate();
        luaL_openlibs(state);
        auto script = std::make_unique<LuaScript>(state, &resources, reporter);
        script->setName(QStringLiteral("bench.lua"));
        script->loadString(code);
        return script;
    }

private Q_SLOTS:
    void initTestCase() { KeltoManager::Logging::initLogging(false); }

    void eventHandlerCalls_data()
    {
        QTest::addColumn<QString>("handler");
        QTest::newRow("empty handler") << "function EventHandler(event, device) end";
        // The pushed event is a key of handlers, so each call makes the lookup, a second Lua call
        // and the table write.
        QTest::newRow("dispatch on the event name") << R"(
            local seen = {}
            local handlers = {
              _an_rdm_deviceOffline = function(device, node) seen[device] = false end,
              _zt_deviceOnline = function(device) seen[device] = true end,
            }
            function EventHandler(event, ...)
              local handler = handlers[event]
              if handler then handler(...) end
            end)";
    }

    void eventHandlerCalls()
    {
        QFETCH(QString, handler);
        auto script = makeScript(handler);
        LuaScript* raw = script.get();
        QBENCHMARK {
            for (int i = 0; i < kCallsPerRound; ++i) {
                raw->executeFunction(QStringLiteral("EventHandler"), [raw] {
                    raw->pushString("_zt_deviceOnline");
                    raw->pushPointer(static_cast<void*>(&device));
                }, 0);
            }
        }
        QVERIFY(reporter.reports.isEmpty());
    }
};

QTEST_GUILESS_MAIN(BenchLuaScript)
#include "bench_LuaScript.moc"
