/*
 * Drives the Lua host from C++ and from small inline scripts, then reads the outcome back from
 * script globals, recorded error reports and captured log lines. init() gives each test a new host
 * on shared fakes: the resource map decides which modules exist, and the reporter collects errors
 * where a test can compare them. The usual path is to create a script by name, run code in its
 * state through loadString() and look at that state with global(). The regex tests first swap the
 * map for the program's own script tree. That has to come before the script is created, because
 * creation already runs the core library.
 */
#include "Logging/Logging.h"
#include "Lua/Lua.h"
#include "Lua/LuaScript/I_LuaScript.h"
#include "Lua/LuaScript/LuaStack.h"
#include "UI/MessageBoxes/ErrorReporter.h"
#include "common/FakeDialogs.h"
#include "common/FakeResourceManager.h"
#include "common/LogCapture.h"
#include "common/RecordingErrorReporter.h"

#include <QDirIterator>
#include <QtTest>

#include <lua.hpp>

#include <memory>

using KeltoManager::Lua::I_LuaScript;
using KeltoManager::Lua::Lua;

namespace {

const char* const kCore = ":/scripts/keltomanager/keltocore.lua";

// Reads a global of the script as text and leaves the stack as it was. An unset global comes back
// empty, so tests compare it with QString().
QString global(I_LuaScript* script, const char* name)
{
    lua_State* state = script->state();
    lua_getglobal(state, name);
    // Booleans are spelled out here so that a test can tell false from an unset global, which is
    // empty text.
    const QString text = lua_isboolean(state, -1) ? QString::fromLatin1(lua_toboolean(state, -1) ? "true" : "false")
                                                  : KeltoManager::Lua::LuaStack::textAt(state, -1);
    // The pop comes after the text has been copied into a QString; the value on the Lua stack is
    // not needed from then on.
    lua_pop(state, 1);
    return text;
}

// Every file of the program's script tree, by resource path.
QMap<QString, QString> embeddedScripts()
{
    QMap<QString, QString> files;
    QDirIterator it(QStringLiteral(":/scripts"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        // A file that cannot be opened is left out of the map instead of being entered as an empty
        // script.
        if (file.open(QIODevice::ReadOnly))
            files.insert(it.filePath(), QString::fromUtf8(file.readAll()));
    }
    return files;
}

} // namespace

// The fakes are shared by all tests and emptied in init(), while the host and its Lua states last
// for one test only.
class TestLua : public QObject {
    Q_OBJECT

    KeltoTest::FakeResourceManager resources;
    KeltoTest::RecordingErrorReporter reporter;
    std::unique_ptr<Lua> host;

    // The "regex" script as the program has it, on the program's core library.
    I_LuaScript* regexScript()
    {
        // Replaces the whole map, including the small core script from init(). It must precede
        // createScript(), since the new state loads the core library at once and would otherwise
        // get the small one.
        resources.files = embeddedScripts();
        I_LuaScript* regex = host->createScript(QStringLiteral("regex"));
        regex->loadFile(QStringLiteral(":/scripts/regex.lua"));
        return regex;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Registers the compiled-in resources by hand, as Qt requires when they are linked from a
        // static library. embeddedScripts() reads from this tree.
        Q_INIT_RESOURCE(keltoresources);
        KeltoManager::Logging::initLogging(false);
    }

    void init()
    {
        resources.files.clear();
        // The small core leaves traces to check. core_print remembers its own print, and
        // core_loads counts its runs in a state: the first run turns nil into 1, a second one
        // would make it 2.
        resources.files.insert(QString::fromLatin1(kCore),
                               QStringLiteral("function print(...) end\ncore_print = print\ncore_loads = (core_loads or 0) + 1\n"));
        reporter.reports.clear();
        // The map is filled before the host exists, so that scripts created in the test find the
        // core file.
        host = std::make_unique<Lua>(&resources, reporter);
    }

    // Destroys the host while the resource manager and reporter it was given are still alive.
    void cleanup() { host.reset(); }

