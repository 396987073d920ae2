/*
 * Checks the Lua helper library by evaluating expressions inside a real script state and comparing
 * the results as text. Many tests are data-driven: a row holds Lua source and the rendered value
 * it must give, and a shared helper compares the two. Others replace host functions with Lua
 * recorders, capture the log or hook the message callback, to see what the library passes on.
 * Chunks loaded one after another share the state's globals, which is how set-up, action and
 * result reach each other.
 */
#include "Logging/Logging.h"
#include "common/LogCapture.h"
#include "common/LuaHostRig.h"

#include <QtTest>

using KeltoTest::LuaHostRig;

// The core library every script state starts with, run from the program's own script tree in
// a real host.
class TestCoreLibrary : public QObject {
    Q_OBJECT

    std::unique_ptr<LuaHostRig> rig;

    // The rig renders a Lua value with its type: int: for integers, str: for strings, key=value
    // pairs in braces for tables, and bare true, false or nil. A result of the wrong type
    // therefore fails even when it would print alike.
    QString eval(const QString& expression) { return rig->eval(expression); }

    void addExpressionColumns()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("value");
    }

    // A failed QCOMPARE returns from this helper alone, so callers have it as their last
    // statement; anything after it would still run. The second check catches an expression that
    // gave the right value but also reported an error.
    void checkExpression()
    {
        QFETCH(QString, expression);
        QFETCH(QString, value);
        QCOMPARE(eval(expression), value);
        QVERIFY2(rig->reporter.reports.isEmpty(), qPrintable(rig->reporter.texts().join('\n')));
    }

