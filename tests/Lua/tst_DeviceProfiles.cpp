/*
 * Tests how a node's configuration fields become model texts, port counts, table cells, port views
 * and edits through the Lua device objects and profiles. Most tests build their own ProfileRig,
 * fill a node with makeNode, wrap it with ZenthraDevice or drawNode, and then compare what eval
 * returns. eval gives a Lua value as text with its type in front, such as "str:On", "int:4" or
 * "{1=true,2=int:4}"; a nil inside a table leaves no entry. The table-driven tests take their rows
 * from the function of the same name ending in _data. initTestCase has to run first, since it sets
 * up the resources, the logger and the pointer metatype.
 */
#include "Logging/Logging.h"
#include "common/LogCapture.h"
#include "common/ProfileRig.h"
#include "sim/ZenthraNodeLayouts.h"

#include <QImage>
#include <QSignalSpy>
#include <QtTest>

using KeltoManager::Zenthra::I_ZenthraDevice;
using KeltoTest::ProfileRig;

// Stands at global scope before the class, because qRegisterMetaType in initTestCase needs the
// type declared by then. A QSignalSpy, as comboEdits uses, can record a signal argument only if
// Qt's meta-object system knows its type.
Q_DECLARE_METATYPE(KeltoManager::Zenthra::I_ZenthraDevice*)

// The Zenthra device objects and the dmx_nodes profiles, drawn into recorded lists.
class TestDeviceProfiles : public QObject {
    Q_OBJECT

    void addCellColumns()
    {
        // QFETCH in checkCell finds these columns by name and type, while a row fills them in the
        // order they are added here. As all four are QString, a changed order would still compile
        // and run, but the values would land in the wrong variables.
        QTest::addColumn<QString>("nodeClass");
        // Lua source of a table constructor, pasted as it is into the makeNode call; "{}" keeps
        // all defaults of the class.
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("cell");
        // Four parts joined by '|': text, text colour, icon, and the enabled state of the cell. A
        // '-' stands for a part that is not set, so "|-|null|-" is a cell with an empty text and
        // the icon "null", while "-|-|-|-" is a cell where nothing was set.
        QTest::addColumn<QString>("shown");
    }

    // Draws a node of the class with the fields laid over its defaults; compares one cell.
    void checkCell()
    {
        // Shared by the three cell tests; the fetches work here because QTest keeps the current
        // row for whatever function the test slot calls.
        QFETCH(QString, nodeClass);
        QFETCH(QString, fields);
        QFETCH(QString, cell);
        QFETCH(QString, shown);
        ProfileRig p;
        // The two-argument form of arg replaces both markers in one pass, so a percent sign inside
        // the fields text is not taken for a marker. The node must be filled before drawNode reads
        // it.
        QVERIFY(p.run(QStringLiteral("makeNode(node, '%1', %2) device = drawNode(node)").arg(nodeClass, fields)));
        QCOMPARE(p.eval(QStringLiteral("summary(device, '%1')").arg(cell)), QStringLiteral("str:") + shown);
        // One cell can be right while the code of another cell on the same node failed. The lists
        // of message boxes and reports therefore have to be empty as well, and their texts become
        // the failure message.
        QVERIFY2(p.boxes.isEmpty(), qPrintable(p.boxes.join('\n')));
        QVERIFY2(p.rig.reporter.reports.isEmpty(), qPrintable(p.rig.reporter.texts().join('\n')));
    }

    // Columns for comboEdits: the item picked in the cell's combo box, the configuration field it
    // belongs to, and the number expected there afterwards.
    void addEditColumns()
    {
        QTest::addColumn<QString>("nodeClass");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("field");
        // Has to be an int column because the rows stream int literals; QTest stops the run when a
        // value's type differs from that of its column.
        QTest::addColumn<int>("stored");
    }

private Q_SLOTS:
    // QTest calls this slot once, before the first test function and its data.
    void initTestCase()
    {
        // Qt needs this explicit call when compiled-in resources are linked from a static library.
        // The ":/img" paths that everyNamedPictureExists looks up exist only once resources are
        // registered.
        Q_INIT_RESOURCE(keltoresources);
        KeltoManager::Logging::initLogging(false);
        // The tests that read log output open their LogCapture under this same name, so the two
        // have to be changed together.
        KeltoManager::Logging::getLuaPrintLogger("LUAPRINT");
        qRegisterMetaType<I_ZenthraDevice*>();
    }

    // Each row's arguments are a Lua argument list pasted into the call: the type text, the node
    // class and the default name come first. The rows show which of the three wins for a given
    // node.
    void modelText_data()
    {
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<QString>("text");
        QTest::newRow("LED node shows its default name") << "'6u', 'zenthrahue6', 'Pixel Bar', 'x', ''"
                                                         << "Pixel Bar";
        QTest::newRow("Kelto Solo") << "'4u', 'KeltoSolo', 'my Kelto Solo', 'x', nil"
                                    << "Kelto Solo";
        QTest::newRow("Kelto Arc prefix") << "'8u', 'zenthraD4', 'Kelto Arc 8', 'x', nil"
                                          << "Kelto Arc 8";
        // The default name is matched without regard to case, and the class adds the "Lite". The 2
        // of '2u' does not appear in the result.
        QTest::newRow("Kelto Bay prefix with lite class") << "'2u', 'zenthraLite', 'KELTO BAY', 'x', nil"
                                                          << "Kelto Bay Lite";
        // Same class as the Kelto Solo row, but here the default name decides, so the name has to
        // be looked at before the class settles the model.
        QTest::newRow("Quadrin") << "'6u', 'KeltoSolo', 'Quadrin Node 1x6', 'x', nil"
                                 << "Quadrin Node 1x6";
        // The digits before the U and before the O are joined, 4 and 8 giving "48"; this is a
        // model name and not a port count.
        QTest::newRow("universes and outputs") << "'4U8O', 'zenthraD4', 'Node', 'x', nil"
                                               << "Zenthra 48";
        // There are no digits before a 'u' here, so the first run of digits, 16, is taken; the 2
        // of "rev2" is ignored.
        QTest::newRow("first digit run") << "'DMX-16 rev2', 'zenthraT16', 'Node', 'x', nil"
                                         << "Zenthra 16";
        QTest::newRow("no digits: the type as it is") << "'Custom', 'zenthraD4', 'Node', 'x', nil"
                                                      << "Custom";
        // With nothing to go by the result is nil, not an empty string. modelText checks this row
        // without the "str:" prefix.
        QTest::newRow("nothing known") << "nil, nil, nil, nil, nil"
                                       << "nil";
    }

    void modelText()
    {
        QFETCH(QString, arguments);
        QFETCH(QString, text);
        ProfileRig p;
        // The whole argument list goes in as source text, which lets a row pass a real nil as well
        // as quoted strings.
        const QString value = p.eval(QStringLiteral("Zenthra.decodeDeviceType(%1)").arg(arguments));
        // The text "nil" in a row means the Lua value nil, so a model that is literally called
        // "nil" could not be expressed here.
        QCOMPARE(value, text == QLatin1String("nil") ? text : QStringLiteral("str:") + text);
    }

    // The port count comes from the type text and is then limited twice: by the number of
    // Port_State bytes the node carries and by 16. The rows go through the ways to find the number
    // first, then the limits, then the texts that give no number.
    void portCount_data()
    {
        // A Lua expression, not plain text: the quotes are part of the value, which is why two
        // rows can build their text with tostring from a global of the scripts.
        QTest::addColumn<QString>("deviceType");
        QTest::addColumn<int>("stateBytes");
        QTest::addColumn<QString>("ports");
        QTest::addColumn<bool>("port16");
        // Holds 0 where ports is nil, so a reader of the field gets a number even when the type
        // text gives no count.
        QTest::addColumn<int>("portCountField");
        QTest::newRow("digits before u") << "'8u'" << 8 << "int:8" << false << 8;
        QTest::newRow("universes and outputs") << "'4u4o'" << 4 << "int:4" << false << 4;
        QTest::newRow("a u without digits before it") << "'truss 8u'" << 8 << "int:8" << false << 8;
        // The 0 directly before the 'u' is no usable count, so the search falls back to the first
        // run of digits in "6 0u", which is 6.
        QTest::newRow("0 before u falls back to the first run") << "'6 0u'" << 8 << "int:6" << false << 6;
        // The type number stands for 4 ports and is not itself the count. This is the one row here
        // where port16 is set.
        QTest::newRow("T4 type number") << "tostring(zenthraT4TypeNumber)" << 8 << "int:4" << true << 4;
        QTest::newRow("T16 type number") << "tostring(zenthraT16TypeNumber) .. '-B'" << 16 << "int:16" << false << 16;
        // The same type number as in the row above, but with 8 state bytes in place of 16, so the
        // count falls from 16 to 8. Without this limit, ports would be counted that have no state
        // byte.
        QTest::newRow("no more than the layout carries") << "tostring(zenthraT16TypeNumber)" << 8 << "int:8" << false << 8;
        // 32 state bytes would allow 32 ports, so it is the fixed upper limit that brings the
        // result down to 16.
        QTest::newRow("never more than 16") << "'32u'" << 32 << "int:16" << false << 16;
        // The digits do not fit an integer; the count still ends at the 8 ports of the layout
        // instead of failing or turning negative.
        QTest::newRow("a number beyond integers") << "'99999999999999999999u'" << 8 << "int:8" << false << 8;
        QTest::newRow("no digits") << "'Custom'" << 8 << "nil" << false << 0;
        QTest::newRow("no type") << "nil" << 8 << "nil" << false << 0;
    }