    // A name can be taken once per host: the second call returns null and logs one line, and the
    // list still holds just the first script.
    void duplicateName()
    {
        KeltoTest::LogCapture log("LUA");
        I_LuaScript* first = host->createScript(QStringLiteral("main_deviceList"));
        QVERIFY(first);
        QVERIFY(!host->createScript(QStringLiteral("main_deviceList")));
        QCOMPARE(log.lines(), QStringList{ "error: Script main_deviceList already exists" });
        QCOMPARE(host->getScripts(), QList<I_LuaScript*>{ first });
    }

    void newStateGlobals()
    {
        I_LuaScript* script = host->createScript(QStringLiteral("regex"));
        // createScript() takes the bare name, while name() carries the .lua suffix. Reports show
        // the long form, lookups use the short one.
        QCOMPARE(script->name(), QStringLiteral("regex.lua"));
        // Joins the globals of a new state into one text, so a single comparison covers them. The
        // last field asks whether the core's guard is nil, so the expected "false" means that the
        // guard is set.
        QVERIFY(script->loadString(QStringLiteral(R"(
            report = table.concat({
              __scriptname, __product, tostring(print == core_print), tostring(core_loads),
              package.path == '' and 'nopath' or package.path, package.cpath == '' and 'nocpath' or package.cpath,
              type(include), type(_msgbox), type(coroutine), type(io), type(os), type(utf8), type(debug),
              tostring(_G['__MODULE_LOADED_keltomanager/keltocore'] == nil)
            }, '|')
        )")));
        QCOMPARE(global(script, "report"),
                 QStringLiteral("regex.lua|Veranto Kelto|true|1|nopath|nocpath|function|function|table|table|table|table|table|false"));
        QVERIFY(reporter.reports.isEmpty());
    }

    void requireFindsNothingInTheWorkingFolder()
    {
        I_LuaScript* script = host->createScript(QStringLiteral("main"));
        // pcall turns the error raised by require into false, so loadString() itself still
        // succeeds and the result can be read from ok.
        QVERIFY(script->loadString(QStringLiteral("ok = pcall(require, 'keltocore')")));
        QCOMPARE(global(script, "ok"), QStringLiteral("false"));
    }

    // The guard belongs to a state, not to the host. Two includes in one state run the module
    // once, yet the other state still runs its own copy, so runs is 1 in both. The second include
    // returns true without running anything.
    void includeRunsOncePerState()
    {
        resources.files.insert(QStringLiteral(":/scripts/counting.lua"), QStringLiteral("runs = (runs or 0) + 1"));
        I_LuaScript* a = host->createScript(QStringLiteral("a"));
        I_LuaScript* b = host->createScript(QStringLiteral("b"));
        QVERIFY(a->loadString(QStringLiteral("first = include('counting') second = include('counting')")));
        // The C++ include() must follow the same path as the Lua function that the other script
        // calls.
        QVERIFY(b->include(QStringLiteral("counting")));
        QCOMPARE(global(a, "runs"), QStringLiteral("1"));
        QCOMPARE(global(a, "first"), QStringLiteral("true"));
        QCOMPARE(global(a, "second"), QStringLiteral("true"));
        QCOMPARE(global(a, "__MODULE_LOADED_counting"), QStringLiteral("true"));
        QCOMPARE(global(b, "runs"), QStringLiteral("1"));
        QVERIFY(reporter.reports.isEmpty());
    }

    void includeArguments_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("runs");
        QTest::addColumn<QStringList>("reports");
        // Only the last argument counts: the unknown first name causes no report, and the module
        // named last runs once.
        QTest::newRow("the last of several") << "include('nothere', 'counting')" << "true" << "1" << QStringList();
        QTest::newRow("a number as text") << "include(7)" << "false" << ""
                                          << QStringList{ "Failed to load module 7 for script a.lua" };
        // A table has no text, so the module name is empty. That explains the two blanks in a row
        // in the expected report.
        QTest::newRow("a table as empty text") << "include({})" << "false" << ""
                                               << QStringList{ "Failed to load module  for script a.lua" };
        QTest::newRow("no argument") << "include()" << "false" << ""
                                     << QStringList{ "Failed to load module  for script a.lua" };
    }

    // The module name is the last argument, read as text like any host function's; a value of
    // another type raises no Lua error.
    void includeArguments()
    {
        QFETCH(QString, call);
        QFETCH(QString, result);
        QFETCH(QString, runs);
        QFETCH(QStringList, reports);
        resources.files.insert(QStringLiteral(":/scripts/counting.lua"), QStringLiteral("runs = (runs or 0) + 1"));
        I_LuaScript* script = host->createScript(QStringLiteral("a"));
        // The chunk must succeed even where include() fails, because a failed include returns
        // false and raises nothing.
        QVERIFY(script->loadString(QStringLiteral("result = %1").arg(call)));
        QCOMPARE(global(script, "result"), result);
        QCOMPARE(global(script, "runs"), runs);
        QCOMPARE(reporter.texts(), reports);
    }

    // A module that was not found leaves no guard, so a later include looks for it again and
    // reports again, hence two equal reports. The global named after shows that the script carries
    // on past the failed include.
    void missingModuleSetsNoGuard()
    {
        I_LuaScript* script = host->createScript(QStringLiteral("a"));
        QVERIFY(script->loadString(QStringLiteral("result = include('nothere') after = true")));
        QCOMPARE(global(script, "result"), QStringLiteral("false"));
        QCOMPARE(global(script, "after"), QStringLiteral("true"));
        QCOMPARE(global(script, "__MODULE_LOADED_nothere"), QString());
        QVERIFY(script->loadString(QStringLiteral("include('nothere')")));
        QCOMPARE(reporter.texts(), (QStringList{ "Failed to load module nothere for script a.lua", "Failed to load module nothere for script a.lua" }));
        QCOMPARE(QByteArray(reporter.reports.first().channel), QByteArray("LUA"));
    }

    void failingModule_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("runs");
        QTest::newRow("syntax error") << "x = = 1" << "Lua error in a.lua - \n[string \"x = = 1\"]:1: unexpected symbol near '='" << "";
        // Level 0 keeps Lua from putting a chunk name and line in front of the message, so the
        // report ends in plain "bad".
        QTest::newRow("run error") << "runs = (runs or 0) + 1 error('bad', 0)" << "Lua error in a.lua - \nbad" << "1";
        // An error value that is a table gives no text, and the report stops after its first line.
        QTest::newRow("error without a text") << "runs = (runs or 0) + 1 error({})" << "Lua error in a.lua - \n" << "1";
        // A module that returns a text is reported as if it had failed with that text, although it
        // ran to its end.
        QTest::newRow("returns a text") << "runs = (runs or 0) + 1 return 'broken'" << "Lua error in a.lua - \nbroken" << "1";
        // The null QString stands for "no report at all". The test asks isNull(), so an empty but
        // non-null text would still count as an expected report.
        QTest::newRow("returns true") << "runs = (runs or 0) + 1 return true" << QString() << "1";
    }