private Q_SLOTS:
    void initTestCase()
    {
        Q_INIT_RESOURCE(keltoresources);
        KeltoManager::Logging::initLogging(false);
        KeltoManager::Logging::getLuaPrintLogger("LUAPRINT");
    }

    // Qt Test runs init and cleanup around each data row, so globals, stubs and the task counter
    // start fresh every time.
    void init() { rig = std::make_unique<LuaHostRig>(true, LuaHostRig::Core::Embedded); }
    void cleanup() { rig.reset(); }

    // The leading str: is the type mark, so the text returned for nil is 'str error'.
    void englishifyOfNothing() { QCOMPARE(eval(QStringLiteral("Englishify(nil)")), QStringLiteral("str:str error")); }

    void access_data()
    {
        addExpressionColumns();
        // The index counts pairs from 1 and the low byte comes first: 0x34 + 0x12 * 256 = 0x1234 =
        // 4660.
        QTest::newRow("short of a pair") << "Utils.access_short({0x34, 0x12}, 1)"
                                         << "int:4660";
        QTest::newRow("short past the end") << "Utils.access_short({0x34, 0x12}, 2)"
                                            << "int:0";
        // Pair 2 is elements 3 and 4; with 4 absent the result is 0, not the value of the lone
        // byte 3.
        QTest::newRow("short with half a pair") << "Utils.access_short({1, 2, 3}, 2)"
                                                << "int:0";
        QTest::newRow("short of no table") << "Utils.access_short(nil, 1)"
                                           << "int:0";
        // Here the index names an element, not a pair: elements 2 and 3 give 2 + 3 * 256 = 770.
        QTest::newRow("short unaligned") << "Utils.access_short_unaligned({1, 2, 3}, 2)"
                                         << "int:770";
        QTest::newRow("short unaligned past the end") << "Utils.access_short_unaligned({1, 2, 3}, 3)"
                                                      << "int:0";
        QTest::newRow("short unaligned, high byte first") << "Utils.access_short_unaligned_hton({1, 2}, 1)"
                                                          << "int:258";
        // Groups have four elements, low byte first: 1 + 1 * 16777216 = 16777217, and the 7
        // belongs to the next group.
        QTest::newRow("int of a group") << "Utils.access_int({1, 0, 0, 1, 7}, 1)"
                                        << "int:16777217";
        QTest::newRow("int of the second group") << "Utils.access_int({0, 0, 0, 0, 2, 1, 0, 0}, 2)"
                                                 << "int:258";
        QTest::newRow("int of three bytes") << "Utils.access_int({1, 2, 3}, 1)"
                                            << "int:0";
        QTest::newRow("int unaligned") << "Utils.access_int_unaligned({9, 1, 0, 0, 0}, 2)"
                                       << "int:1";
        QTest::newRow("int unaligned, high byte first") << "Utils.access_int_unaligned_hton({0, 0, 1, 2}, 1)"
                                                        << "int:258";
        // Starting at element 2, the fourth byte would be element 5, which is absent, so the
        // result is 0.
        QTest::newRow("int unaligned past the end") << "Utils.access_int_unaligned({0, 0, 1, 2}, 2)"
                                                    << "int:0";
    }
    void access() { checkExpression(); }

    void ipAndMacTexts_data()
    {
        addExpressionColumns();
        // The lowest byte is printed first: 0xC0, 0xA8, 0x00, 0x01 read 192, 168, 0, 1.
        QTest::newRow("number, low byte first") << "Utils.IPToString(0x0100A8C0)"
                                                << "str:192.168.0.1";
        QTest::newRow("number reversed") << "Utils.IPToString(0x0100A8C0, true)"
                                         << "str:1.0.168.192";
        QTest::newRow("nil is 0") << "Utils.IPToString(nil)"
                                  << "str:0.0.0.0";
        QTest::newRow("bytes") << "Utils.IPToString({10, 0, 0, 254})"
                               << "str:10.0.0.254";
        // Asks for the table, not the text: reversing works on the caller's own table, so a caller
        // that goes on using the bytes finds them turned round.
        QTest::newRow("bytes reversed in place") << "(function() local t = {10, 0, 0, 254} Utils.IPToString(t, true) return t end)()"
                                                 << "{1=int:254,2=int:0,3=int:0,4=int:10}";
        QTest::newRow("MAC") << "Utils.MACToString({0, 0x11, 0x22, 0x33, 0x44, 0xAB})"
                             << "str:00:11:22:33:44:AB";
        QTest::newRow("MAC reversed") << "Utils.MACToString({1, 2, 3, 4, 5, 6}, true)"
                                      << "str:06:05:04:03:02:01";
        QTest::newRow("address text") << "Utils.StringToIP('10.0.0.1')"
                                      << "{1=str:10,2=str:0,3=str:0,4=str:1}";
        QTest::newRow("address text of three runs") << "Utils.StringToIP('10.0.0')"
                                                    << "nil";
        // Four runs are the least accepted, not the exact number: three give nil, while a fifth is
        // passed through.
        QTest::newRow("address text of five runs gives all") << "Utils.StringToIP('1.2.3.4.5')"
                                                              << "{1=str:1,2=str:2,3=str:3,4=str:4,5=str:5}";
        QTest::newRow("two separators in a row") << "Utils.StringToIP('10..0.1')"
                                                 << "nil";
    }
    void ipAndMacTexts() { checkExpression(); }

    void byteHelpers_data()
    {
        addExpressionColumns();
        QTest::newRow("swap") << "Utils.HTONS(0x1234)"
                              << "int:13330";
        QTest::newRow("write short") << "(function() local t = {} Utils.write_short(t, 2, 0x1234) return t end)()"
                                     << "{3=int:4660,4=int:18}";
        QTest::newRow("array to text stops at 0") << "Utils.ArrayToString({72, 105, 0, 33}, 0, 8)"
                                                  << "str:Hi";
        // The offset counts from 0, unlike a Lua index: offset 1 starts at element 2, the 105 that
        // reads 'i'.
        QTest::newRow("array to text from an offset") << "Utils.ArrayToString({72, 105, 0, 33}, 1, 8)"
                                                      << "str:i";
        QTest::newRow("array to text at most max") << "Utils.ArrayToString({72, 105, 33}, 0, 2)"
                                                   << "str:Hi";
        QTest::newRow("array to text stops at a gap") << "Utils.ArrayToString({72}, 0, 5)"
                                                      << "str:H";
        QTest::newRow("text to array") << "Utils.StringToArray('abc')"
                                       << "{1=int:97,2=int:98,3=int:99,4=int:0}";
        QTest::newRow("text of 40 to array") << "(function() local t = Utils.StringToArray(string.rep('x', 40)) return {#t, t[32], t[33]} end)()"
                                             << "{1=int:40,2=int:0,3=int:120}";
        // High byte first, the reverse of access_short: 258 = 1 * 256 + 2 gives {1, 2}.
        QTest::newRow("short text") << "Utils.StringToShort('258')"
                                    << "{1=int:1,2=int:2}";
        QTest::newRow("long text of nothing") << "Utils.StringToLong(nil)"
                                              << "{1=int:0,2=int:0,3=int:0,4=int:0}";
        QTest::newRow("long text") << "Utils.StringToLong('16909060')"
                                   << "{1=int:1,2=int:2,3=int:3,4=int:4}";
        QTest::newRow("trim") << "Utils.trim_ends('[x]')"
                              << "str:x";
        QTest::newRow("trim nothing") << "Utils.trim_ends(nil)"
                                      << "nil";
        QTest::newRow("trim nothing safely") << "Utils.trim_ends_safe(nil)"
                                             << "str:";
        QTest::newRow("contains") << "Utils.tableContains({1, 'a'}, 'a')"
                                  << "true";
        QTest::newRow("all alike") << "Utils.tableContainsDifferent({3, 3, 3})"
                                   << "false";
        QTest::newRow("one differs") << "Utils.tableContainsDifferent({3, 3, 4})"
                                     << "true";
        // The braces collect both results: the position and the entry found there. A miss gives a
        // single false instead, so callers can test the first result.
        QTest::newRow("sub-key found") << "{Utils.findSubkeyInTable({{n = 1}, {n = 2}}, 'n', 2)}"
                                       << "{1=int:2,2={n=int:2}}";
        QTest::newRow("sub-key missing") << "{Utils.findSubkeyInTable({{n = 1}}, 'n', 5)}"
                                         << "{1=false}";
        QTest::newRow("count keys") << "count_keys({1, 2, x = 3})"
                                    << "int:3";
        QTest::newRow("reverse") << "(function() local t = {1, 2, 3, 4} table.reverse(t) return t end)()"
                                 << "{1=int:4,2=int:3,3=int:2,4=int:1}";
    }
    void byteHelpers() { checkExpression(); }

    // The second argument counts squarings and is not an exponent: pow(3, 2) goes 3, 9, 81 and
    // pow(2, 3) goes 2, 4, 16, 256. Zero or a negative count squares nothing and returns the base.
    // Replacing it with Lua's ^ operator would change results, as 3 ^ 2 is 9.
    void power_data()
    {
        addExpressionColumns();
        QTest::newRow("3 squared twice") << "pow(3, 2)"
                                         << "int:81";
        QTest::newRow("2 squared three times") << "pow(2, 3)"
                                               << "int:256";
        QTest::newRow("once") << "pow(7, 1)"
                              << "int:49";
        QTest::newRow("zero times") << "pow(5, 0)"
                                    << "int:5";
        QTest::newRow("below zero") << "pow(5, -2)"
                                    << "int:5";
    }
    void power() { checkExpression(); }

    void tables_data()
    {
        addExpressionColumns();
        QTest::newRow("deep copy is independent")
            << "(function() local a = {x = {1}} local b = deep_copy_table(a) b.x[1] = 2 return {a.x[1], b.x[1]} end)()"
            << "{1=int:1,2=int:2}";
        QTest::newRow("deep copy shares the metatable")
            << "(function() local m = {} local b = deep_copy_table(setmetatable({}, m)) return getmetatable(b) == m end)()"
            << "true";
        QTest::newRow("basic copy shares inner tables")
            << "(function() local a = {x = {1}} return basic_copy_table(a).x == a.x end)()"
            << "true";
        // Inner tables are merged key by key: t keeps x = 1 from the first table and takes y = 3
        // from the second.
        QTest::newRow("merge lays values over, recursively")
            << "merge_tables({a = 1, t = {x = 1, y = 2}}, {b = 2, t = {y = 3}})"
            << "{a=int:1,b=int:2,t={x=int:1,y=int:3}}";
        QTest::newRow("merging an empty table adds nothing")
            << "merge_tables({t = {1, 2}}, {t = {}})"
            << "{t={1=int:1,2=int:2}}";
        QTest::newRow("a table replaces a plain value")
            << "merge_tables({t = 5}, {t = {1}})"
            << "{t={1=int:1}}";
        // The overlay names one position in the second inner array, so 3 becomes 9 while 4 and the
        // first array stay; untouched positions need no filler.
        QTest::newRow("sparse keys reach into arrays")
            << "merge_tables({{1, 2}, {3, 4}}, {[2] = {[1] = 9}})"
            << "{1={1=int:1,2=int:2},2={1=int:9,2=int:4}}";
    }
    void tables() { checkExpression(); }

    void globalsOfTheLibrary_data()
    {
        addExpressionColumns();
        QTest::newRow("colours") << "{Colors.RDM_OFF, Colors.RDM_ON, Colors.DIR_IN, Colors.DIR_OUT}"
                                 << "{1={1=int:45,2=int:45,3=int:45},2={1=int:0,2=int:142,3=int:21},"
                                    "3={1=int:16,2=int:51,3=int:209},4={1=int:201,2=int:120,3=int:0}}";
        QTest::newRow("protocol colours") << "{Colors.sACN, Colors.ArtNet, Colors.ArtNetsACN}"
                                          << "{1={1=int:228,2=int:207,3=int:0},2={1=int:220,2=int:40,3=int:255},"
                                             "3={1=int:0,2=int:240,3=int:0}}";
        // These equal Qt's alignment flags: 132 is AlignVCenter (128) + AlignHCenter (4), 129 is
        // 128 + AlignLeft (1), and 130 is 128 + AlignRight (2).
        QTest::newRow("alignments") << "{TextAlignment.AlignCenter, TextAlignment.AlignCenterLeft, TextAlignment.AlignCenterRight, "
                                       "TextAlignment.AlignLeading, TextAlignment.AlignTrailing, TextAlignment.AlignBaseline}"
                                    << "{1=int:132,2=int:129,3=int:130,4=int:1,5=int:2,6=int:256}";
        // The true passed to find turns pattern matching off, so the text is searched for as it
        // stands. fileExists is false for a folder, which folderExists accepts.
        QTest::newRow("the script folder through Resource")
            << "{Resource.readString('keltomanager/core/Resource.lua'):find('Resource = {', 1, true) ~= nil, "
               "Utils.tableContains(Resource.getFilesInFolder('keltomanager/core'), 'Resource.lua'), "
               "Resource.fileExists('regex.lua'), Resource.fileExists('keltomanager'), Resource.folderExists('keltomanager'), "
               "type(Resource.loadString('regex.lua'))}"
            << "{1=true,2=true,3=true,4=false,5=true,6=str:function}";
        QTest::newRow("a script file compiled") << "type(_loadString('regex.lua'))"
                                                << "str:function";
        // select('#', ...) counts results, nils included: a missing file gives two values rather
        // than raising an error.
        QTest::newRow("a missing script file") << "select('#', _loadString('nothing.lua'))"
                                               << "int:2";
        QTest::newRow("list heights") << "{Zenthra.ZT_LIST_ITEM_HEIGHT, Zenthra.ZT_LIST_HEADER_ITEM_HEIGHT}"
                                      << "{1=int:24,2=int:26}";
    }
    void globalsOfTheLibrary() { checkExpression(); }

    // The nil is skipped; the line names the script.
    void printLogsWithTheScriptName()
    {
        KeltoTest::LogCapture log("LUAPRINT");
        QVERIFY(rig->script()->loadString(QStringLiteral("print(1, nil, 'a') print() print(nil, {} == nil)")));
        // nil is dropped but false is not, and print() without arguments still logs a line that
        // holds just the prefix.
        QCOMPARE(log.lines(), (QStringList{ "trace: [main_deviceList.lua]: 1 a", "trace: [main_deviceList.lua]: ",
                                            "trace: [main_deviceList.lua]: false" }));
    }

    // The error called here does not raise: it logs its arguments at critical level, leaving out
    // the nil, and returns. The chunk goes on to set after, and the reporter hears nothing, so
    // script code cannot count on error to stop a function.
    void errorLogsAndCarriesOn()
    {
        KeltoTest::LogCapture log("LUAPRINT");
        QVERIFY(rig->script()->loadString(QStringLiteral("error('bad', nil, 2) after = 'ran'")));
        QCOMPARE(eval(QStringLiteral("after")), QStringLiteral("str:ran"));
        QCOMPARE(log.lines(), QStringList{ "critical: [main_deviceList.lua]: bad 2" });
        QVERIFY(rig->reporter.reports.isEmpty());
    }

    // Unlike print, msgbox writes a nil out as text.
    void msgboxShowsUnderTheScriptName()
    {
        QStringList shown;
        rig->reporter.onMessage = [&](const QString& title, const QString& text) { shown << title << text; };
        QVERIFY(rig->script()->loadString(QStringLiteral("msgbox('a', 1, nil, true)")));
        QCOMPARE(shown, (QStringList{ "main_deviceList.lua", "a 1 nil true" }));
    }

    // exec takes the text to run as a pushed argument. For text that does not compile, the call
    // returns false and the report speaks of calling a nil value, because compiling gave no
    // function to call.
    void execRunsConsoleText()
    {
        KeltoManager::Lua::I_LuaScript* script = rig->script();
        QVERIFY(script->executeFunction(QStringLiteral("exec"), [script] { script->pushString("execRan = 40 + 2"); }, 0));
        QCOMPARE(eval(QStringLiteral("execRan")), QStringLiteral("int:42"));
        QVERIFY(!script->executeFunction(QStringLiteral("exec"), [script] { script->pushString("this is not lua"); }, 0));
        QCOMPARE(rig->reporter.reports.size(), 1);
        QVERIFY2(rig->reporter.reports.first().text.contains(QStringLiteral("attempt to call a nil value")),
                 qPrintable(rig->reporter.reports.first().text));
    }

    // A write is compared with the last value sent for the same key. Writing 1, 2, 1 sends three
    // times, since the third differs from the second, while a second 5 for a is held back although
    // b was written in between.
    void cellDataIsSentOnlyWhenItChanges_data()
    {
        QTest::addColumn<QString>("writes");
        QTest::addColumn<QString>("sent");
        QTest::newRow("the same text twice") << "cell:setData('edit_field', 'string') cell:setData('edit_field', 'string')"
                                             << "{1=str:edit_field=string}";
        QTest::newRow("false is sent every time") << "cell:setData('x', false) cell:setData('x', false)"
                                                  << "{1=str:x=false,2=str:x=false}";
        QTest::newRow("a value back to an earlier one") << "cell:setData('k', 1) cell:setData('k', 2) cell:setData('k', 1)"
                                                        << "{1=str:k=1,2=str:k=2,3=str:k=1}";
        QTest::newRow("keys are apart") << "cell:setData('a', 5) cell:setData('b', 5) cell:setData('a', 5)"
                                        << "{1=str:a=5,2=str:b=5}";
    }

    // The host's setter is replaced by a recorder: the cache decides alone.
    void cellDataIsSentOnlyWhenItChanges()
    {
        QFETCH(QString, writes);
        QFETCH(QString, sent);
        // Globals are looked up when they are called, so assigning _ml_setItemData here redirects
        // the library's later writes. sent and cell must be global too, because the next chunk and
        // eval use them.
        QVERIFY(rig->script()->loadString(QStringLiteral(R"(
            sent = {}
            _ml_setItemData = function(list, row, column, key, value)
              sent[#sent + 1] = key .. '=' .. tostring(value)
            end
            cell = ModularListItemCell(ModularList('L'), { ptr = 'row' }, 2)
        )")));
        QVERIFY(rig->script()->loadString(writes));
        QCOMPARE(eval(QStringLiteral("sent")), sent);
        QCOMPARE(eval(QStringLiteral("cell:getData('nothing')")), QStringLiteral("nil"));
    }

    void getCellGrowsTheColumnCount_data()
    {
        QTest::addColumn<QString>("cells");
        QTest::addColumn<QString>("counts");
        QTest::newRow("9 of 8") << "row:getCell(9)"
                                << "{1=int:9}";
        // The stubbed count stays at 8, so a second getCell(9) would raise it again if the row
        // made a new cell; it gives back the one it has.
        QTest::newRow("once, however often asked") << "row:getCell(9) row:getCell(9)"
                                                   << "{1=int:9}";
        QTest::newRow("within the count") << "row:getCell(8) row:getCell(1)"
                                          << "{}";
    }

    void getCellGrowsTheColumnCount()
    {
        QFETCH(QString, cells);
        QFETCH(QString, counts);
        QVERIFY(rig->script()->loadString(QStringLiteral(R"(
            counts = {}
            _ml_getColumnCount = function() return 8 end
            _ml_setColumnCount = function(list, n) counts[#counts + 1] = n end
            row = setmetatable({ list = ModularList('L'), cells = {}, subItems = {}, ptr = 'row' }, ModularListItem)
        )")));
        QVERIFY(rig->script()->loadString(cells));
        // Compared before the lines below, whose own getCell(9) may add to counts.
        QCOMPARE(eval(QStringLiteral("counts")), counts);
        // Lua counts cells from 1 and the column numbers start at 0, so cell 9 is column 8.
        QCOMPARE(eval(QStringLiteral("row:getCell(9).column")), QStringLiteral("int:8"));
        QCOMPARE(eval(QStringLiteral("row:getCell(9) == row:getCell(9)")), QStringLiteral("true"));
    }

    // setup and runs are Lua source, called the expected record of calls. The number given to
    // process is the manager's time, so rows step the clock by hand and no real waiting takes
    // place.
    void taskManager_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("runs");
        QTest::addColumn<QString>("called");
        // Three passes around the due time must give one call; the row does not pin which pass
        // makes it.
        QTest::newRow("one-shot waits for its time") << "tm:Queue(note, {'a'}, 5)"
                                                     << "tm:process(5) tm:process(6) tm:process(7)"
                                                     << "{1=str:a}";
        QTest::newRow("one-shot without delay") << "tm:Queue(note, {'a'})"
                                                << "tm:process(1) tm:process(2)"
                                                << "{1=str:a}";
        // The entry is put into Tasks by hand as a function and its arguments, with no time, and
        // must still run once and then be gone.
        QTest::newRow("a task without time runs at once") << "tm.Tasks[1] = {note, {'bare'}}"
                                                         << "tm:process(0) tm:process(0)"
                                                         << "{1=str:bare}";
        // With an interval of 10, the passes at 11 and 22 find it due and those at 5 and 15 do
        // not, hence two calls out of four.
        QTest::newRow("repeating") << "tm:RepQueue(note, {'r'}, 10)"
                                   << "tm:process(5) tm:process(11) tm:process(15) tm:process(22)"
                                   << "{1=str:r,2=str:r}";
        // All three are due in the same pass. Finished tasks leave the list while it is being
        // worked through, and each must still run once, in the order queued.
        QTest::newRow("the last task moved into a finished one's place still runs")
            << "tm:Queue(note, {'a'}) tm:Queue(note, {'b'}) tm:Queue(note, {'c'})"
            << "tm:process(1)"
            << "{1=str:a,2=str:b,3=str:c}";
        // id has to be global: a local would not yet be in scope inside the function that its own
        // initializer creates. The callback reads it when it runs, after the assignment is done.
        QTest::newRow("a task that removes itself does not make the next one skipped")
            << "id = tm:RepQueue(function() note('self') tm:RemoveTask(id) end, {}, 0) tm:Queue(note, {'next'})"
            << "tm:process(1) tm:process(2)"
            << "{1=str:self,2=str:next}";
        QTest::newRow("removed before it was due") << "local id = tm:RepQueue(note, {'r'}, 1) tm:RemoveTask(id)"
                                                   << "tm:process(5)"
                                                   << "{}";
    }

    void taskManager()
    {
        QFETCH(QString, setup);
        QFETCH(QString, runs);
        QFETCH(QString, called);
        // Globals, because each loadString is a chunk of its own and its locals end with it.
        QVERIFY(rig->script()->loadString(QStringLiteral("called = {} note = function(x) called[#called + 1] = x end tm = TaskManager.new()")));
        QVERIFY(rig->script()->loadString(setup));
        QVERIFY(rig->script()->loadString(runs));
        QCOMPARE(eval(QStringLiteral("called")), called);
    }

    // Numbers count across every task manager of the state.
    void repeatingTaskNumbers()
    {
        // Two managers give 1 and 2, so a number identifies a task in the whole script state; a
        // counter kept in each manager would give 1 twice.
        QCOMPARE(eval(QStringLiteral("{TaskManager.new():RepQueue(print, {}, 1), TaskManager.new():RepQueue(print, {}, 1)}")),
                 QStringLiteral("{1=int:1,2=int:2}"));
        QCOMPARE(eval(QStringLiteral("TaskManager.new().time")), QStringLiteral("int:0"));
    }
};

QTEST_MAIN(TestCoreLibrary)
#include "tst_CoreLibrary.moc"