    // Also the "PORT_COUNT" field the Art-Net controller reads.
    void portCount()
    {
        QFETCH(QString, deviceType);
        QFETCH(int, stateBytes);
        QFETCH(QString, ports);
        QFETCH(bool, port16);
        QFETCH(int, portCountField);
        ProfileRig p;
        // string.rep makes a string of stateBytes characters with the value 2, and string.byte
        // spreads it into a table with one number for each. A nil in a Lua table constructor would
        // leave no DEVICE_TYPE key at all, so the row without a type passes none in its place.
        QVERIFY(p.run(QStringLiteral("makeNode(node, 'zenthraD4', { DEVICE_TYPE = %1 or none, Port_State = {string.byte(string.rep('\\2', %2), 1, -1)} })"
                                     " device = ZenthraDevice(node)")
                          .arg(deviceType)
                          .arg(stateBytes)));
        QCOMPARE(p.eval(QStringLiteral("device.ports")), ports);
        // Comparing with true inside Lua turns a port16 that was never set into "false", so nil
        // and false count as the same.
        QCOMPARE(p.eval(QStringLiteral("device.port16 == true")), port16 ? QStringLiteral("true") : QStringLiteral("false"));
        // Constructing ZenthraDevice is enough to have the field written; nothing has been drawn
        // at this point.
        QCOMPARE(p.node->config()->getField(QStringLiteral("PORT_COUNT"))->getValueInt(), portCountField);
    }