    // Reported once with the script's name; the guard is set, so a second include does not
    // run the module again.
    void failingModule()
    {
        QFETCH(QString, module);
        QFETCH(QString, expected);
        QFETCH(QString, runs);
        resources.files.insert(QStringLiteral(":/scripts/mod.lua"), module);
        I_LuaScript* script = host->createScript(QStringLiteral("a"));
        QVERIFY(script->loadString(QStringLiteral("r1 = include('mod') r2 = include('mod')")));
        // Both includes answer true although the module failed: the result tells that the module
        // was found, not that it ran without error.
        QCOMPARE(global(script, "r1"), QStringLiteral("true"));
        QCOMPARE(global(script, "r2"), QStringLiteral("true"));
        QCOMPARE(global(script, "runs"), runs);
        QCOMPARE(reporter.texts(), expected.isNull() ? QStringList() : QStringList{ expected });
    }

    // The guard is set only once a module has finished, so a module that includes itself does run
    // again and again until the recursion is stopped. With an earlier guard depth would stay at 1.
    // Unwinding all those levels must leave one report, not one per level.
    void selfIncludeShowsOneRecursionReport()
    {
        resources.files.insert(QStringLiteral(":/scripts/selfie.lua"), QStringLiteral("depth = (depth or 0) + 1\ninclude('selfie')"));
        I_LuaScript* script = host->createScript(QStringLiteral("a"));
        QVERIFY(script->loadString(QStringLiteral("result = include('selfie')")));
        QCOMPARE(reporter.texts(), QStringList{ "Lua error in a.lua - include recursion\nselfie" });
        QCOMPARE(global(script, "result"), QStringLiteral("true"));
        QCOMPARE(global(script, "__MODULE_LOADED_selfie"), QStringLiteral("true"));
        QVERIFY(global(script, "depth").toInt() > 100);
    }

    void namesOutsideTheScriptFolderAreRefused_data()
    {
        QTest::addColumn<QString>("module");
        QTest::newRow("parent") << "../secret";
        // Starts in a real subfolder and climbs out of it, so a check of the first characters
        // alone would not catch it.
        QTest::newRow("parent inside") << "keltomanager/../../secret";
        QTest::newRow("only dots") << "..";
        QTest::newRow("absolute") << "/etc/passwd";
        QTest::newRow("backslash") << "keltomanager\\..\\..\\secret";
    }

    void namesOutsideTheScriptFolderAreRefused()
    {
        QFETCH(QString, module);
        I_LuaScript* script = host->createScript(QStringLiteral("a"));
        // Creating the script has already asked for files such as the core library. The list is
        // emptied here so that it shows only what include asks for.
        resources.asked.clear();
        KeltoTest::LogCapture log("LUA");
        lua_State* state = script->state();
        // Calls the function through the C API, so names with backslashes need no escaping as Lua
        // source.
        lua_getglobal(state, "include");
        lua_pushstring(state, module.toUtf8().constData());
        QCOMPARE(lua_pcall(state, 1, 1, 0), LUA_OK);
        // The type is checked as well, because nil would also read as not true.
        QVERIFY(lua_isboolean(state, -1) && !lua_toboolean(state, -1));
        lua_pop(state, 1);
        // The refusal comes before any lookup: the resource manager is never asked, and the only
        // trace is one log line, not an error report.
        QVERIFY(resources.asked.isEmpty());
        QVERIFY(reporter.reports.isEmpty());
        QCOMPARE(log.lines().size(), 1);
        QVERIFY(log.lines().first().startsWith(QStringLiteral("error: Refused to include module ")));
    }

    // Only the exact name "regex" is left out of events. "regexp" and "Regex" are there to show
    // that neither a prefix nor a different case is enough.
    void tickReachesEveryScriptButRegex()
    {
        const QStringList names{ "regex", "regexp", "Regex", "main_deviceList" };
        for (const QString& name : names) {
            I_LuaScript* script = host->createScript(name);
            QVERIFY(script->loadString(QStringLiteral("function EventHandler(e) events = (events or '') .. e .. ';' end")));
        }
        host->broadcastEvent(QStringLiteral("NetworkInterfaceSelectionChanged"));
        // Runs the event loop until the host's own timer has delivered a tick to the script
        // created last, or the wait times out.
        QTRY_VERIFY(global(host->getScripts().last(), "events").contains(QStringLiteral("TIMER_60")));

        const QList<I_LuaScript*> scripts = host->getScripts();
        // Scripts are listed in the order they were created, so index 0 is "regex", whose handler
        // must not have been called.
        QCOMPARE(global(scripts[0], "events"), QString());
        for (int i = 1; i < scripts.size(); ++i) {
            // The broadcast was sent before the event loop ran, so it has to stand in front of any
            // tick.
            QVERIFY2(global(scripts[i], "events").startsWith(QStringLiteral("NetworkInterfaceSelectionChanged;")),
                     qPrintable(scripts[i]->name()));
        }
        QVERIFY(reporter.reports.isEmpty());
    }