    // The kind is the number handed to the simulator's deviceTypeOf. In the Lite row 4 state bytes
    // give 2 ports and in the mode driver row 8 give 4, so there the type text decides the count
    // and the bytes are merely an upper limit.
    void simulatedModels_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("nodeClass");
        QTest::addColumn<int>("stateBytes");
        QTest::addColumn<QString>("ports");
        QTest::newRow("T4") << 0 << "zenthraT4" << 8 << "{1=int:4,2=true}";
        QTest::newRow("D4") << 1 << "zenthraD4" << 4 << "{1=int:4,2=false}";
        QTest::newRow("T16") << 2 << "zenthraT16" << 16 << "{1=int:16,2=false}";
        QTest::newRow("new generation") << 3 << "zenthraNova" << 8 << "{1=int:8,2=false}";
        QTest::newRow("Lite") << 4 << "zenthraLite" << 4 << "{1=int:2,2=false}";
        QTest::newRow("RGB pixel node") << 5 << "zenthrahue6" << 6 << "{1=int:6,2=false}";
        QTest::newRow("mode driver") << 6 << "belcor" << 8 << "{1=int:4,2=false}";
    }

    // The node simulator's type texts are those the scripts know the models by.
    void simulatedModels()
    {
        QFETCH(int, kind);
        QFETCH(QString, nodeClass);
        QFETCH(int, stateBytes);
        QFETCH(QString, ports);
        ProfileRig p;
        // Taking the text from the simulator, not from a copy in this test, makes the test fail
        // when the simulator and the scripts stop agreeing on a model.
        const QByteArray type = KeltoTest::ZenthraNodeLayouts::deviceTypeOf(kind);
        // The type text lands between single quotes in Lua source, so it must not contain a single
        // quote or a backslash. Text from outside takes the route used in securityOfDeviceTexts
        // instead.
        QVERIFY(p.run(QStringLiteral("makeNode(node, '%1', { DEVICE_TYPE = '%2', Port_State = {string.byte(string.rep('\\2', %3), 1, -1)} }) "
                                     "device = ZenthraDevice(node)")
                          .arg(nodeClass, QString::fromUtf8(type))
                          .arg(stateBytes)));
        // The comparison with true keeps the second entry present; a plain nil would vanish from
        // the table and the result would read "{1=int:4}".
        QCOMPARE(p.eval(QStringLiteral("{device.ports, device.port16 == true}")), ports);
    }

    // Values as the node holds them, whatever they contain.
    void propertyProxyGivesTheRealValue()
    {
        ProfileRig p;
        // The quotes and the percent sign would change or break the value if it were pasted into
        // code or used as a format on its way.
        QVERIFY(p.run(QStringLiteral("makeNode(node, 'zenthraD4', { Node_Name = \"Stage 'A' 100%\" }) device = ZenthraDevice(node)")));
        QCOMPARE(p.eval(QStringLiteral("device.prop.Node_Name")), QStringLiteral("str:Stage 'A' 100%"));
        QCOMPARE(p.eval(QStringLiteral("Zenthra.getProperty(node, 'Node_Name')")), QStringLiteral("str:Stage 'A' 100%"));
        // The field comes back as a table of its bytes and not as formatted text: 17 is 0x11, 34
        // is 0x22, and so on, which the header cell shows as 00:11:22:33:44:55.
        QCOMPARE(p.eval(QStringLiteral("device.prop.MACAddress")), QStringLiteral("{1=int:0,2=int:17,3=int:34,4=int:51,5=int:68,6=int:85}"));
        QCOMPARE(p.eval(QStringLiteral("device.prop.Nothing")), QStringLiteral("nil"));
        // A first argument that is no node gives nil and raises no Lua error.
        QCOMPARE(p.eval(QStringLiteral("Zenthra.getProperty('not a node', 'Node_Name')")), QStringLiteral("nil"));
        // The key _device is answered by the proxy itself with the node behind it, so no
        // configuration field is reached under that name.
        QCOMPARE(p.eval(QStringLiteral("device.prop._device == node")), QStringLiteral("true"));
        // Reading an unknown field above must not have created it; otherwise merely drawing a node
        // would add entries to its configuration.
        QVERIFY(!p.node->config()->hasField(QStringLiteral("Nothing")));
    }

    void profilesLoaded()
    {
        // The capture has to exist before the rig, because the profiles are loaded while the rig
        // is constructed and their messages would be missed otherwise.
        KeltoTest::LogCapture log("LUAPRINT");
        ProfileRig p;
        QCOMPARE(log.messages(spdlog::level::critical), QStringList{});
        // Every code text compiled.
        QCOMPARE(p.eval(QStringLiteral(R"(
            (function()
              local failed = {}
              local function check(compiled)
                if compiled and compiled.error then failed[#failed + 1] = compiled.error end
              end
              for class, profile in pairs(DevProfiles.dmx_nodes) do
                if class ~= 'base_profiles' then
                  check(profile.__PostExec)
                  for _, entry in pairs(profile.fields) do check(entry.__code.DrawAction) end
                  for _, column in pairs(profile.dynamic_fields) do
                    for _, entry in pairs(column) do
                      check(entry.__code.DrawAction)
                      check(entry.__code.EditExec)
                    end
                  end
                end
              end
              return failed
            end)()
        )")),
                 QStringLiteral("{}"));
        // The names are sorted first because pairs walks a table in no defined order.
        QCOMPARE(p.eval(QStringLiteral("(function() local names = {} for name in pairs(DevProfiles.dmx_nodes) do "
                                       "names[#names + 1] = name end table.sort(names) return table.concat(names, ',') end)()")),
                 QStringLiteral("str:KeltoSolo,base_profiles,belcor,zenthraD4,zenthraD6,zenthraLite,zenthraNova,zenthraT16,"
                                "zenthraT4,zenthrahue6"));
        // Each model laid over the base as the base file has it.
        QCOMPARE(p.eval(QStringLiteral("{DevProfiles.dmx_nodes.zenthraT4.dynamic_fields[5][1].Type, "
                                       "DevProfiles.dmx_nodes.zenthraD4.dynamic_fields[5][1].Type, "
                                       "DevProfiles.dmx_nodes.zenthraT16.SplitPortLayout, DevProfiles.dmx_nodes.zenthraLite.SplitPortLayout, "
                                       "DevProfiles.dmx_nodes.base_profiles.zenthra.dynamic_fields[5][1].Type}")),
                 QStringLiteral("{1=str:combo:ArtNet,sACN,2=str:combo:ArtNet,sACN,ArtNet and sACN,3=true,4=false,5=str:combo:ArtNet,sACN}"));
        // Exactly one entry: loading a group records its name here, and a second load of that
        // group is skipped because of it.
        QCOMPARE(p.eval(QStringLiteral("DevProfiles.__loaded")), QStringLiteral("{dmx_nodes=true}"));
    }

    // A second load of a group leaves a trace line and does nothing more; an unknown group leaves
    // a critical line.
    void loadingTwiceAndMissingGroups()
    {
        ProfileRig p;
        // Opened after the rig, the other way round than in profilesLoaded, so that the messages
        // of the rig's own load stay out and the two lines can be compared exactly.
        KeltoTest::LogCapture log("LUAPRINT");
        QVERIFY(p.run(QStringLiteral("loadDeviceProfiles('dmx_nodes') loadDeviceProfiles('led_nodes')")));
        QCOMPARE(log.lines(), (QStringList{ "trace: [main_deviceList.lua]: Device profile group dmx_nodes already loaded",
                                            "critical: [main_deviceList.lua]: Device profile group led_nodes does not exist" }));
        // The group that was not found is not recorded as loaded.
        QCOMPARE(p.eval(QStringLiteral("DevProfiles.__loaded.led_nodes")), QStringLiteral("nil"));
    }

    // Compiled once at load: a node's values are read as data when the code runs.
    void directives_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("result");
        // The expected text has a quote, a percent sign and a closing backslash. It arrives whole
        // because the directive turns into a lookup at run time and the value never becomes part
        // of the source.
        QTest::newRow("text") << "return prop:[Node_Name]"
                              << "{1=true,2=str:it's 100% \\}";
        // The default firmware version is 515, that is 2 * 256 + 3, so adding 1 gives 516; the
        // header cells show the same number as "v2.3".
        QTest::newRow("number") << "return prop:[FirmwareVersion] + 1"
                                << "{1=true,2=int:516}";
        QTest::newRow("table") << "return prop:[IPAddress]"
                               << "{1=true,2={1=int:10,2=int:0,3=int:0,4=int:20}}";
        // With raw: the table is unpacked, so select counts six separate values and not one table.
        QTest::newRow("raw table is its elements") << "return select('#', prop:[raw:MACAddress])"
                                                   << "{1=true,2=int:6}";
        // A value that is no table passes through raw: unchanged.
        QTest::newRow("raw number") << "return prop:[raw:DMX_Rate]"
                                    << "{1=true,2=int:0}";
        // One form applies to all uses of a field within a code text, and the last use decides it.
        // Here the plain form comes last, so the earlier raw: use yields the table too.
        QTest::newRow("the last occurrence decides: plain")
            << "local a = prop:[raw:IPAddress] local b = prop:[IPAddress] return type(a)"
            << "{1=true,2=str:table}";
        // The reverse order: both uses are unpacked, and b takes the first of the four address
        // bytes, the number 10.
        QTest::newRow("the last occurrence decides: raw")
            << "local b = prop:[IPAddress] local a = prop:[raw:IPAddress] return type(b)"
            << "{1=true,2=str:number}";
        // The field is read as nil and the code runs on; the second result is missing because a
        // nil leaves no entry in the table.
        QTest::newRow("a missing field") << "return prop:[Missing]"
                                         << "{1=true}";
        // The expression is evaluated while compiling and its result put in its place, so the code
        // that runs is "return 42".
        QTest::newRow("loadstring expands the profile's text") << "return loadstring:[20 + 22]"
                                                               << "{1=true,2=int:42}";
        // The replacement works on the text without regard to Lua quoting: the directive between
        // the quotes becomes ab, leaving the string 'ab'.
        QTest::newRow("loadstring inside quotes") << "return 'loadstring:[\"a\" .. \"b\"]'"
                                                  << "{1=true,2=str:ab}";
        // The expression fails for want of os, so the directive stays in the text unexpanded. Lua
        // then reads "loadstring:" as the start of a method call and reports the '[' where a name
        // should be. The "t:1:" is the chunk name given to compile and the line.
        QTest::newRow("loadstring cannot reach the system") << "return loadstring:[os.getenv('HOME')]"
                                                            << "{1=false,2=str:t:1: <name> expected near '['}";
        // A node's value is not available when the expression is evaluated, so this directive also
        // stays as it is and ends in the same syntax error.
        QTest::newRow("loadstring never sees a node's value") << "return loadstring:[prop:[Node_Name]]"
                                                              << "{1=false,2=str:t:1: <name> expected near '['}";
        // Every name listed is nil within the code's environment, which leaves the table empty. A
        // name that became reachable would show up as an entry.
        QTest::newRow("no system libraries")
            << "return {io, os, package, debug, load, dofile, loadfile, require, include, _G, exec, _loadString, Resource}"
            << "{1=true,2={}}";
        // The counterpart to the row above: these names have to stay in the environment because
        // profile code calls them.
        QTest::newRow("what profiles use")
            << "return type(string.format) .. type(Utils.IPToString) .. type(_zt_getUpdateField) .. type(_ml_setHidden) .. type(Colors)"
            << "{1=true,2=str:functionfunctionfunctionfunctiontable}";
        // The assignment succeeds, but lands in the environment of the chunk. The check that the
        // real global PWNED is still nil follows in directives and runs for each row.
        QTest::newRow("globals stay in the chunk") << "PWNED = 1 return nil"
                                                   << "{1=true}";
    }

    void directives()
    {
        QFETCH(QString, code);
        QFETCH(QString, result);
        ProfileRig p;
        QVERIFY(p.run(QStringLiteral("makeNode(node, 'zenthraD4', { Node_Name = \"it's 100% \\\\\" }) device = ZenthraDevice(node)")));
        // The code is handed to Lua in a long string with two equals signs, since quotes are
        // frequent in it and one row contains "]]", which would end a plain [[ ]] string too
        // early.
        QVERIFY(p.run(QStringLiteral("compiled = DeviceProfile.compile(%1, 't')").arg(QStringLiteral("[==[%1]==]").arg(code))));
        // The braces gather whatever runCode returns: first whether the code ran, then its result
        // or the error message. An error found by compile comes out here the same way as one
        // raised while running.
        QCOMPARE(p.eval(QStringLiteral("{ZenthraDevice.runCode(compiled, {device = device})}")), result);
        QCOMPARE(p.eval(QStringLiteral("PWNED")), QStringLiteral("nil"));
    }

    // Each text would have an effect if it were pasted into code: run as a directive, escape or
    // close the quotes around it, end a long string, or be taken for a format.
    // securityOfDeviceTexts puts it in three fields at once.
    void securityOfDeviceTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("loadstring directive") << "loadstring:[_G.PWNED=1]";
        QTest::newRow("prop directive") << "prop:[DEVICE_CLASS]";
        QTest::newRow("a closing backslash") << "Stage \\";
        QTest::newRow("quotes") << "it's \"A\"";
        QTest::newRow("percent signs") << "100% %s %d";
        QTest::newRow("a newline") << "two\nlines";
        QTest::newRow("long brackets") << "]] PWNED = 1 --[[";
        QTest::newRow("code after a quote") << "' .. (function() PWNED = 1 end)() .. '";
    }

    // Names, default names and type texts come from anyone on the network: shown exactly,
    // never run.
    void securityOfDeviceTexts()
    {
        QFETCH(QString, text);
        ProfileRig p;
        lua_State* state = p.script->state();
        // Goes in through the Lua C API and not through the script text, so that quotes,
        // backslashes and newlines arrive as they are. Lua copies the string, so the temporary
        // byte array may end with this statement.
        lua_pushstring(state, text.toUtf8().constData());
        lua_setglobal(state, "deviceText");
        // The type text keeps "4u " in front, so the model is still recognised as a 4 port node
        // whatever follows.
        QVERIFY(p.run(QStringLiteral("makeNode(node, 'zenthraD4', { Node_Name = deviceText, Default_Name = deviceText, "
                                     "DEVICE_TYPE = '4u ' .. deviceText }) device = drawNode(node)")));
        // H2 and L1C3 show the node name unchanged. H3 holds "Zenthra 4 v2.3", built from the
        // number found in the type text, so nothing of the appended text gets into it. arg
        // replaces both markers with the text and does not look for markers in what it has
        // inserted, so "100% %s %d" compares correctly.
        QCOMPARE(p.eval(QStringLiteral("{summary(device, 'H2'), summary(device, 'L1C3'), summary(device, 'H3')}")),
                 QStringLiteral("{1=str:%1|255,230,210|IND_GREEN_LEFT|-,2=str:%1|200,200,200|-|-,3=str:Zenthra 4 v2.3|-|-|-}").arg(text));
        // Three ways to look for the global; rawget goes past a metatable on _G that could hide or
        // answer the lookup.
        QCOMPARE(p.eval(QStringLiteral("{PWNED, _G.PWNED, rawget(_G, 'PWNED')}")), QStringLiteral("{}"));
        QVERIFY2(p.boxes.isEmpty(), qPrintable(p.boxes.join('\n')));
    }

    // Rows for the profiles that follow the common base: the header first, then columns 2 and 3
    // with the addresses, then columns 4 to 6 with the protocol settings. A row overrides just the
    // fields its cell depends on.
    void baseProfileCells_data()
    {
        addCellColumns();
        QTest::newRow("name online") << "zenthraT4"
                                     << "{}"
                                     << "H2"
                                     << "Stage Left|255,230,210|IND_GREEN_LEFT|-";
        // The online node differs from the row above in its interface name alone, and that turns
        // the name's icon from green to red.
        QTest::newRow("name on a disabled interface") << "zenthraT4"
                                                      << "{ NetworkInterfaceName = 'wlan0 adapter' }"
                                                      << "H2"
                                                      << "Stage Left|255,230,210|IND_RED_LEFT|-";
        // The version number is split into its high and low byte: 515 is 0x0203 and shows as v2.3.
        QTest::newRow("model and firmware") << "zenthraT4"
                                            << "{}"
                                            << "H3"
                                            << "Zenthra 9104 v2.3|-|-|-";
        QTest::newRow("MAC with the Art-Net icon") << "zenthraT4"
                                                   << "{}"
                                                   << "H4"
                                                   << "00:11:22:33:44:55|-|IND_PURPLE_RIGHT|-";
        QTest::newRow("MAC with the sACN icon") << "zenthraT4"
                                                << "{ DMX_Source = 1 }"
                                                << "H4"
                                                << "00:11:22:33:44:55|-|IND_GOLD_RIGHT|-";
        QTest::newRow("interface up") << "zenthraT4"
                                      << "{}"
                                      << "H5"
                                      << "eth0 adapter|-|ethIcon|-";
        // "[Virtual]" keeps the normal icon, whereas a name that is not listed, as in the next
        // row, gets the red one.
        QTest::newRow("virtual interface") << "zenthraT4"
                                           << "{ NetworkInterfaceName = '[Virtual]' }"
                                           << "H5"
                                           << "[Virtual]|-|ethIcon|-";
        QTest::newRow("interface not listed") << "zenthraT4"
                                              << "{ NetworkInterfaceName = 'eth9' }"
                                              << "H5"
                                              << "eth9|-|ethIcon_RED|-";
        // Universes are two bytes each, low byte first: {1,0, 0,0, 3,0, 4,0} gives 1, 0, 3 and 4,
        // so port 2 is the one reported. The heading counts the ports and each gets its own line.
        QTest::newRow("sACN universe warning") << "zenthraT4"
                                               << "{ DMX_Source = 1, Port_Universe = {1, 0, 0, 0, 3, 0, 4, 0} }"
                                               << "H1"
                                               << "1 sACN Universe Warnings\n- Port 2 Universe is 0!|-|warning_orange|-";
        QTest::newRow("two warnings") << "zenthraT4"
                                      << "{ DMX_Source = 1, Port_Universe = {0, 0, 2, 0, 3, 0, 0, 0} }"
                                      << "H1"
                                      << "2 sACN Universe Warnings\n- Port 1 Universe is 0!\n- Port 4 Universe is 0!|-|warning_orange|-";
        // All ports are on universe 0, but DMX_Source 0 is Art-Net, where 0 is a valid universe.
        // The cell is still drawn, with an empty text and the icon "null", so that an earlier
        // warning would be replaced.
        QTest::newRow("universe 0 under Art-Net is no warning") << "zenthraT4"
                                                                << "{ DMX_Source = 0, Port_Universe = {0, 0, 0, 0, 0, 0, 0, 0} }"
                                                                << "H1"
                                                                << "|-|null|-";
        QTest::newRow("label") << "zenthraT4"
                               << "{}"
                               << "L1C2"
                               << "  Node Name|255,241,186|-|-";
        QTest::newRow("node name") << "zenthraT4"
                                   << "{}"
                                   << "L1C3"
                                   << "Stage Left|200,200,200|-|-";
        QTest::newRow("address") << "zenthraT4"
                                 << "{}"
                                 << "L2C3"
                                 << "10.0.0.20|200,200,200|-|-";
        QTest::newRow("line 3 is not displayed") << "zenthraT4"
                                                 << "{}"
                                                 << "L3C3"
                                                 << "-|-|-|-";
        QTest::newRow("mask") << "zenthraT4"
                              << "{}"
                              << "L4C3"
                              << "255.255.255.0|200,200,200|-|enabled";
        // Easy_IP replaces the mask with a note and disables the cell, so the mask cannot be
        // edited while it does not apply.
        QTest::newRow("mask under Easy IP") << "zenthraT4"
                                            << "{ Easy_IP = 1 }"
                                            << "L4C3"
                                            << "[Easy IP]|200,200,200|-|disabled";
        // The value 3 counts as on, unlike Easy_Priority below, where 2 shows as Off.
        QTest::newRow("Easy IP on") << "zenthraT4"
                                    << "{ Easy_IP = 3 }"
                                    << "L5C3"
                                    << "On|200,200,200|-|-";
        QTest::newRow("Easy IP off") << "zenthraT4"
                                     << "{ Easy_IP = 0 }"
                                     << "L5C3"
                                     << "Off|200,200,200|-|-";
        QTest::newRow("Art-Net") << "zenthraT4"
                                 << "{ DMX_Source = 0 }"
                                 << "L1C5"
                                 << "ArtNet|220,40,255|-|-";
        QTest::newRow("sACN") << "zenthraT4"
                              << "{ DMX_Source = 1 }"
                              << "L1C5"
                              << "sACN|228,207,0|-|-";
        QTest::newRow("both protocols") << "zenthraD4"
                                        << "{ DMX_Source = 2 }"
                                        << "L1C5"
                                        << "ArtNet and sACN|0,240,0|-|-";
        QTest::newRow("both protocols' icon") << "zenthraD4"
                                              << "{ DMX_Source = 2 }"
                                              << "H4"
                                              << "00:11:22:33:44:55|-|IND_GREEN_RIGHT|-";
        QTest::newRow("unknown protocol") << "zenthraT4"
                                          << "{ DMX_Source = 9 }"
                                          << "L1C5"
                                          << "???|200,200,200|-|-";
        QTest::newRow("Easy Priority on") << "zenthraT4"
                                          << "{ Easy_Priority = 1 }"
                                          << "L2C5"
                                          << "On|200,200,200|-|-";
        QTest::newRow("Easy Priority other") << "zenthraT4"
                                             << "{ Easy_Priority = 2 }"
                                             << "L2C5"
                                             << "Off|200,200,200|-|-";
        // The field counts tenths of a second, so 5 is 0.5s. Multiples of 10 lose the decimal, 40
        // giving "4s", and 15 gives "1.5s"; 0 is the exception and stays "0.0s".
        QTest::newRow("half a second") << "zenthraT4"
                                       << "{ ArtNet_Resend_Time = 5 }"
                                       << "L3C5"
                                       << "0.5s|200,200,200|-|-";
        QTest::newRow("whole seconds") << "zenthraT4"
                                       << "{ ArtNet_Resend_Time = 40 }"
                                       << "L3C5"
                                       << "4s|200,200,200|-|-";
        QTest::newRow("not a multiple of 10") << "zenthraT4"
                                              << "{ ArtNet_Resend_Time = 15 }"
                                              << "L3C5"
                                              << "1.5s|200,200,200|-|-";
        QTest::newRow("zero") << "zenthraT4"
                              << "{ ArtNet_Resend_Time = 0 }"
                              << "L3C5"
                              << "0.0s|200,200,200|-|-";
        QTest::newRow("hold") << "zenthraT4"
                              << "{ Action_On_Source_Loss = 0 }"
                              << "L4C5"
                              << "Hold Values|200,200,200|-|-";
        QTest::newRow("blackout") << "zenthraT4"
                                  << "{ Action_On_Source_Loss = 1 }"
                                  << "L4C5"
                                  << "Blackout After:|200,200,200|-|-";
        QTest::newRow("output off") << "zenthraT4"
                                    << "{ Action_On_Source_Loss = 2 }"
                                    << "L4C5"
                                    << "Output Off After:|200,200,200|-|-";
        QTest::newRow("unknown action") << "zenthraT4"
                                        << "{ Action_On_Source_Loss = 3 }"
                                        << "L4C5"
                                        << "???|200,200,200|-|-";
        // Holding has no time to wait for, so the cell is emptied and disabled; the stored drop
        // time is not shown.
        QTest::newRow("no drop time while holding") << "zenthraT4"
                                                    << "{ Action_On_Source_Loss = 0 }"
                                                    << "L4C6"
                                                    << "|200,200,200|-|disabled";
        QTest::newRow("drop time") << "zenthraT4"
                                   << "{ Action_On_Source_Loss = 2, Source_Loss_Drop_Time = 12 }"
                                   << "L4C6"
                                   << "12|200,200,200|-|enabled";
        QTest::newRow("adaptive rate") << "zenthraT4"
                                       << "{ DMX_Rate = 0 }"
                                       << "L5C5"
                                       << "Adaptive|200,200,200|-|-";
        // Here index 3 is 40 FPS and, in comboEdits, index 2 is 30 FPS. The new generation has its
        // own list in DMX_Timing_Index, where 2 is 35 FPS, so the two must not share one table.
        QTest::newRow("40 FPS") << "zenthraT4"
                                << "{ DMX_Rate = 3 }"
                                << "L5C5"
                                << "40 FPS|200,200,200|-|-";
        QTest::newRow("unknown rate") << "zenthraT4"
                                      << "{ DMX_Rate = 4 }"
                                      << "L5C5"
                                      << "???|200,200,200|-|-";
        QTest::newRow("rate label is not italic") << "zenthraT4"
                                                  << "{}"
                                                  << "L5C4"
                                                  << "  DMX Refresh Rate|255,241,186|-|-";
    }
    // A slot of its own is needed because QTest pairs data and test by name; the check is shared.
    void baseProfileCells() { checkCell(); }

    void novaCells_data()
    {
        addCellColumns();
        QTest::newRow("model") << "zenthraNova"
                               << "{}"
                               << "H3"
                               << "ZenthraLink 8 v1.5|-|-|-";
        QTest::newRow("truss model") << "zenthraNova"
                                     << "{ DEVICE_TYPE = '8u Truss' }"
                                     << "H3"
                                     << "ZenthraLink Truss 8 v1.5|-|-|-";
        // The name is recognised by "Arc", but the 8 comes from the node's type and not from the 4
        // in its default name.
        QTest::newRow("Kelto Arc") << "zenthraNova"
                                   << "{ Default_Name = 'Arc 4' }"
                                   << "H3"
                                   << "Kelto Arc 8 v1.5|-|-|-";
        // 0x0201 is split like the main version and appended after a slash as v2.1; without this
        // field nothing is appended.
        QTest::newRow("with a second processor") << "zenthraNova"
                                                 << "{ Slave_Firmware_Version = 0x0201 }"
                                                 << "H3"
                                                 << "ZenthraLink 8 v1.5/v2.1|-|-|-";
        QTest::newRow("second address label") << "zenthraNova"
                                              << "{}"
                                              << "L3C2"
                                              << "  IP Address #2|255,241,186|-|-";
        QTest::newRow("second address") << "zenthraNova"
                                        << "{}"
                                        << "L3C3"
                                        << "10.0.1.20|200,200,200|-|enabled";
        QTest::newRow("no second address label on 4 ports") << "zenthraNova"
                                                           << "{ DEVICE_TYPE = '4u' }"
                                                           << "L3C2"
                                                           << "  |255,241,186|-|-";
        QTest::newRow("no second address on 4 ports") << "zenthraNova"
                                                     << "{ DEVICE_TYPE = '4u' }"
                                                     << "L3C3"
                                                     << "  |200,200,200|-|disabled";
        // Easy_IP is set, yet the mask stays visible, because this class does not look at that
        // field.
        QTest::newRow("mask without Easy IP") << "zenthraNova"
                                              << "{ Easy_IP = 1 }"
                                              << "L4C3"
                                              << "255.255.255.0|200,200,200|-|-";
        QTest::newRow("no Easy IP row") << "zenthraNova"
                                        << "{}"
                                        << "L5C3"
                                        << "-|-|-|-";
        // One field drives two cells: ArtNet_Loss_Drop_time 0 shows "Hold Values" with an empty
        // time, and 30 shows "Blackout After:" with 30 beside it.
        QTest::newRow("hold") << "zenthraNova"
                              << "{ ArtNet_Loss_Drop_time = 0 }"
                              << "L4C5"
                              << "Hold Values|200,200,200|-|-";
        QTest::newRow("blackout") << "zenthraNova"
                                  << "{ ArtNet_Loss_Drop_time = 30 }"
                                  << "L4C5"
                                  << "Blackout After:|200,200,200|-|-";
        QTest::newRow("timing") << "zenthraNova"
                                << "{ DMX_Timing_Index = 2 }"
                                << "L5C5"
                                << "35 FPS|200,200,200|-|-";
        QTest::newRow("unknown timing") << "zenthraNova"
                                        << "{ DMX_Timing_Index = 9 }"
                                        << "L5C5"
                                        << "???|200,200,200|-|-";
        QTest::newRow("drop time") << "zenthraNova"
                                   << "{ ArtNet_Loss_Drop_time = 30 }"
                                   << "L4C6"
                                   << "30|200,200,200|-|enabled";
        QTest::newRow("no drop time") << "zenthraNova"
                                      << "{ ArtNet_Loss_Drop_time = 0 }"
                                      << "L4C6"
                                      << "|200,200,200|-|disabled";
        // sACN on universe 0 would give warnings under the base profile; here the cell is left
        // untouched. The port view still marks such a port in orange, as portView shows.
        QTest::newRow("no warnings") << "zenthraNova"
                                     << "{ DMX_Source = 1, Port_Universe = {0, 0, 0, 0, 0, 0, 0, 0} }"
                                     << "H1"
                                     << "-|-|-|-";
    }
    void novaCells() { checkCell(); }

    // Covers the pixel node and the mode driver, which have their own wording for the loss action
    // and no output rate.
    void ledNodeCells_data()
    {
        addCellColumns();
        QTest::newRow("LED model is its default name") << "zenthrahue6"
                                                       << "{}"
                                                       << "H3"
                                                       << "Zenthra Hue6 v2.3|-|-|-";
        QTest::newRow("Art-Net priority on") << "zenthrahue6"
                                             << "{ ArtNet_Use_Priority = 1 }"
                                             << "L2C5"
                                             << "On|200,200,200|-|-";
        QTest::newRow("Art-Net priority off") << "zenthrahue6"
                                              << "{ ArtNet_Use_Priority = 0 }"
                                              << "L2C5"
                                              << "Off|200,200,200|-|-";
        QTest::newRow("hold output") << "zenthrahue6"
                                     << "{ Action_On_Source_Loss = 0 }"
                                     << "L4C5"
                                     << "Hold Output|200,200,200|-|-";
        QTest::newRow("blackout") << "zenthrahue6"
                                  << "{ Action_On_Source_Loss = 1 }"
                                  << "L4C5"
                                  << "Blackout|200,200,200|-|-";
        QTest::newRow("unknown action") << "zenthrahue6"
                                        << "{ Action_On_Source_Loss = 2 }"
                                        << "L4C5"
                                        << "???|200,200,200|-|-";
        // A blackout here takes effect without a delay setting, so the time cell is not drawn even
        // for action 1.
        QTest::newRow("no drop time") << "zenthrahue6"
                                      << "{ Action_On_Source_Loss = 1 }"
                                      << "L4C6"
                                      << "-|-|-|-";
        QTest::newRow("no rate") << "zenthrahue6"
                                 << "{}"
                                 << "L5C5"
                                 << "-|-|-|-";
        QTest::newRow("supply voltage label") << "belcor"
                                              << "{}"
                                              << "L5C4"
                                              << "  PSU Voltage|255,241,186|-|-";
        // The field counts hundredths of a volt: 2410 is shown as 24.1V. The line holds the output
        // rate in the base profile.
        QTest::newRow("supply voltage") << "belcor"
                                        << "{ PSU_Volts = 2410 }"
                                        << "L5C5"
                                        << "24.1V|-|-|-";
        QTest::newRow("mode driver's hold output") << "belcor"
                                                   << "{ Action_On_Source_Loss = 0 }"
                                                   << "L4C5"
                                                   << "Hold Output|200,200,200|-|-";
    }
    void ledNodeCells() { checkCell(); }

    void hiddenLines_data()
    {
        QTest::addColumn<QString>("nodeClass");
        QTest::addColumn<QString>("hidden");
        QTest::newRow("base") << "zenthraT4"
                              << "{1=false,2=false,3=false,4=false,5=false}";
        QTest::newRow("RGB pixel node hides line 3") << "zenthrahue6"
                                                     << "{1=false,2=false,3=true,4=false,5=false}";
        QTest::newRow("mode driver hides line 3") << "belcor"
                                                  << "{1=false,2=false,3=true,4=false,5=false}";
    }

    void hiddenLines()
    {
        QFETCH(QString, nodeClass);
        QFETCH(QString, hidden);
        ProfileRig p;
        QVERIFY(p.run(QStringLiteral("makeNode(node, '%1') device = drawNode(node)").arg(nodeClass)));
        // The comparison with true gives every line an entry; a nil in the middle would leave a
        // gap in the result.
        QCOMPARE(p.eval(QStringLiteral("(function() local t = {} for i, row in ipairs(device.items) do t[i] = row.ptr.hidden == true end return t end)()")),
                 hidden);
    }

    // Mode indexes are values of the protocol and not places in the name list: 'RGB 1pix' is 0 and
    // 'White HiPow 1pix' is 11, which no single way of counting 11 names can give. An unknown name
    // yields nil, hence the missing entry 4. The name lists themselves start at 1, as usual in
    // Lua.
    void modes()
    {
        ProfileRig p;
        QVERIFY(p.run(QStringLiteral("belcor = DevProfiles.dmx_nodes.belcor makeNode(node, 'belcor') device = ZenthraDevice(node)")));
        QCOMPARE(p.eval(QStringLiteral("{belcor.GetModeIndex('RGBW 1pix'), belcor.GetModeIndex('RGB 1pix'), belcor.GetModeIndex('White HiPow 1pix'), "
                                       "belcor.GetModeIndex('nope'), belcor.GetTestModeIndex('Show ID'), belcor.GetTestModeIndex('B&W Chaser')}")),
                 QStringLiteral("{1=int:3,2=int:0,3=int:11,5=int:16,6=int:12}"));
        QCOMPARE(p.eval(QStringLiteral("{#belcor.ModeNames, #belcor.TestModeNames, belcor.ModeNames[9], belcor.TestModeNames[8]}")),
                 QStringLiteral("{1=int:11,2=int:16,3=str:RGB HiPow 1pix,4=str:Rainbow Strip}"));
        // Ports are counted from 1. The priority of port 4 is its start address, 301, as for the
        // pixel nodes.
        QCOMPARE(p.eval(QStringLiteral("{belcor.GetMode(device, 3), belcor.GetTestMode(device, 3), belcor.GetPortPriority(device, 4)}")),
                 QStringLiteral("{1=int:11,2=int:16,3=int:301}"));
    }

    // The four values are direction (true for an output), universe, RDM state and priority, for a
    // port number counted from 1.
    void portAccessors_data()
    {
        QTest::addColumn<QString>("nodeClass");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("values");
        QTest::newRow("base output without RDM") << "zenthraT4" << 1 << "{1=true,2=int:1,3=false,4=int:100}";
        QTest::newRow("base output with RDM") << "zenthraT4" << 3 << "{1=true,2=int:3,3=true,4=int:100}";
        QTest::newRow("base input") << "zenthraT4" << 4 << "{1=false,2=int:4,3=false,4=int:100}";
        QTest::newRow("new generation bits and bytes") << "zenthraNova" << 3 << "{1=true,2=int:3,3=true,4=int:100}";
        QTest::newRow("new generation output") << "zenthraNova" << 1 << "{1=true,2=int:1,3=false,4=int:100}";
        // These nodes have no port priority; the same accessor returns the start address, which is
        // why the port view can show 301 for port 4.
        QTest::newRow("LED priority is the address") << "zenthrahue6" << 4 << "{1=true,2=int:2,3=false,4=int:301}";
    }

    void portAccessors()
    {
        QFETCH(QString, nodeClass);
        QFETCH(int, port);
        QFETCH(QString, values);
        ProfileRig p;
        // The accessors are plain functions of the profile and not methods of the device, so the
        // device is passed as first argument. Nothing needs to be drawn for them.
        QVERIFY(p.run(QStringLiteral("makeNode(node, '%1') device = ZenthraDevice(node) pr = device.deviceProfile").arg(nodeClass)));
        QCOMPARE(p.eval(QStringLiteral("{pr.GetPortDir(device, %1), pr.GetPortUniverse(device, %1), pr.GetPortRDMStatus(device, %1), "
                                       "pr.GetPortPriority(device, %1)}")
                            .arg(port)),
                 values);
    }

    // The view text is the layout number, then the size of the port view. Each port takes 80 by
    // 80; a layout in two rows has 128 added to its port count and holds half the ports side by
    // side.
    void rowsAndPictures_data()
    {
        QTest::addColumn<QString>("nodeClass");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("view");
        QTest::newRow("T4") << "zenthraT4"
                            << "{}"
                            << "16PORT"
                            << "int:4 320x80";
        // 16 + 128 = 144, and 8 ports of 80 make 640 wide with two rows of 80 high.
        QTest::newRow("T16 in two rows") << "zenthraT16"
                                         << "{}"
                                         << "16PORT"
                                         << "int:144 640x160";
        // The same class as the next row, which does split. With 8 ports the view stays in one row
        // of 8 * 80 = 640.
        QTest::newRow("eight ports never split") << "zenthraD6"
                                                 << "{ DEVICE_TYPE = '8u' }"
                                                 << "8PORT"
                                                 << "int:8 640x80";
        // 6 + 128 = 134, with 3 ports to a row: 240 by 160.
        QTest::newRow("six in two rows") << "zenthraD6"
                                         << "{}"
                                         << "6PORT"
                                         << "int:134 240x160";
        QTest::newRow("six pixel ports") << "zenthrahue6"
                                         << "{}"
                                         << "6PORT_LED"
                                         << "int:6 480x80";
        QTest::newRow("Quadrin") << "KeltoSolo"
                                 << "{ DEVICE_TYPE = '6u', Default_Name = 'Quadrin Node 1x6' }"
                                 << "QUADRIN_1x6"
                                 << "int:6 480x80";
        QTest::newRow("new generation") << "zenthraNova"
                                        << "{ DEVICE_TYPE = '4u' }"
                                        << "4PORT"
                                        << "int:4 320x80";
        QTest::newRow("Kelto Solo") << "KeltoSolo"
                                    << "{}"
                                    << "4PORT_SCREEN"
                                    << "int:4 320x80";
        QTest::newRow("four ports") << "zenthraD4"
                                    << "{}"
                                    << "4SPORT"
                                    << "int:4 320x80";
        QTest::newRow("Lite") << "zenthraLite"
                              << "{}"
                              << "LITE"
                              << "int:2 160x80";
        QTest::newRow("mode driver") << "belcor"
                                     << "{}"
                                     << "BELCOR"
                                     << "int:4 320x80";
        // The '-' comes from the test's own "or '-'" for an image that is nil; the port view is
        // still laid out, 3 * 80 = 240 wide.
        QTest::newRow("three ports have no picture") << "zenthraD4"
                                                     << "{ DEVICE_TYPE = '3u' }"
                                                     << "-"
                                                     << "int:3 240x80";
    }

    void rowsAndPictures()
    {
        QFETCH(QString, nodeClass);
        QFETCH(QString, fields);
        QFETCH(QString, picture);
        QFETCH(QString, view);
        ProfileRig p;
        QVERIFY(p.run(QStringLiteral("makeNode(node, '%1', %2) device = drawNode(node) v = ui.views[1]").arg(nodeClass, fields)));
        QCOMPARE(p.eval(QStringLiteral("ui.cell(device.headerItem.ptr, 7).image or '-'")), QStringLiteral("str:") + picture);
        // The second value arrives as "str: 320x80"; mid(4) drops the type prefix but keeps the
        // blank, which joins the two parts to "int:4 320x80".
        QCOMPARE(p.eval(QStringLiteral("v.layout")) + p.eval(QStringLiteral("string.format(' %dx%d', v.width, v.height)")).mid(4), view);
        // Header, two titles with the configuration lines, and the port view's row.
        QCOMPARE(p.eval(QStringLiteral("{#ui.rows, device.headerItem.ptr.height, ui.cell(device.contentContainer.ptr, 1).text, "
                                       "ui.cell(device.glContainer.ptr, 1).text, v.row == device.PortViewItem.ptr, "
                                       "DeviceUIMap[v] == device, DeviceUIIndexMap[device.items[5].ptr], ui.columns.zenthraModularList}")),
                 QStringLiteral("{1=int:9,2=int:26,3=str:Node Configuration,4=str:Node Ports,5=true,6=true,7=int:5,8=int:8}"));
    }

    // The button is left out when the default name contains "rgb" in any mix of cases.
    void identifyButton_data()
    {
        QTest::addColumn<QString>("defaultName");
        QTest::addColumn<bool>("button");
        QTest::newRow("a node") << "Zenthra Node" << true;
        QTest::newRow("RGB in any case") << "Pixel rGb bar" << false;
    }

    void identifyButton()
    {
        QFETCH(QString, defaultName);
        QFETCH(bool, button);
        ProfileRig p;
        QVERIFY(p.run(QStringLiteral("makeNode(node, 'zenthraD4', { Default_Name = '%1' }) device = drawNode(node)").arg(defaultName)));
        // Without the button, entries 2, 4 and 6 are nil and drop out, while 1, 3 and 5 were
        // turned into false by the expression. The button's data carries the header row's pointer
        // as text, which ties a click to this node.
        const QString expected = button ? QStringLiteral("{1=str:LAMPOFF,2=int:10,3=true,4=str:button,5=str:ID,6=int:2560}")
                                        : QStringLiteral("{1=false,3=false,5=false}");
        QCOMPARE(p.eval(QStringLiteral("(function() local lamp, id = ui.cell(device.headerItem.ptr, 6), ui.cell(device.headerItem.ptr, 5) "
                                       "return {lamp.image or false, lamp.data.identify_button_disabled, "
                                       "id.data.button_data == 'identify_' .. tostring(device.headerItem.ptr), "
                                       "id.data.edit_field, id.text or false, id.style} end)()")),
                 expected);
    }

    // Each port lists its box colour, device count, direction and universe; pixel nodes add the
    // address. The count 10000 appears for ports whose RDM is off.
    void portView_data()
    {
        QTest::addColumn<QString>("nodeClass");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("ports");
        // The RDM counts take four bytes a port, low byte first, so the 3 belongs to port 3 and
        // the 9 to port 4. Port 4 is an input without RDM, so its 9 is ignored and the count stays
        // 10000.
        QTest::newRow("outputs, RDM, input") << "zenthraD4"
                                             << "{ RDM_Device_Count = {0,0,0,0, 0,0,0,0, 3,0,0,0, 9,0,0,0} }"
                                             << "{1={box=str:200,200,200,count=int:10000,input=false,universe=str:1},"
                                                "2={box=str:200,200,200,count=int:10000,input=false,universe=str:2},"
                                                "3={box=str:200,200,200,count=int:3,input=false,universe=str:3},"
                                                "4={box=str:200,200,200,count=int:10000,input=true,universe=str:4}}";
        // The pairs {0,0} and {1,1} give universe 0 and 1 + 256 = 257; just the port on 0 is
        // marked.
        QTest::newRow("sACN on universe 0 in orange") << "zenthraLite"
                                                      << "{ DMX_Source = 1, Port_Universe = {0, 0, 1, 1} }"
                                                      << "{1={box=str:255,160,0,count=int:10000,input=false,universe=str:0},"
                                                         "2={box=str:200,200,200,count=int:10000,input=false,universe=str:257}}";
        // Here a universe is a single byte. In the state byte bit 0 means output and bit 1 RDM: 1
        // is an output, 0 an input, 3 an output with RDM and 2 an input with RDM. That is why
        // ports 3 and 4 show their counts 5 and 6.
        QTest::newRow("new generation: byte universes, own bits") << "zenthraNova"
                                                                  << "{ DEVICE_TYPE = '4u', DMX_Source = 1, Port_Universe = {7, 0, 9, 1}, "
                                                                     "Port_State = {1, 0, 3, 2}, RDM_Device_Count = {0,0,0,0, 0,0,0,0, 5,0,0,0, 6,0,0,0} }"
                                                                  << "{1={box=str:200,200,200,count=int:10000,input=false,universe=str:7},"
                                                                     "2={box=str:255,160,0,count=int:10000,input=true,universe=str:0},"
                                                                     "3={box=str:200,200,200,count=int:5,input=false,universe=str:9},"
                                                                     "4={box=str:200,200,200,count=int:6,input=true,universe=str:1}}";
        // Start addresses 1 and 101 on universe 1. These ports are passed to the view as inputs
        // even though GetPortDir calls them outputs.
        QTest::newRow("LED ports show addresses as inputs") << "zenthrahue6"
                                                            << "{ DEVICE_TYPE = '2u' }"
                                                            << "{1={address=int:1,box=str:200,200,200,count=int:10000,input=true,universe=str:1},"
                                                               "2={address=int:101,box=str:200,200,200,count=int:10000,input=true,universe=str:1}}";
    }

    void portView()
    {
        QFETCH(QString, nodeClass);
        QFETCH(QString, fields);
        QFETCH(QString, ports);
        ProfileRig p;
        QVERIFY(p.run(QStringLiteral("makeNode(node, '%1', %2) device = drawNode(node)").arg(nodeClass, fields)));
        QCOMPARE(p.eval(QStringLiteral("ui.views[1].ports")), ports);
    }

    // A redraw with nothing changed sends nothing to the port view.
    void portSettersOnlyOnChange()
    {
        ProfileRig p;
        // The call counters are copied one by one, as a second reference to ui.calls would change
        // along with it and hide every difference. The redraw covers the content, where the port
        // view sits.
        QVERIFY(p.run(QStringLiteral("makeNode(node, 'zenthrahue6') device = drawNode(node) before = {} "
                                     "for k, v in pairs(ui.calls) do before[k] = v end device:drawAllFields('content')")));
        // A setter called for the first time by the redraw is found too, since its earlier count
        // is nil and so differs.
        QCOMPARE(p.eval(QStringLiteral("(function() local changed = {} for k, v in pairs(ui.calls) do "
                                       "if k:find('^_dlgl_') and v ~= before[k] then changed[#changed + 1] = k end end return changed end)()")),
                 QStringLiteral("{}"));
        // The list sets six universes, of which the second becomes 9. before now holds a single
        // number, the count of universe calls.
        QVERIFY(p.run(QStringLiteral("_zt_getUpdateField(node, 'Port_Universe', {1, 0, 9, 0, 1, 0, 2, 0, 3, 0, 4, 0}) "
                                     "before = ui.calls._dlgl_setPortUni device:drawAllFields('content')")));
        // One call for six ports: the five whose universe stayed the same were not sent again.
        QCOMPARE(p.eval(QStringLiteral("{ui.calls._dlgl_setPortUni - before, ui.views[1].ports[2].universe}")),
                 QStringLiteral("{1=int:1,2=str:9}"));
    }

    // The data attached to a drawn cell tells the table which editor to open and within which
    // limits. A label or a plain text has none and cannot be edited.
    void editorsOfTheCells_data()
    {
        QTest::addColumn<QString>("nodeClass");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("data");
        QTest::newRow("text") << "zenthraT4"
                              << "L1C3"
                              << "{edit_field=str:string}";
        QTest::newRow("address") << "zenthraT4"
                                 << "L2C3"
                                 << "{edit_field=str:ip_string}";
        // btn_state follows the node's values: with its defaults the loss action is to hold, so
        // the time is disabled.
        QTest::newRow("spin") << "zenthraT4"
                              << "L4C6"
                              << "{btn_state=str:disabled,edit_field=str:int_spin,edit_field_max=int:100,edit_field_min=int:0}";
        // The minimum is 5 and not 0, because 0 in this field means holding. It matches the 5 that
        // choosing "Blackout After:" writes in comboEdits.
        QTest::newRow("spin with its own minimum") << "zenthraNova"
                                                   << "L4C6"
                                                   << "{btn_state=str:enabled,edit_field=str:int_spin,edit_field_max=int:100,edit_field_min=int:5}";
        // The items are the profile's type text without the leading "combo:".
        QTest::newRow("combo") << "zenthraT4"
                               << "L3C5"
                               << "{combo_items=str:0.5s,1s,2s,4s,edit_field=str:combobox}";
        QTest::newRow("three protocols") << "zenthraT16"
                                         << "L1C5"
                                         << "{combo_items=str:ArtNet,sACN,ArtNet and sACN,edit_field=str:combobox}";
        QTest::newRow("label") << "zenthraT4"
                               << "L1C2"
                               << "{}";
        QTest::newRow("text without editor") << "belcor"
                                             << "L5C5"
                                             << "{}";
    }

    void editorsOfTheCells()
    {
        QFETCH(QString, nodeClass);
        QFETCH(QString, cell);
        QFETCH(QString, data);
        ProfileRig p;
        QVERIFY(p.run(QStringLiteral("makeNode(node, '%1') device = drawNode(node)").arg(nodeClass)));
        QCOMPARE(p.eval(QStringLiteral("cellOf(device, '%1').data").arg(cell)), data);
    }

    // The stored numbers are the ones the cell tests turn back into the same texts, so an item
    // that is chosen is also the one displayed afterwards.
    void comboEdits_data()
    {
        addEditColumns();
        QTest::newRow("Easy IP on") << "zenthraT4"
                                    << "L5C3"
                                    << "On"
                                    << "Easy_IP" << 1;
        QTest::newRow("Easy IP off") << "zenthraT4"
                                     << "L5C3"
                                     << "Off"
                                     << "Easy_IP" << 0;
        QTest::newRow("Art-Net") << "zenthraT4"
                                 << "L1C5"
                                 << "ArtNet"
                                 << "DMX_Source" << 0;
        QTest::newRow("sACN") << "zenthraT4"
                              << "L1C5"
                              << "sACN"
                              << "DMX_Source" << 1;
        QTest::newRow("both protocols") << "KeltoSolo"
                                        << "L1C5"
                                        << "ArtNet and sACN"
                                        << "DMX_Source" << 2;
        QTest::newRow("Easy Priority") << "zenthraLite"
                                       << "L2C5"
                                       << "On"
                                       << "Easy_Priority" << 1;
        QTest::newRow("half a second") << "zenthraD4"
                                       << "L3C5"
                                       << "0.5s"
                                       << "ArtNet_Resend_Time" << 5;
        QTest::newRow("four seconds") << "zenthraD4"
                                      << "L3C5"
                                      << "4s"
                                      << "ArtNet_Resend_Time" << 40;
        QTest::newRow("output off") << "zenthraT16"
                                    << "L4C5"
                                    << "Output Off After:"
                                    << "Action_On_Source_Loss" << 2;
        QTest::newRow("30 FPS") << "zenthraD6"
                                << "L5C5"
                                << "30 FPS"
                                << "DMX_Rate" << 2;
        // The item has no number of its own in the node; choosing it writes the shortest drop
        // time, 5, and "Hold Values" writes 0.
        QTest::newRow("new generation blackout") << "zenthraNova"
                                                 << "L4C5"
                                                 << "Blackout After:"
                                                 << "ArtNet_Loss_Drop_time" << 5;
        QTest::newRow("new generation hold") << "zenthraNova"
                                             << "L4C5"
                                             << "Hold Values"
                                             << "ArtNet_Loss_Drop_time" << 0;
        QTest::newRow("new generation timing") << "zenthraNova"
                                               << "L5C5"
                                               << "40 FPS"
                                               << "DMX_Timing_Index" << 3;
        QTest::newRow("pixel node priority") << "zenthrahue6"
                                             << "L2C5"
                                             << "Off"
                                             << "ArtNet_Use_Priority" << 0;
        QTest::newRow("pixel node blackout") << "zenthrahue6"
                                             << "L4C5"
                                             << "Blackout"
                                             << "Action_On_Source_Loss" << 1;
        QTest::newRow("mode driver hold") << "belcor"
                                          << "L4C5"
                                          << "Hold Output"
                                          << "Action_On_Source_Loss" << 0;
    }

    // The chosen item written as an integer, and the configuration sent once.
    void comboEdits()
    {
        QFETCH(QString, nodeClass);
        QFETCH(QString, cell);
        QFETCH(QString, item);
        QFETCH(QString, field);
        QFETCH(int, stored);
        ProfileRig p;
        QVERIFY(p.run(QStringLiteral("makeNode(node, '%1', { %2 = 77 }) device = drawNode(node) entry = "
                                     "device.deviceProfile.dynamic_fields[tonumber(('%3'):match('C(%d)'))][tonumber(('%3'):match('L(%d)'))]")
                          .arg(nodeClass, field, cell)));
        // Set up after drawing, so that just the signals of the edit are counted.
        QSignalSpy sent(&p.rig.zenthra, &KeltoManager::Zenthra::I_Zenthra::deviceConfigChanged);
        // A result of "{1=true}" means the code ran without error and returned nothing.
        QCOMPARE(p.eval(QStringLiteral("{ZenthraDevice.runCode(entry.__code.EditExec, {device = device, field = entry, newText = '%1'})}").arg(item)),
                 QStringLiteral("{1=true}"));
        const KeltoManager::Config::Field* written = p.node->config()->getField(field);
        // The type is checked apart from the value, since a field holding the text "1" could give
        // the same number through getValueInt.
        QCOMPARE(int(written->type), int(KeltoManager::Config::Int));
        QCOMPARE(written->getValueInt(), stored);
        QCOMPARE(sent.size(), 1);
        // An item the combo box does not offer writes nothing.
        QVERIFY(p.run(QStringLiteral("ZenthraDevice.runCode(entry.__code.EditExec, {device = device, field = entry, newText = '[...]'})")));
        QCOMPARE(sent.size(), 1);
    }

    // Every item of every combo box of every profile is stored as an integer.
    void everyComboItemIsStoredAsAnInteger()
    {
        // Two steps: the script gathers each item of the displayed combo boxes in the global
        // edits, then the loop below applies them one at a time. sub(7) cuts off the six
        // characters of "combo:", and the pattern splits the rest at the commas.
        ProfileRig p;
        QVERIFY(p.run(QStringLiteral(R"(
            edits = {}
            for class, profile in pairs(DevProfiles.dmx_nodes) do
              if class ~= 'base_profiles' then
                for c, column in ipairs(profile.dynamic_fields) do
                  for r, entry in ipairs(column) do
                    local kind = entry.Type or ''
                    if entry.Display and kind:find('^combo:') then
                      for item in kind:sub(7):gmatch('[^,]+') do
                        edits[#edits + 1] = { class = class, entry = entry, item = item, where = class .. ' L' .. r .. 'C' .. c .. ' ' .. item }
                      end
                    end
                  end
                end
              end
            end
        )")));
        const int count = p.eval(QStringLiteral("#edits")).mid(4).toInt();
        // Guards against a walk that finds nothing, in which case the loop would not run and the
        // test would pass without checking an edit.
        QVERIFY(count > 0);
        for (int i = 1; i <= count; ++i) {
            // A new node for every item, so that an integer left by an earlier edit cannot stand
            // in for one that was not written.
            KeltoTest::FakeZenthraDevice* target = p.addNode();
            p.rig.setPointer("target", target);
            QVERIFY(p.run(QStringLiteral("e = edits[%1] makeNode(target, e.class) d = ZenthraDevice(target) "
                                         "ok, message = ZenthraDevice.runCode(e.entry.__code.EditExec, {device = d, field = e.entry, newText = e.item})")
                              .arg(i)));
            const QString where = p.eval(QStringLiteral("e.where"));
            // ok is false when the edit code raised an error; where names the class, cell and item
            // in the failure text.
            QVERIFY2(p.eval(QStringLiteral("ok")) == QLatin1String("true"), qPrintable(where + p.eval(QStringLiteral("message"))));
            const QString field = p.eval(QStringLiteral("e.entry.Field")).mid(4);
            QVERIFY2(int(target->config()->getField(field)->type) == int(KeltoManager::Config::Int), qPrintable(where));
        }
    }

    // Nodes of every class and state draw every picture and icon the profiles name; each is in
    // the resource tree.
    void everyNamedPictureExists()
    {
        ProfileRig p;
        QVERIFY(p.run(QStringLiteral("nodes = {}")));
        // The count has to match the 14 entries of variants below, which take their nodes by
        // index; a further variant without a node would get nil.
        for (int i = 1; i <= 14; ++i) {
            p.rig.setPointer("fresh", p.addNode());
            QVERIFY(p.run(QStringLiteral("nodes[#nodes + 1] = fresh")));
        }
        // The variants are picked so that together they reach each branch that names a picture or
        // icon. Every node is drawn and collected online, then its header again as offline, for
        // the icons of that state. Tables with the names as keys drop the duplicates.
        QVERIFY(p.run(QStringLiteral(R"(
            local variants = {
              { 'zenthraT4', { DMX_Source = 1, Port_Universe = {0, 0} } }, { 'zenthraT4', { NetworkInterfaceName = 'eth9' } },
              { 'zenthraD4', { DMX_Source = 2 } }, { 'zenthraD4', { DMX_Source = 9 } }, { 'zenthraLite' }, { 'zenthraT16' },
              { 'zenthraD6', { DEVICE_TYPE = '8u' } }, { 'zenthraD6' }, { 'KeltoSolo' },
              { 'KeltoSolo', { DEVICE_TYPE = '6u', Default_Name = 'Quadrin Node 1x6' } }, { 'zenthraNova', { DEVICE_TYPE = '4u' } },
              { 'zenthrahue6' }, { 'belcor' }, { 'zenthraD4', { NetworkInterfaceName = '[Virtual]' } },
            }
            icons, pictures = {}, {}
            local function collect()
              for _, row in ipairs(ui.rows) do
                for _, cell in pairs(row.cells) do
                  if cell.icon then icons[cell.icon] = true end
                  if cell.image then pictures[cell.image] = true end
                end
              end
            end
            for i, variant in ipairs(variants) do
              makeNode(nodes[i], variant[1], variant[2])
              local device = drawNode(nodes[i])
              collect()
              device.online = false
              device:drawAllFields('header')
              collect()
            end
        )")));
        const QString sortedKeys = QStringLiteral("(function(t) local k = {} for name in pairs(t) do k[#k + 1] = name end "
                                                  "table.sort(k) return table.concat(k, ',') end)(%1)");
        // mid(4) removes the "str:" before the list is split.
        const QStringList icons = p.eval(sortedKeys.arg(QStringLiteral("icons"))).mid(4).split(',');
        const QStringList pictures = p.eval(sortedKeys.arg(QStringLiteral("pictures"))).mid(4).split(',');
        // The exact list catches a variant that no longer reaches its icon, which the file check
        // alone would not notice.
        QCOMPARE(icons, (QStringList{ "IND_GOLD_RIGHT", "IND_GREEN_LEFT", "IND_GREEN_RIGHT", "IND_PURPLE_RIGHT", "IND_RED_LEFT",
                                      "ethIcon", "ethIcon_RED", "null", "warning_orange" }));
        QCOMPARE(pictures, (QStringList{ "16PORT", "4PORT", "4PORT_SCREEN", "4SPORT", "6PORT", "6PORT_LED", "8PORT", "BELCOR",
                                         "LAMPOFF", "LITE", "QUADRIN_1x6" }));
        for (const QString& icon : icons) {
            // "null" is the icon name of a warning cell without a warning and stands for no
            // picture, so no file is looked for.
            if (icon != QLatin1String("null"))
                QVERIFY2(QFile::exists(QStringLiteral(":/img/theme/%1.png").arg(icon)), qPrintable(icon));
        }
        // The identify blink shows the lit lamp too.
        for (const QString& picture : pictures + QStringList{ "LAMPON" }) {
            QImage image(QStringLiteral(":/img/%1.png").arg(picture));
            // A null image means the file is missing or cannot be read. The alpha channel is
            // required as well, so a picture saved without transparency fails here.
            QVERIFY2(!image.isNull() && image.hasAlphaChannel(), qPrintable(picture));
        }
    }

    // Shown once per node and entry, with the code; logged after that. The other cells are drawn.
    void failingDrawActionIsShownOnce()
    {
        ProfileRig p;
        KeltoTest::LogCapture log("LUAPRINT");
        // The address has 3 bytes where the header cell formats 6, so its code fails. The second
        // draw of the header repeats the failure and must not open another box.
        QVERIFY(p.run(QStringLiteral("makeNode(node, 'zenthraD4', { MACAddress = {1, 2, 3} }) device = drawNode(node) device:drawAllFields('header')")));
        QCOMPARE(p.boxes.size(), 1);
        // Argument 1 of format is the pattern and the three bytes are arguments 2 to 4, so the
        // first one missing is number 5.
        QVERIFY2(p.boxes.first().contains(QStringLiteral("bad argument #5 to 'format'")), qPrintable(p.boxes.first()));
        // A blank line separates the message from the code, and the code is the expanded one: the
        // raw: directive appears as the unpack call it was turned into.
        QVERIFY2(p.boxes.first().contains(QStringLiteral("\n\n")) && p.boxes.first().contains(QStringLiteral("__kelto_unpack(args.device.prop[\"MACAddress\"])")),
                 qPrintable(p.boxes.first()));
        QCOMPARE(log.messages(spdlog::level::critical).size(), 1);
        QVERIFY(log.messages(spdlog::level::critical).first().contains(QStringLiteral("DrawAction failed for Stage Left MACAddress")));
        // H5 comes after the failing H4 and is still drawn, so one bad cell does not end the
        // drawing of the row.
        QCOMPARE(p.eval(QStringLiteral("summary(device, 'H5')")), QStringLiteral("str:eth0 adapter|-|ethIcon|-"));
        // Another node fails on its own.
        KeltoTest::FakeZenthraDevice* other = p.addNode();
        p.rig.setPointer("other", other);
        // The same entry fails on a second node and gets its own box, which shows that the memory
        // of shown errors is kept for each node and not for the entry alone.
        QVERIFY(p.run(QStringLiteral("makeNode(other, 'zenthraD4', { MACAddress = {1} }) drawNode(other)")));
        QCOMPARE(p.boxes.size(), 2);
    }
};

QTEST_MAIN(TestDeviceProfiles)
#include "tst_DeviceProfiles.moc"