    // The tick reaches a script without EventHandler 15 times a second: one box, and one
    // critical line a minute instead of one per tick.
    void tickToAScriptWithoutEventHandler()
    {
        // A clock in milliseconds that the test moves by hand. The reporter's lambda holds it by
        // reference and sees each step, so no real time has to pass.
        qint64 now = 0;
        KeltoTest::FakeDialogs dialogs;
        KeltoManager::UI::ErrorReporter shownAndLogged(dialogs, [&now] { return now; });
        QStringList boxes;
        dialogs.onCritical = [&boxes](const QString&, const QString& text) { boxes.append(text); };
        KeltoTest::LogCapture log("RESOURCE");
        // A second host, because the one from init() reports to the recorder, whereas this test
        // needs the real reporter with its limits on boxes and log lines.
        Lua quiet(&resources, shownAndLogged);
        QVERIFY(quiet.createScript(QStringLiteral("main_deviceList")));
        // 1000 ticks of 66 ms make 66 000 ms. The first tick past the minute is number 910, at 60
        // 060 ms, and that one gives the second log line but no second box.
        for (int tick = 0; tick < 1000; ++tick) { // 66 s
            quiet.broadcastEvent(QStringLiteral("TIMER_60"));
            now += 66;
        }
        const QString text = QStringLiteral("Function not found: EventHandler\nmain_deviceList.lua");
        QCOMPARE(boxes, QStringList{ text });
        QCOMPARE(log.messages(spdlog::level::critical), (QStringList{ text, text })); // at 0 s and at 60 s
    }

    void regexMatch_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("two captures") << "ab12.34" << "(%d+)%.(%d+)" << QStringList{ "12", "34" };
        // Patterns are Lua patterns, with %d for a digit. Without a capture the whole match is the
        // single result.
        QTest::newRow("whole match") << "ab12.34" << "%d+" << QStringList{ "12" };
        QTest::newRow("no match") << "abc" << "%d" << QStringList();
        // A capture that matched nothing keeps its place as an empty entry, so callers can rely on
        // the positions in the list.
        QTest::newRow("an empty capture") << "key=" << "(%w+)=(%w*)" << QStringList{ "key", "" };
        // The first capture is greedy and runs up to the last dot: "a.b.c" would split into "a.b"
        // and "c".
        QTest::newRow("file extension") << "C:/cfg/node one.cfg" << "(.+)%.(.-)$" << QStringList{ "C:/cfg/node one", "cfg" };
    }

    void regexMatch()
    {
        QFETCH(QString, source);
        QFETCH(QString, pattern);
        QFETCH(QStringList, expected);
        // The returned script is not needed here, since the host finds it by its name.
        regexScript();
        QCOMPARE(host->regexMatch(source, pattern), expected);
        QVERIFY(reporter.reports.isEmpty());
    }

    void regexEnglishify_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("DMX_START_ADDRESS") << "DMX_START_ADDRESS" << "DMX Start Address";
        QTest::newRow("SUPPORTED_PARAMETERS") << "SUPPORTED_PARAMETERS" << "Supported Parameters";
        QTest::newRow("NUMBER_OF_AC_PHASES") << "NUMBER_OF_AC_PHASES" << "Number of AC Phases";
        // The two OFs share the blank between them, and only the first turns small. In the next
        // row OF and AND also share one, but both do.
        QTest::newRow("X_OF_OF_Y") << "X_OF_OF_Y" << "X of Of Y";
        QTest::newRow("X_OF_AND_Y") << "X_OF_AND_Y" << "X of and Y";
        QTest::newRow("RDM ids") << "RDM_DEVICE_ID_PID" << "RDM Device ID PID";
        // Each underscore becomes a blank of its own, so two in a row stay two.
        QTest::newRow("double blank") << "LAMP__HOURS" << "Lamp  Hours";
        QTest::newRow("ID between words") << "SENSOR_ID_VALUE" << "Sensor ID Value";
        QTest::newRow("DC at the start has no blank before it") << "DC_AT_START" << "Dc at Start";
        QTest::newRow("empty") << "" << "";
    }

    void regexEnglishify()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        regexScript();
        QCOMPARE(host->regexEnglishify(text), expected);
    }

    void englishifyOfNil()
    {
        I_LuaScript* regex = regexScript();
        // nil must come back as the text "str error". If the function raised an error instead,
        // loadString() would return false.
        QVERIFY(regex->loadString(QStringLiteral("r = englishify(nil)")));
        QCOMPARE(global(regex, "r"), QStringLiteral("str error"));
    }

    // The helpers have to take their results off the stack. One slot left behind per call would
    // add up to 11 000 here.
    void regexHelpersKeepTheStackTop()
    {
        I_LuaScript* regex = regexScript();
        const int top = lua_gettop(regex->state());
        for (int i = 0; i < 10000; ++i)
            host->regexMatch(QStringLiteral("ab12.34"), QStringLiteral("(%d+)%.(%d+)"));
        for (int i = 0; i < 1000; ++i)
            host->regexEnglishify(QStringLiteral("DEVICE_LABEL"));
        QCOMPARE(lua_gettop(regex->state()), top);
    }

    void regexHelpersWhenTheScriptFails()
    {
        I_LuaScript* regex = host->createScript(QStringLiteral("regex"));
        // Puts two failing functions in place of the real script, so both helpers must fall back
        // to an empty result, restore the stack and report once each.
        QVERIFY(regex->loadString(QStringLiteral("function match() error('m', 0) end function englishify() error('e', 0) end")));
        const int top = lua_gettop(regex->state());
        QCOMPARE(host->regexMatch(QStringLiteral("a"), QStringLiteral("a")), QStringList());
        QCOMPARE(host->regexEnglishify(QStringLiteral("A")), QString());
        QCOMPARE(lua_gettop(regex->state()), top);
        QCOMPARE(reporter.reports.size(), 2);
    }

    void regexHelpersWithoutTheScript()
    {
        QCOMPARE(host->regexMatch(QStringLiteral("a"), QStringLiteral("a")), QStringList());
        // The failed lookup is the only report; the helper adds none of its own and returns an
        // empty list.
        QCOMPARE(reporter.texts(), QStringList{ "KeltoLua::getScriptByName returning nullptr for script regex" });
    }

    // Scripts are looked up by the name given to createScript(). The form with .lua, as name()
    // returns it, finds nothing, gives null and is reported.
    void getScriptByName()
    {
        I_LuaScript* script = host->createScript(QStringLiteral("main_deviceList"));
        QCOMPARE(host->getScriptByName(QStringLiteral("main_deviceList")), script);
        QVERIFY(reporter.reports.isEmpty());
        QVERIFY(!host->getScriptByName(QStringLiteral("main_deviceList.lua")));
        QCOMPARE(reporter.texts(), QStringList{ "KeltoLua::getScriptByName returning nullptr for script main_deviceList.lua" });
    }

    void msgbox_data()
    {
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("texts") << "'main_deviceList.lua', 'hello'" << "main_deviceList.lua" << "hello";
        QTest::newRow("numbers") << "1.5, 7" << "1.5" << "7";
        // Values that are neither text nor number turn into empty text and raise no error.
        QTest::newRow("other values") << "{}, nil" << "" << "";
    }

    void msgbox()
    {
        QFETCH(QString, arguments);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QStringList shown;
        reporter.onMessage = [&shown](const QString& t, const QString& x) { shown << t << x; };
        KeltoTest::LogCapture log("LUA");
        I_LuaScript* script = host->createScript(QStringLiteral("a"));
        QVERIFY(script->loadString(QStringLiteral("_msgbox(%1)").arg(arguments)));
        // The callback refers to the local list, but the reporter outlives this test, so it is
        // taken off before the list goes away.
        reporter.onMessage = {};
        QCOMPARE(shown, (QStringList{ title, text }));
        // The text is logged as critical along with the message; the title is not part of the
        // line.
        QCOMPARE(log.lines(), QStringList{ QStringLiteral("critical: ") + text });
    }

    void destroyedScriptLeavesTheLists()
    {
        I_LuaScript* script = host->createScript(QStringLiteral("main_deviceList"));
        // A script may be deleted from outside the host. It then leaves the host's list, and its
        // name is free for a new script.
        delete script;
        QVERIFY(host->getScripts().isEmpty());
        QVERIFY(host->createScript(QStringLiteral("main_deviceList")));
    }
};

// Provides an event loop without a GUI, which the timer test needs.
QTEST_GUILESS_MAIN(TestLua)
#include "tst_Lua.moc"
