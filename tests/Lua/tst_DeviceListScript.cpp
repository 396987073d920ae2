/*
 * Runs the device list's Lua script against a fake controller and a recorder of its drawing calls,
 * then compares as text what the script drew, wrote and sent. DeviceListRig starts the script in
 * the order it needs, and the Lua helpers turn node, port and row numbers into the EventHandler
 * calls that a mouse or a cell editor would cause. An edit goes through the script into the node's
 * configuration, returns as deviceConfigChanged, is counted in `sent` and, unless `forwarding` is
 * off, enters the script again as an event. A node has to be announced before the helpers can find
 * it in ztDevices.
 */
#include "Logging/Logging.h"
#include "common/LogCapture.h"
#include "common/ProfileRig.h"

#include <QSignalSpy>
#include <QtTest>

using KeltoManager::Zenthra::I_Zenthra;
using KeltoManager::Zenthra::I_ZenthraDevice;
using KeltoTest::FakeZenthraDevice;

// Has to stand at global scope, before qRegisterMetaType names the type in initTestCase; QVariant
// can then hold the interface pointer.
Q_DECLARE_METATYPE(KeltoManager::Zenthra::I_ZenthraDevice*)

namespace {

// Test helpers inside the script's state:
//   dev (node): the node's ZenthraDevice; row (node, line): a configuration row;
//   panelRow (label), panelText (label): a side-panel row and its value text;
//   edit (row, column, text, committed): a click on the cell and its editor closing;
//   press (node, port [, to]): a press on the port's box, moving on to port `to`, and release;
//   field (node, name): a node's field as it is now.
const char* const kDeviceListHelpers = R"LUA(
function dev(node) return ztDevices[node] end
function row(node, line) return ztDevices[node].items[line].ptr end
function panelRow(label)
  for _, r in ipairs(ui.rows) do
    if r.list == 'zenthraModularListSidePanel' and ui.cell(r, 0).text == label then return r end
  end
end
function panelText(label) return ui.cell(panelRow(label), 1).text end
function edit(r, column, text, committed)
  EventHandler('StartEdit', r, column)
  EventHandler('EndEdit', text, r, column, committed ~= false)
end
local function portCentre(device, port)
  local perRow = device.gl_sizeY > 80 and device.ports // 2 or device.ports
  local column, line = (port - 1) % perRow, (port - 1) // perRow
  return column * 80 + 40, line * 80 + 40
end
function press(node, ports)
  local device = ztDevices[node]
  local x, y = portCentre(device, ports[1])
  EventHandler('GLMousePress', device.PortViewContext, x, y, 1)
  for i = 2, #ports do
    x, y = portCentre(device, ports[i])
    EventHandler('GLMouseMove', device.PortViewContext, x, y, 0)
  end
  EventHandler('GLMouseRelease', device.PortViewContext, x, y, 1)
end
function field(node, name) return Zenthra.getProperty(node, name) end
)LUA";

// "main_deviceList" as the Manager starts it and the main window initialises it, drawing into
// the list recorder; the fake controller's configuration changes come back as events, as the
// Manager forwards them.
struct DeviceListRig {
    // Declared first because `rig` below refers into it and members are initialised in declaration
    // order.
    KeltoTest::ProfileRig profiles;
    // A reference into this object's own `profiles`; a copied DeviceListRig would still refer to
    // the source's rig.
    KeltoTest::LuaHostRig& rig = profiles.rig;
    KeltoManager::Lua::I_LuaScript* script = nullptr;
    // While false, configuration changes are still counted in `sent` but the script does not hear
    // of them.
    bool forwarding = true;
    // Counts deviceConfigChanged signals, forwarded or not. addNode sets it back to 0, so a test
    // sees just the sends that its own steps cause.
    int sent = 0;

    // `beforeInit` runs once the profiles are loaded, before the window initialises the list.
    explicit DeviceListRig(const QString& beforeInit = QString())
    {
        script = rig.script(QStringLiteral("main_deviceList"));
        // A fresh state: the profile rig's own loading is replaced by the script's.
        script->loadString(QStringLiteral("DevProfiles.__loaded = {} DevProfiles.dmx_nodes = { base_profiles = {} }"));
        // Comes after the profile tables are emptied, and before `main` and `init` are called by
        // name.
        script->loadFile(QStringLiteral(":/scripts/main_deviceList.lua"));
        // The argument names the profile groups for the script to load. This has to precede
        // `beforeInit`, which may remove a profile again.
        call("main", QStringLiteral("load_profiles:dmx_nodes|!led_nodes|!eth_switches"));
        // An empty chunk means no change. The helpers are not loaded yet at this point, so the
        // chunk can use just what the script itself has set up.
        if (!beforeInit.isEmpty())
            script->loadString(beforeInit);
        call("init");
        // Loaded last, as the helpers read ztDevices and the side panel rows when they are called,
        // not when they are defined.
        script->loadString(QString::fromLatin1(kDeviceListHelpers));
        // Connected after `init`, so nothing sent during start-up is counted. The functor runs
        // directly inside the signal, which means the event reaches the script while the edit that
        // caused it is still running, and `sent` is final once run() returns. It captures `this`,
        // so the rig must stay where it was constructed.
        QObject::connect(&rig.zenthra, &I_Zenthra::deviceConfigChanged, [this](I_ZenthraDevice* node) {
            ++sent;
            if (forwarding)
                event("_zt_deviceConfigChanged", node);
        });
    }

    // A null `argument` pushes nothing, so `init` is called without arguments; an empty but
    // non-null string would be pushed.
    void call(const char* function, const QString& argument = QString())
    {
        script->executeFunction(QString::fromLatin1(function), [&] {
            if (!argument.isNull())
                script->pushString(argument);
        }, 0);
    }

    // The push order is the Lua parameter order: event name first, then the node that the script
    // uses as its key.
    void event(const char* name, I_ZenthraDevice* node)
    {
        script->executeFunction(QStringLiteral("EventHandler"), [&] {
            script->pushString(name);
            script->pushPointer(node);
        }, 0);
    }

    // A node of the class, its fields made quietly, then announced; its pointer in `global`.
    FakeZenthraDevice* addNode(const char* global, const QString& nodeClass, const QString& fields = QStringLiteral("{}"))
    {
        // The pointer returned to the test is the same node that the Lua chunks reach through the
        // global.
        FakeZenthraDevice* node = profiles.addNode();
        rig.setPointer(global, node);
        // Without this, the field writes of makeNode would reach the script as change events, and
        // an event of an unlisted node adds it, so the node would be listed with half its fields.
        forwarding = false;
        // Runs after setPointer because the chunk names the node by its global, as in
        // makeNode(node, 'zenthraD4', {}).
        run(QStringLiteral("makeNode(%1, '%2', %3)").arg(QString::fromLatin1(global), nodeClass, fields));
        forwarding = true;
        // The script first hears of the node here, when its class and fields are complete.
        event("_zt_deviceAdded", node);
        // The quiet writes above were counted even though they were not forwarded.
        sent = 0;
        return node;
    }

    bool run(const QString& chunk) { return script->loadString(chunk); }
    // The result is tagged text: 3 gives "int:3" and a string gives "str:...", while booleans and
    // nil stand bare. Table keys are sorted as text, so in a twelve-byte field keys 10, 11 and 12
    // come before 2.
    QString eval(const QString& expression) { return rig.eval(expression); }
};

} // namespace

// QtTest runs a slot once for each row of the slot with the same name and the suffix _data. Test
// bodies build their own DeviceListRig, so no selection, open edit or node passes from one row to
// the next.
class TestDeviceListScript : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Registers the compiled-in resources by hand, which is needed when they come from a
        // static library; the rig loads the script from a ":/scripts" path.
        Q_INIT_RESOURCE(keltoresources);
        KeltoManager::Logging::initLogging(false);
        // The same logger name is captured in unsupportedNodes.
        KeltoManager::Logging::getLuaPrintLogger("LUAPRINT");
        // Makes the pointer type known by name at run time as well, as QVariant and recorded
        // signal arguments need.
        qRegisterMetaType<I_ZenthraDevice*>();
    }

    void initialisedPanel_data()
    {
        // `beforeInit` is the Lua chunk given to the rig; the other two columns are the expected
        // combo lists, joined with commas.
        QTest::addColumn<QString>("beforeInit");
        QTest::addColumn<QString>("modeItems");
        QTest::addColumn<QString>("testModeItems");
        // The position in the list is the value written to the node, so the order matters as much
        // as the names. Counting from 0, "RGBW 4pix" is 4 and "Show ID" is 16, the numbers that
        // the mode rows of numbering_data expect.
        QTest::newRow("with the mode driver's profile")
            << QString() << "RGB 1pix,RGB 4pix,RGB 16pix,RGBW 1pix,RGBW 4pix,RGBW 16pix,White 1pix,White 4pix,White 16pix,"
                            "RGB HiPow 1pix,RGBW HiPow 1pix,White HiPow 1pix"
            << "Off,Blue,Green,Cyan,Red,Magenta,Yellow,White,Rainbow Strip,Parallel Rainbow,RGB Chaser,RGB Random Fade,B&W Chaser,"
               "White Wave,B&W Random Fade,Black,Show ID";
        // With the profile gone both combo lists are empty, yet the panel must still build its six
        // rows with the same texts.
        QTest::newRow("without the mode driver's profile") << "DevProfiles.dmx_nodes.belcor = nil" << "" << "";
    }

    void initialisedPanel()
    {
        QFETCH(QString, beforeInit);
        QFETCH(QString, modeItems);
        QFETCH(QString, testModeItems);
        DeviceListRig d(beforeInit);
        QCOMPARE(d.eval(QStringLiteral("{ui.columns.zenthraModularList, ui.columns.zenthraModularListSidePanel, ui.columns.zenthraErrorPanel}")),
                 QStringLiteral("{1=int:8,2=int:2,3=int:1}"));
        // The walk adds "!" to a row that is not hidden. No "!" in the expected text therefore
        // means that the six rows exist but are hidden until ports are selected.
        QCOMPARE(d.eval(QStringLiteral("(function() local t = {} for _, r in ipairs(ui.rows[1].children) do "
                                       "t[#t + 1] = ui.cell(r, 0).text .. '=' .. ui.cell(r, 1).text .. (r.hidden and '' or '!') end return t end)()")),
                 QStringLiteral("{1=str:Direction=,2=str:Universe=,3=str:RDM=,4=str:Priority=,5=str:Mode=RGB 1pix,6=str:Test Mode=Off}"));
        QCOMPARE(d.eval(QStringLiteral("{ui.cell(ui.rows[1], 0).text, ui.cell(ui.rows[1], 1).text, ui.rows[1].expanded}")),
                 QStringLiteral("{1=str:No Selection,2=str:,3=true}"));
        QCOMPARE(d.eval(QStringLiteral("ui.cell(panelRow('Mode'), 1).data")),
                 QStringLiteral("{combo_index=int:0,combo_items=str:%1,edit_field=str:combobox,raw_input=str:yes}").arg(modeItems));
        QCOMPARE(d.eval(QStringLiteral("ui.cell(panelRow('Test Mode'), 1).data.combo_items")), QStringLiteral("str:%1").arg(testModeItems));
        // The value cell starts disabled, so a click cannot open an editor before there is a
        // selection to write to.
        QCOMPARE(d.eval(QStringLiteral("ui.cell(panelRow('Universe'), 1).data")),
                 QStringLiteral("{btn_state=str:disabled,edit_field=str:string,raw_input=str:yes}"));
        // Selecting ports and clearing the selection hide the mode rows again.
        d.addNode("node", QStringLiteral("zenthraD4"));
        QVERIFY(d.run(QStringLiteral("press(node, {1}) EventHandler('ClearPortSelection')")));
        QCOMPARE(d.eval(QStringLiteral("{panelRow('Mode').hidden, panelRow('Test Mode').hidden}")), QStringLiteral("{1=true,2=true}"));
        // The joined texts become the failure message, so a failing run shows what was reported
        // and not just that something was.
        QVERIFY2(d.rig.reporter.reports.isEmpty(), qPrintable(d.rig.reporter.texts().join('\n')));
    }

    void numbering_data()
    {
        // `fields` is set before the node is announced, `ports` is the drag order, and `written`
        // is the whole field afterwards, so ports that must keep their value are compared too.
        QTest::addColumn<QString>("nodeClass");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("ports");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("written");
        // The text is a start, a sign and a step: 1, 2, 3, 4 for the four ports. This class stores
        // a universe in two bytes, low byte first, hence the zeros in between.
        QTest::newRow("counting up") << "zenthraD4" << "{}" << "{1, 2, 3, 4}" << "Universe" << "1+1"
                                     << "Port_Universe" << "{1=int:1,2=int:0,3=int:2,4=int:0,5=int:3,6=int:0,7=int:4,8=int:0}";
        // Without a sign there is no step, so 10 goes to all four selected ports.
        QTest::newRow("one number for all") << "zenthraD4" << "{}" << "{1, 2, 3, 4}" << "Universe" << "10"
                                            << "Port_Universe" << "{1=int:10,2=int:0,3=int:10,4=int:0,5=int:10,6=int:0,7=int:10,8=int:0}";
        // "g2" takes the step after every two ports, which gives 1, 1, 2, 2.
        QTest::newRow("groups of two") << "zenthraD4" << "{}" << "{1, 2, 3, 4}" << "Universe" << "1+1g2"
                                       << "Port_Universe" << "{1=int:1,2=int:0,3=int:1,4=int:0,5=int:2,6=int:0,7=int:2,8=int:0}";
        // A minus sign steps downwards: 100, 98, 96, 94.
        QTest::newRow("counting down") << "zenthraD4" << "{}" << "{1, 2, 3, 4}" << "Universe" << "100-2"
                                       << "Port_Universe" << "{1=int:100,2=int:0,3=int:98,4=int:0,5=int:96,6=int:0,7=int:94,8=int:0}";
        // Numbers follow the order of selection, not the port number. Port 3 was pressed first and
        // gets 5, port 1 gets 6, and ports 2 and 4 keep their 2 and 4.
        QTest::newRow("selection order") << "zenthraD4" << "{}" << "{3, 1}" << "Universe" << "5+1"
                                         << "Port_Universe" << "{1=int:6,2=int:0,3=int:2,4=int:0,5=int:5,6=int:0,7=int:4,8=int:0}";
        // 40000 is cut to 32767, which is 127 * 256 + 255 and so is stored as 255, 127 in the
        // third and fourth byte, those of port 2.
        QTest::newRow("two bytes at most 32767") << "zenthraD4" << "{}" << "{2}" << "Universe" << "40000"
                                                 << "Port_Universe" << "{1=int:1,2=int:0,3=int:255,4=int:127,5=int:3,6=int:0,7=int:4,8=int:0}";
        // 300 is 1 * 256 + 44, stored as 44, 1.
        QTest::newRow("a universe above 255 in two bytes") << "zenthraD4" << "{}" << "{1}" << "Universe" << "300"
                                                           << "Port_Universe" << "{1=int:44,2=int:1,3=int:2,4=int:0,5=int:3,6=int:0,7=int:4,8=int:0}";
        // This class has one byte for each port, so the same 40000 is cut to 255 and the
        // neighbouring bytes stay untouched.
        QTest::newRow("one byte at most 255") << "zenthraNova" << "{}" << "{1, 2}" << "Universe" << "40000"
                                              << "Port_Universe" << "{1=int:255,2=int:255,3=int:3,4=int:4,5=int:5,6=int:6,7=int:7,8=int:8}";
        // A group size of 0 could not be divided by; it counts as 1 and gives the same result as
        // "1+1".
        QTest::newRow("a group below 1 counts as 1") << "zenthraD4" << "{}" << "{1, 2, 3, 4}" << "Universe" << "1+1g0"
                                                     << "Port_Universe" << "{1=int:1,2=int:0,3=int:2,4=int:0,5=int:3,6=int:0,7=int:4,8=int:0}";
        // The third value would be 3 - 2 * 2 = -1 and is held at 0 instead of wrapping to a high
        // universe.
        QTest::newRow("never below 0") << "zenthraD4" << "{}" << "{1, 2, 3}" << "Universe" << "3-2"
                                       << "Port_Universe" << "{1=int:3,2=int:0,3=int:1,4=int:0,5=int:0,6=int:0,7=int:4,8=int:0}";
        // A missing start counts as 0 and a missing step as 1, so the ports get 0, 1, 2.
        QTest::newRow("a sign without start or step") << "zenthraD4" << "{}" << "{1, 2, 3}" << "Universe" << "+"
                                                      << "Port_Universe" << "{1=int:0,2=int:0,3=int:1,4=int:0,5=int:2,6=int:0,7=int:4,8=int:0}";
        // A group size has no effect without a step: both ports get 7.
        QTest::newRow("a group without a sign") << "zenthraD4" << "{}" << "{1, 2}" << "Universe" << "7g2"
                                                << "Port_Universe" << "{1=int:7,2=int:0,3=int:7,4=int:0,5=int:3,6=int:0,7=int:4,8=int:0}";
        // Twenty digits do not fit a 64-bit integer; the value must still end at the upper limit,
        // 32767, and neither wrap nor raise an error.
        QTest::newRow("a number beyond integers") << "zenthraD4" << "{}" << "{1}" << "Universe" << "99999999999999999999"
                                                  << "Port_Universe" << "{1=int:255,2=int:127,3=int:2,4=int:0,5=int:3,6=int:0,7=int:4,8=int:0}";
        // Priority has its own limit of 200 and takes one byte for each port; ports 3 and 4 keep
        // 100.
        QTest::newRow("priority at most 200") << "zenthraD4" << "{}" << "{1, 2}" << "Priority" << "250"
                                              << "sACN_Priority" << "{1=int:200,2=int:200,3=int:100,4=int:100}";
        // Port 4 was selected first and gets 10, then port 3 gets 15.
        QTest::newRow("priority counting") << "zenthraD4" << "{}" << "{4, 3}" << "Priority" << "10+5"
                                           << "sACN_Priority" << "{1=int:100,2=int:100,3=int:15,4=int:10}";
        // An address starts at 1, so 0 is raised to 1 for ports 1 and 2. Six ports of two bytes
        // make twelve keys, listed in text order: 1, 10, 11, 12, 2 and so on.
        QTest::newRow("LED address at least 1") << "zenthrahue6" << "{}" << "{1, 2}" << "DMX Address" << "0"
                                                << "Port_Address" << "{1=int:1,10=int:0,11=int:1,12=int:0,2=int:0,3=int:1,4=int:0,5=int:201,6=int:0,7=int:45,8=int:1,9=int:1}";
        // 512 is 2 * 256 + 0, so port 1 becomes 0, 2, while port 2 keeps its address 101.
        QTest::newRow("LED address at most 512") << "zenthrahue6" << "{}" << "{1}" << "DMX Address" << "600"
                                                 << "Port_Address" << "{1=int:0,10=int:0,11=int:1,12=int:0,2=int:2,3=int:101,4=int:0,5=int:201,6=int:0,7=int:45,8=int:1,9=int:1}";
        // The addresses are 1, 171 and 341, and 341 is 1 * 256 + 85, so port 3 is stored as 85, 1.
        QTest::newRow("LED addresses counting") << "zenthrahue6" << "{}" << "{1, 2, 3}" << "DMX Address" << "1+170"
                                                << "Port_Address" << "{1=int:1,10=int:0,11=int:1,12=int:0,2=int:0,3=int:171,4=int:0,5=int:85,6=int:1,7=int:45,8=int:1,9=int:1}";
        // In this class's state byte 1 is direction out and 2 is RDM. Ports 2 and 4 start at 2 and
        // must become 3; plainly writing 1 would switch RDM off.
        QTest::newRow("direction out keeps the RDM bit") << "zenthraNova" << "{ Port_State = {1, 2, 3, 2, 0, 0, 0, 0} }" << "{2, 4}" << "Direction" << "Out"
                                                         << "Port_State" << "{1=int:1,2=int:3,3=int:3,4=int:3,5=int:0,6=int:0,7=int:0,8=int:0}";
        // This class uses other bits, 2 for out and 4 for RDM. Port 1 goes from 2 to 0 and port 3
        // from 6 to 4, so its RDM bit survives.
        QTest::newRow("direction in") << "zenthraD4" << "{}" << "{1, 3}" << "Direction" << "In"
                                      << "Port_State" << "{1=int:0,2=int:2,3=int:4,4=int:0}";
        // Adds 4 and leaves the direction alone: port 1 goes from 2 to 6, port 4 from 0 to 4.
        QTest::newRow("RDM on") << "zenthraD4" << "{}" << "{1, 4}" << "RDM" << "On"
                                << "Port_State" << "{1=int:6,2=int:2,3=int:6,4=int:4}";
        // Port 3 ends at 1, still an output; with this class's bits, clearing 4 as for zenthraD4
        // would leave RDM as it was.
        QTest::newRow("RDM off on the new generation") << "zenthraNova" << "{}" << "{3}" << "RDM" << "Off"
                                                       << "Port_State" << "{1=int:1,2=int:1,3=int:1,4=int:0,5=int:0,6=int:0,7=int:0,8=int:0}";
        // Writes the item's position in the combo list, 4, to ports 2 and 4; ports 1 and 3 keep 0
        // and 11.
        QTest::newRow("mode") << "belcor" << "{}" << "{2, 4}" << "Mode" << "RGBW 4pix"
                              << "Control_Mode" << "{1=int:0,2=int:4,3=int:11,4=int:4}";
        // "Show ID" is item 16. Port 3 holds 16 from the start, so the change to look for is in
        // port 1.
        QTest::newRow("test mode") << "belcor" << "{}" << "{1}" << "Test Mode" << "Show ID"
                                   << "Test_Mode" << "{1=int:16,2=int:0,3=int:16,4=int:0}";
    }

    // Ports selected with the mouse, a text typed into the side panel's value cell.
    void numbering()
    {
        QFETCH(QString, nodeClass);
        QFETCH(QString, fields);
        QFETCH(QString, ports);
        QFETCH(QString, panel);
        QFETCH(QString, text);
        QFETCH(QString, field);
        QFETCH(QString, written);
        DeviceListRig d;
        FakeZenthraDevice* node = d.addNode("node", nodeClass, fields);
        // The drag leaves the ports selected in the order given, and the edit on the panel row
        // then applies to that selection.
        QVERIFY(d.run(QStringLiteral("press(node, %1) edit(panelRow('%2'), 1, '%3')").arg(ports, panel, text)));
        // Read back from the node's configuration, not from what the script has drawn.
        QCOMPARE(d.eval(QStringLiteral("field(node, '%1')").arg(field)), written);
        // The script builds the value in Lua, where it could as well end up as text or a number;
        // the field has to stay a byte array.
        QCOMPARE(int(node->config()->getField(field)->type), int(KeltoManager::Config::ByteArray));
        // One edit sends the configuration once however many ports it changes, not once for each
        // port.
        QCOMPARE(d.sent, 1);
        QVERIFY2(d.rig.reporter.reports.isEmpty(), qPrintable(d.rig.reporter.texts().join('\n')));
    }

    void sidePanelShowsTheSelection_data()
    {
        QTest::addColumn<QString>("nodeClass");
        QTest::addColumn<QString>("ports");
        QTest::addColumn<QString>("shown");
        // Port 3 has state 6, so it shows as out with RDM on. The two mode rows have no "!": they
        // are hidden and keep their initial texts.
        QTest::newRow("one port") << "zenthraD4" << "{3}"
                                  << "{1=str:Stage Left,2=str:Sel: 1 Port,3=str:Direction=Out!,4=str:Universe=3!,5=str:RDM=On!,"
                                     "6=str:Priority=100!,7=str:Mode=RGB 1pix,8=str:Test Mode=Off}";
        // The states of ports 2, 3 and 4 are 2, 6 and 0, so direction and RDM differ and show
        // "[...]"; the priority is 100 on the three of them and shows as a number.
        QTest::newRow("values that differ") << "zenthraD4" << "{2, 3, 4}"
                                            << "{1=str:Stage Left,2=str:Sel: 3 Ports,3=str:Direction=[...]!,4=str:Universe=[...]!,"
                                               "5=str:RDM=[...]!,6=str:Priority=100!,7=str:Mode=RGB 1pix,8=str:Test Mode=Off}";
        // The priority row stays visible but empty; enabledValueCells covers that it cannot be
        // edited.
        QTest::newRow("T4: no priority") << "zenthraT4" << "{1, 2}"
                                         << "{1=str:Stage Left,2=str:Sel: 2 Ports,3=str:Direction=Out!,4=str:Universe=[...]!,5=str:RDM=Off!,"
                                            "6=str:Priority=!,7=str:Mode=RGB 1pix,8=str:Test Mode=Off}";
        // The fourth row changes its label from Priority to DMX Address, and Direction and RDM are
        // hidden although their texts are still filled in.
        QTest::newRow("LED node: addresses") << "zenthrahue6" << "{2}"
                                             << "{1=str:Stage Left,2=str:Sel: 1 Port,3=str:Direction=Out,4=str:Universe=1!,5=str:RDM=Off,"
                                                "6=str:DMX Address=101!,7=str:Mode=RGB 1pix,8=str:Test Mode=Off}";
        // Ports 2 and 4 share mode 3, "RGBW 1pix", so the text is shown instead of "[...]". The
        // hidden Direction row may still hold "[...]".
        QTest::newRow("modes") << "belcor" << "{2, 4}"
                               << "{1=str:Stage Left,2=str:Sel: 2 Ports,3=str:Direction=[...],4=str:Universe=[...]!,5=str:RDM=Off,"
                                  "6=str:DMX Address=[...]!,7=str:Mode=RGBW 1pix!,8=str:Test Mode=Off!}";
        // Port 3 has mode 11 and test mode 16, unlike port 2, so both mode rows show "[...]".
        QTest::newRow("modes that differ") << "belcor" << "{2, 3}"
                                           << "{1=str:Stage Left,2=str:Sel: 2 Ports,3=str:Direction=Out,4=str:Universe=[...]!,5=str:RDM=[...],"
                                              "6=str:DMX Address=[...]!,7=str:Mode=[...]!,8=str:Test Mode=[...]!}";
    }

    // "!" marks a shown row.
    void sidePanelShowsTheSelection()
    {
        QFETCH(QString, nodeClass);
        QFETCH(QString, ports);
        QFETCH(QString, shown);
        DeviceListRig d;
        d.addNode("node", nodeClass);
        QVERIFY(d.run(QStringLiteral("press(node, %1)").arg(ports)));
        // The header's two cells come first, the node's name and the count of selected ports, then
        // the six rows as label=value.
        QCOMPARE(d.eval(QStringLiteral("(function() local t = {ui.cell(ui.rows[1], 0).text, ui.cell(ui.rows[1], 1).text} "
                                       "for _, r in ipairs(ui.rows[1].children) do t[#t + 1] = ui.cell(r, 0).text .. '=' .. "
                                       "ui.cell(r, 1).text .. (r.hidden and '' or '!') end return t end)()")),
                 shown);
    }

    void enabledValueCells_data()
    {
        // `states` follows the row order of the panel: direction, universe, RDM, priority or
        // address, mode, test mode.
        QTest::addColumn<QString>("nodeClass");
        QTest::addColumn<QString>("states");
        QTest::newRow("a node") << "zenthraD4" << "{1=str:enabled,2=str:enabled,3=str:enabled,4=str:enabled,5=str:disabled,6=str:disabled}";
        // Direction and priority are shown for this class but cannot be changed.
        QTest::newRow("T4") << "zenthraT4" << "{1=str:disabled,2=str:enabled,3=str:enabled,4=str:disabled,5=str:disabled,6=str:disabled}";
        // Direction and RDM are enabled here even though their rows are hidden for this class, so
        // the button state says nothing about visibility.
        QTest::newRow("mode driver") << "belcor" << "{1=str:enabled,2=str:enabled,3=str:enabled,4=str:enabled,5=str:enabled,6=str:enabled}";
    }

    void enabledValueCells()
    {
        QFETCH(QString, nodeClass);
        QFETCH(QString, states);
        DeviceListRig d;
        d.addNode("node", nodeClass);
        QVERIFY(d.run(QStringLiteral("press(node, {1})")));
        QCOMPARE(d.eval(QStringLiteral("(function() local t = {} for _, r in ipairs(ui.rows[1].children) do "
                                       "t[#t + 1] = ui.cell(r, 1).data.btn_state end return t end)()")),
                 states);
    }

    void clearingTheSelection()
    {
        DeviceListRig d;
        d.addNode("node", QStringLiteral("belcor"));
        QVERIFY(d.run(QStringLiteral("press(node, {1, 2}) EventHandler('ClearPortSelection')")));
        // Each row reads as text:hidden:button state. The first four texts are emptied, while the
        // mode rows keep what the selection left: "[...]" because the modes of ports 1 and 2
        // differ, and "Off".
        QCOMPARE(d.eval(QStringLiteral("(function() local t = {ui.cell(ui.rows[1], 0).text, ui.cell(ui.rows[1], 1).text} "
                                       "for _, r in ipairs(ui.rows[1].children) do t[#t + 1] = ui.cell(r, 1).text .. ':' .. "
                                       "tostring(r.hidden) .. ':' .. ui.cell(r, 1).data.btn_state end return t end)()")),
                 QStringLiteral("{1=str:No Selection,2=str:,3=str::true:disabled,4=str::true:disabled,5=str::true:disabled,"
                                "6=str::true:disabled,7=str:[...]:true:disabled,8=str:Off:true:disabled}"));
        // 200,200,200 is the box colour of an unselected port; mouseSelection shows 255,0,255 for
        // a selected one.
        QCOMPARE(d.eval(QStringLiteral("{#dev(node).portSelection, ui.views[1].ports[1].box, ui.views[1].ports[2].box}")),
                 QStringLiteral("{1=int:0,2=str:200,200,200,3=str:200,200,200}"));
        // With no selection the value cells open no edit.
        QVERIFY(d.run(QStringLiteral("edit(panelRow('Universe'), 1, '7')")));
        QCOMPARE(d.sent, 0);
    }

    // A press starts a new selection; a drag adds the ports it passes; the boxes show it.
    void mouseSelection()
    {
        DeviceListRig d;
        d.addNode("node", QStringLiteral("zenthraT16"));
        // press aims at box centres on a grid of 80: with eight boxes in a line, port 11 is column
        // 2 of the second line, at 200, 120. The second press replaces the first selection.
        QVERIFY(d.run(QStringLiteral("press(node, {2, 3, 11}) press(node, {10, 12, 4})")));
        // The order of the drag is kept, not sorted, since the numbering depends on it. Port 11
        // lies between 10 and 12 but no move event hit it, so it is not added.
        QCOMPARE(d.eval(QStringLiteral("dev(node).portSelection")), QStringLiteral("{1=int:10,2=int:12,3=int:4}"));
        // Port 2 belonged to the first selection and must be back in the unselected colour.
        QCOMPARE(d.eval(QStringLiteral("{ui.views[1].ports[10].box, ui.views[1].ports[4].box, ui.views[1].ports[2].box}")),
                 QStringLiteral("{1=str:255,0,255,2=str:255,0,255,3=str:200,200,200}"));
        // Outside the view, or on its edge, nothing is selected.
        QVERIFY(d.run(QStringLiteral("local v = dev(node).PortViewContext EventHandler('GLMousePress', v, 0, 40, 1) "
                                     "EventHandler('GLMouseMove', v, 700, 40, 0) EventHandler('GLMouseMove', v, 40, 160, 0) "
                                     "EventHandler('GLMouseRelease', v, 0, 0, 1)")));
        // x = 0 and y = 160 lie exactly on an edge and x = 700 lies outside; none of them counts
        // as a port, and the press has still cleared the old selection.
        QCOMPARE(d.eval(QStringLiteral("{#dev(node).portSelection, ui.cell(ui.rows[1], 1).text}")), QStringLiteral("{1=int:0,2=str:}"));
        // A press on a view that belongs to no node ends in no selection.
        QVERIFY(d.run(QStringLiteral("EventHandler('GLMousePress', {}, 40, 40, 1) EventHandler('GLMouseMove', dev(node).PortViewContext, 40, 40, 0)")));
        // The move over the real view must not add port 1, because the press before it belonged to
        // an unknown view.
        QCOMPARE(d.eval(QStringLiteral("#dev(node).portSelection")), QStringLiteral("int:0"));
    }

    // Only the node whose selection changed has its boxes redrawn while dragging.
    void dragTouchesOnlyTheDraggedNode()
    {
        DeviceListRig d;
        d.addNode("first", QStringLiteral("zenthraD4"));
        d.addNode("second", QStringLiteral("zenthraD4"));
        // `setters` adds up the counts of recorded calls whose names start with "_" before a move
        // and subtracts them after it, so 0 means that the move made no such call. That move goes
        // from x = 40 to 45, still inside port 1; the last one reaches port 2 at x = 120.
        QVERIFY(d.run(QStringLiteral("local v = dev(first).PortViewContext EventHandler('GLMousePress', v, 40, 40, 1) "
                                     "before = ui.calls._dlgl_setPortBoxColor setters = 0 "
                                     "for k, n in pairs(ui.calls) do if k:find('^_') then setters = setters + n end end "
                                     "EventHandler('GLMouseMove', v, 45, 40, 0) "
                                     "for k, n in pairs(ui.calls) do if k:find('^_') then setters = setters - n end end "
                                     "EventHandler('GLMouseMove', v, 120, 40, 0)")));
        // Entering port 2 recolours one box. A redraw of the whole node, or of both nodes, would
        // give a higher count.
        QCOMPARE(d.eval(QStringLiteral("{setters, ui.calls._dlgl_setPortBoxColor - before}")), QStringLiteral("{1=int:0,2=int:1}"));
        QCOMPARE(d.eval(QStringLiteral("{ui.views[1].ports[2].box, ui.views[2].ports[1].box}")),
                 QStringLiteral("{1=str:255,0,255,2=str:200,200,200}"));
    }

    void cellEdits_data()
    {
        // `steps` is Lua run after the node is listed, `field` and `value` are what the node must
        // hold afterwards, and `sends` is the number of configurations sent.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("sends");
        QTest::newRow("a name") << "edit(row(node, 1), 2, 'Truss 2')"
                                << "Node_Name"
                                << "str:Truss 2" << 1;
        // C++ and Lua each remove one level of escapes: Lua sees 'it\'s 100% \\', and the name
        // ends in a single backslash. Quote, percent sign and backslash must arrive unchanged.
        QTest::newRow("a name exactly as typed") << "edit(row(node, 1), 2, 'it\\'s 100% \\\\')"
                                                 << "Node_Name"
                                                 << "str:it's 100% \\" << 1;
        // An empty name is refused, so nothing is written or sent.
        QTest::newRow("an empty name") << "edit(row(node, 1), 2, '')"
                                       << "Node_Name"
                                       << "str:Stage Left" << 0;
        QTest::newRow("Escape") << "edit(row(node, 1), 2, 'Truss 2', false)"
                                << "Node_Name"
                                << "str:Stage Left" << 0;
        // Closing the editor with the text it opened with is no change and must not cause a send.
        QTest::newRow("the text it showed") << "edit(row(node, 1), 2, 'Stage Left')"
                                            << "Node_Name"
                                            << "str:Stage Left" << 0;
        QTest::newRow("an editor without text") << "edit(row(node, 1), 2, nil)"
                                                << "Node_Name"
                                                << "str:Stage Left" << 0;
        // "[...]" is what a cell shows for differing values; closing an editor on it must not
        // store it as a name.
        QTest::newRow("several values") << "edit(row(node, 1), 2, '[...]')"
                                        << "Node_Name"
                                        << "str:Stage Left" << 0;
        // Column 1 is a label and opens no edit, so the EndEdit that follows has nothing to
        // finish, even with `committed` true.
        QTest::newRow("a label, then another cell's editor")
            << "EventHandler('StartEdit', row(node, 1), 1) EventHandler('EndEdit', 'Truss 2', row(node, 2), 2, true)"
            << "Node_Name"
            << "str:Stage Left" << 0;
        // The click on the label must not block the next edit, which is written as usual.
        QTest::newRow("a label, then an edit") << "EventHandler('StartEdit', row(node, 1), 1) edit(row(node, 2), 2, '10.0.0.99')"
                                               << "IPAddress"
                                               << "{1=int:10,2=int:0,3=int:0,4=int:99}" << 1;
        // The first EndEdit names row 2 while row 1 is being edited, so it is ignored and the edit
        // stays open. The second one writes the name, hence one send with the address unchanged.
        QTest::newRow("another cell's editor closing is not this edit")
            << "EventHandler('StartEdit', row(node, 1), 2) EventHandler('EndEdit', '10.9.9.9', row(node, 2), 2, true) "
               "EventHandler('EndEdit', 'Truss 2', row(node, 1), 2, true)"
            << "IPAddress"
            << "{1=int:10,2=int:0,3=int:0,4=int:20}" << 1;
        QTest::newRow("a cell of no edit") << "edit(row(node, 3), 2, 'x')"
                                           << "Node_Name"
                                           << "str:Stage Left" << 0;
        // Column 5 of this row holds the drop time and is disabled at first; the "a drop time" row
        // below shows how it becomes editable.
        QTest::newRow("a disabled cell") << "edit(row(node, 4), 5, '9')"
                                         << "Source_Loss_Drop_Time"
                                         << "int:7" << 0;
        // A row that belongs to no listed node must be ignored, not looked up blindly.
        QTest::newRow("a row of another list") << "edit({}, 2, 'x')"
                                               << "Node_Name"
                                               << "str:Stage Left" << 0;
        QTest::newRow("an address") << "edit(row(node, 2), 2, '192.168.1.20')"
                                    << "IPAddress"
                                    << "{1=int:192,2=int:168,3=int:1,4=int:20}" << 1;
        // An address is refused as a whole; a part is not cut to 255 the way a universe is cut to
        // its limit.
        QTest::newRow("an address part above 255") << "edit(row(node, 2), 2, '10.0.0.300')"
                                                   << "IPAddress"
                                                   << "{1=int:10,2=int:0,3=int:0,4=int:20}" << 0;
        QTest::newRow("three address parts") << "edit(row(node, 2), 2, '1.2.3')"
                                             << "IPAddress"
                                             << "{1=int:10,2=int:0,3=int:0,4=int:20}" << 0;
        QTest::newRow("five address parts") << "edit(row(node, 2), 2, '1.2.3.4.5')"
                                            << "IPAddress"
                                            << "{1=int:10,2=int:0,3=int:0,4=int:20}" << 0;
        // The leading blank is not trimmed: the text has to match exactly.
        QTest::newRow("an address with a blank") << "edit(row(node, 2), 2, ' 1.2.3.4')"
                                                 << "IPAddress"
                                                 << "{1=int:10,2=int:0,3=int:0,4=int:20}" << 0;
        QTest::newRow("an address in other separators") << "edit(row(node, 2), 2, '1,2,3,4')"
                                                        << "IPAddress"
                                                        << "{1=int:10,2=int:0,3=int:0,4=int:20}" << 0;
        QTest::newRow("a mask") << "edit(row(node, 4), 2, '255.255.0.0')"
                                << "Network_Mask"
                                << "{1=int:255,2=int:255,3=int:0,4=int:0}" << 1;
        // The first EndEdit has no StartEdit and is ignored. Choosing "Blackout After:" is the
        // first send and enables column 5; only then can 12 be entered, which is the second. The
        // value is stored as an integer, not as text.
        QTest::newRow("a drop time") << "EventHandler('EndEdit', '1', row(node, 4), 4, true) edit(row(node, 4), 4, 'Blackout After:') "
                                        "edit(row(node, 4), 5, '12')"
                                     << "Source_Loss_Drop_Time"
                                     << "int:12" << 2;
        // Stored as the item's position, 1, not as its name.
        QTest::newRow("a combo item") << "edit(row(node, 1), 4, 'sACN')"
                                      << "DMX_Source"
                                      << "int:1" << 1;
        QTest::newRow("a combo item it showed") << "edit(row(node, 1), 4, 'ArtNet')"
                                                << "DMX_Source"
                                                << "int:0" << 0;
    }

    // Each step list runs on a fresh node; `sends` counts configurations sent.
    void cellEdits()
    {
        QFETCH(QString, steps);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(int, sends);
        DeviceListRig d;
        d.addNode("node", QStringLiteral("zenthraD4"));
        QVERIFY(d.run(steps));
        QCOMPARE(d.eval(QStringLiteral("field(node, '%1')").arg(field)), value);
        // Checked apart from the value, because sending an unchanged configuration would leave the
        // field right and still be wrong.
        QCOMPARE(d.sent, sends);
        QVERIFY2(d.rig.reporter.reports.isEmpty(), qPrintable(d.rig.reporter.texts().join('\n')));
    }

    // A rejected input is drawn again from the unchanged configuration.
    void rejectedInputIsRedrawn()
    {
        DeviceListRig d;
        d.addNode("node", QStringLiteral("zenthraD4"));
        // The rejected text is put straight into the cell, as if the editor had left it there, and
        // the edit closes with no text. The script has to draw the cell again although nothing was
        // written.
        QVERIFY(d.run(QStringLiteral("EventHandler('StartEdit', row(node, 2), 2) ui.cell(row(node, 2), 2).text = '10.0.0.300' "
                                     "EventHandler('EndEdit', nil, row(node, 2), 2, true)")));
        QCOMPARE(d.eval(QStringLiteral("ui.cell(row(node, 2), 2).text")), QStringLiteral("str:10.0.0.20"));
        QCOMPARE(d.sent, 0);
    }

    void unsupportedNodes_data()
    {
        // makeNode is asked for a zenthraD4 and `fields` then replaces one property, so the rest
        // of the node is a supported one.
        QTest::addColumn<QString>("fields");
        QTest::newRow("unknown class") << "{ DEVICE_CLASS = 'UNKNOWN' }";
        QTest::newRow("disabled test class") << "{ DEVICE_CLASS = 'zenthraT4_disabled_disabled' }";
        QTest::newRow("empty class") << "{ DEVICE_CLASS = '' }";
        QTest::newRow("no class") << "{ DEVICE_CLASS = none }";
        QTest::newRow("a class without profile") << "{ DEVICE_CLASS = 'zenthraX9' }";
        // "base_profiles" is a real key of DevProfiles.dmx_nodes, so a bare table lookup would
        // succeed; it must still not count as a device profile.
        QTest::newRow("the base group's table") << "{ DEVICE_CLASS = 'base_profiles' }";
        // Here the class is a supported one and just the type text makes the node unusable.
        QTest::newRow("a type without digits") << "{ DEVICE_TYPE = 'Custom' }";
    }

    // No rows, one log line for the node however many events it sends.
    void unsupportedNodes()
    {
        QFETCH(QString, fields);
        DeviceListRig d;
        // Starts before the node is added, because the one expected line is logged by the first
        // event.
        KeltoTest::LogCapture log("LUAPRINT");
        FakeZenthraDevice* node = d.addNode("node", QStringLiteral("zenthraD4"), fields);
        d.event("_zt_deviceOnline", node);
        d.event("_zt_deviceConfigChanged", node);
        d.event("_zt_deviceOffline", node);
        // Seven rows are the side panel alone, its header and six value rows.
        QCOMPARE(d.eval(QStringLiteral("{#ui.rows, ztDevices[node] == nil}")), QStringLiteral("{1=int:7,2=true}"));
        // Four events reach the script for this node, the added event and the three above, and
        // together they may log a single line.
        QCOMPARE(log.lines().filter(QStringLiteral("unsupported device class")).size(), 1);
        QVERIFY2(d.rig.reporter.reports.isEmpty(), qPrintable(d.rig.reporter.texts().join('\n')));
    }

    void nodeEvents()
    {
        DeviceListRig d;
        FakeZenthraDevice* node = d.addNode("node", QStringLiteral("zenthraD4"));
        // The panel's 7 rows plus 9 for the node make 16.
        QCOMPARE(d.eval(QStringLiteral("{#ui.rows, dev(node).online, ui.cell(dev(node).headerItem.ptr, 1).color}")),
                 QStringLiteral("{1=int:16,2=true,3=str:255,230,210}"));
        // Going offline recolours the name cell and keeps the rows; removing them is left to
        // list_clear.
        d.event("_zt_deviceOffline", node);
        QCOMPARE(d.eval(QStringLiteral("{dev(node).online, ui.cell(dev(node).headerItem.ptr, 1).color}")), QStringLiteral("{1=false,2=str:230,0,0}"));
        d.event("_zt_deviceOnline", node);
        d.event("_zt_deviceAdded", node);
        // Announcing a listed node again adds no second set of rows.
        QCOMPARE(d.eval(QStringLiteral("{#ui.rows, dev(node).online}")), QStringLiteral("{1=int:16,2=true}"));
        // An event of a node not shown yet adds it first.
        FakeZenthraDevice* late = d.profiles.addNode();
        d.rig.setPointer("late", late);
        d.forwarding = false;
        // Forwarding is off and no added event follows, so the script does not know this node
        // until the offline event.
        QVERIFY(d.run(QStringLiteral("makeNode(late, 'zenthraLite')")));
        d.forwarding = true;
        d.event("_zt_deviceOffline", late);
        // Nine more rows make 25, and the node starts offline, since the event that added it must
        // also take effect.
        QCOMPARE(d.eval(QStringLiteral("{#ui.rows, dev(late).online, ui.cell(dev(late).headerItem.ptr, 1).color}")),
                 QStringLiteral("{1=int:25,2=false,3=str:230,0,0}"));
        // Two ports, and yet as many rows as zenthraD4 has: the row count does not depend on the
        // ports.
        QCOMPARE(late->config()->getField(QStringLiteral("PORT_COUNT"))->getValueInt(), 2);
    }

    // A nested event while the node's cells are drawn finds the node stored: one set of rows.
    void nestedEventWhileDrawing()
    {
        DeviceListRig d;
        // Wraps the drawing call so that the first cell drawn for the node sends an event for the
        // same node. `nested` is set before that event, or the cells it draws would start another
        // one without end. Until `nestedNode` is set, the wrapper just passes its arguments on.
        QVERIFY(d.run(QStringLiteral("local set = _ml_setItemColumnText nested = 0 "
                                     "_ml_setItemColumnText = function(...) if nested == 0 and nestedNode then nested = 1 "
                                     "EventHandler('_zt_deviceOnline', nestedNode) end return set(...) end")));
        FakeZenthraDevice* node = d.profiles.addNode();
        d.rig.setPointer("nestedNode", node);
        d.forwarding = false;
        QVERIFY(d.run(QStringLiteral("makeNode(nestedNode, 'zenthraD4')")));
        d.forwarding = true;
        d.event("_zt_deviceAdded", node);
        // If the node were stored after its cells were drawn, the nested event would take it for a
        // new one and there would be 25 rows and two list items.
        QCOMPARE(d.eval(QStringLiteral("{#ui.rows, nested, #deviceList.items}")), QStringLiteral("{1=int:16,2=int:1,3=int:1}"));
    }

    void identifyBlinks()
    {
        DeviceListRig d;
        FakeZenthraDevice* node = d.addNode("node", QStringLiteral("zenthraD4"));
        node->setMac(QByteArray::fromHex("02aa00000001"));
        // Column 6 of the header row is the lamp, column 5 the button that starts and stops the
        // blinking.
        const QString lamp = QStringLiteral("(function() local c = ui.cell(dev(node).headerItem.ptr, 6) return c.image .. ':' .. tostring(c.imageColor) end)()");
        QVERIFY(d.run(QStringLiteral("EventHandler('ButtonPress', ui.cell(dev(node).headerItem.ptr, 5).data.button_data)")));
        QStringList seen;
        for (int tick = 0; tick < 8; ++tick) {
            QVERIFY(d.run(QStringLiteral("EventHandler('TIMER_60')")));
            // mid(4) drops the "str:" tag that eval puts before the text.
            seen << d.eval(lamp).mid(4);
        }
        // Every second tick (132 ms) the lamp turns and an identify goes out.
        QCOMPARE(seen, (QStringList{ "LAMPOFF:nil", "LAMPON:255,0,0", "LAMPON:255,0,0", "LAMPOFF:255,0,0", "LAMPOFF:255,0,0",
                                     "LAMPON:255,0,0", "LAMPON:255,0,0", "LAMPOFF:255,0,0" }));
        // Eight ticks, one identify on every second: 4.
        QCOMPARE(d.rig.zenthra.identified.size(), 4);
        QCOMPARE(d.rig.zenthra.identified.first(), QByteArray::fromHex("02aa00000001"));
        // The second press on the same button stops the blinking; the six ticks after it would
        // otherwise have sent three more.
        QVERIFY(d.run(QStringLiteral("EventHandler('ButtonPress', ui.cell(dev(node).headerItem.ptr, 5).data.button_data) "
                                     "for i = 1, 6 do EventHandler('TIMER_60') end")));
        // The part before the colon is the image name; the lamp's colour does not matter here.
        QCOMPARE(d.eval(lamp).mid(4).section(':', 0, 0), QStringLiteral("LAMPOFF"));
        QCOMPARE(d.rig.zenthra.identified.size(), 4);
        // Back at 0, so that the next start blinks in the same rhythm.
        QCOMPARE(d.eval(QStringLiteral("dev(node).identify_counter")), QStringLiteral("int:0"));
        // Other buttons' data is not this node's.
        QVERIFY(d.run(QStringLiteral("EventHandler('ButtonPress', 'identify_nothing') EventHandler('IdentifyPress', {})")));
        QCOMPARE(d.eval(QStringLiteral("dev(node).identify")), QStringLiteral("false"));
    }

    void activityHighlight()
    {
        DeviceListRig d;
        // One frame rate for each port; above 0 means that the port carries data.
        d.addNode("node", QStringLiteral("zenthraD4"), QStringLiteral("{ DMX_FPS = {0, 44, 0, 1} }"));
        // The highlight is refreshed on the eighth tick, so after seven it has not been set at all
        // and is nil, not false.
        QVERIFY(d.run(QStringLiteral("for i = 1, 7 do EventHandler('TIMER_60') end")));
        QCOMPARE(d.eval(QStringLiteral("ui.views[1].ports[2].highlight")), QStringLiteral("nil"));
        QVERIFY(d.run(QStringLiteral("EventHandler('TIMER_60')")));
        // A rate of 1 is enough to light port 4, while port 1 at 0 is set to false explicitly.
        QCOMPARE(d.eval(QStringLiteral("{ui.views[1].ports[1].highlight, ui.views[1].ports[2].highlight, ui.views[1].ports[4].highlight}")),
                 QStringLiteral("{1=false,2=true,3=true}"));
    }

    void listClear()
    {
        DeviceListRig d;
        FakeZenthraDevice* stays = d.addNode("stays", QStringLiteral("zenthraD4"));
        FakeZenthraDevice* goes = d.addNode("goes", QStringLiteral("zenthraT16"));
        // Leaves as much as possible pointing at the node: a selection and an open edit.
        // `goesDevice` keeps the script's table reachable after the script has dropped it.
        QVERIFY(d.run(QStringLiteral("goesDevice = dev(goes) press(goes, {1, 2}) EventHandler('StartEdit', row(goes, 1), 2)")));
        QVERIFY(d.run(QStringLiteral("EventHandler('list_clear')")));
        // Both nodes are online, so the clear removes neither.
        QCOMPARE(d.eval(QStringLiteral("{#deviceList.items, dev(goes) == nil, dev(stays) ~= nil}")), QStringLiteral("{1=int:2,2=false,3=true}"));
        d.event("_zt_deviceOffline", goes);
        QVERIFY(d.run(QStringLiteral("EventHandler('list_clear')")));
        // Only the offline node goes, and its header row is really deleted from the list.
        QCOMPARE(d.eval(QStringLiteral("{#deviceList.items, dev(goes) == nil, goesDevice.headerItem.ptr.deleted}")),
                 QStringLiteral("{1=int:1,2=true,3=true}"));
        // Nothing points at its rows or view, and no selection is left.
        QCOMPARE(d.eval(QStringLiteral("(function() local n = 0 for _, v in pairs(DeviceUIMap) do if v == goesDevice then n = n + 1 end end "
                                       "for k in pairs(DeviceUIIndexMap) do if DeviceUIMap[k] == nil then n = n + 1 end end return n end)()")),
                 QStringLiteral("int:0"));
        QCOMPARE(d.eval(QStringLiteral("{ui.cell(ui.rows[1], 0).text, ui.cell(ui.rows[1], 1).text}")), QStringLiteral("{1=str:No Selection,2=str:}"));
        // The edit it had open writes nothing, and events of its old rows do nothing.
        QVERIFY(d.run(QStringLiteral("EventHandler('EndEdit', 'Gone', goesDevice.items[1].ptr, 2, true) "
                                     "EventHandler('GLMouseMove', goesDevice.PortViewContext, 40, 40, 0) "
                                     "EventHandler('StartEdit', goesDevice.items[1].ptr, 2)")));
        // An open edit that outlived its node would be counted here.
        QCOMPARE(d.sent, 0);
        QVERIFY(d.rig.reporter.reports.isEmpty());
        // Back online, it is listed again with new rows.
        d.event("_zt_deviceOnline", goes);
        // A new table and not the old one, whose rows are deleted.
        QCOMPARE(d.eval(QStringLiteral("{#deviceList.items, dev(goes) ~= goesDevice, dev(goes).online}")), QStringLiteral("{1=int:2,2=true,3=true}"));
        // The C++ pointer is not read; the Lua chunks use the global of the same name.
        Q_UNUSED(stays)
    }

    void refreshEvents()
    {
        DeviceListRig d;
        d.addNode("node", QStringLiteral("zenthraD4"));
        QVERIFY(d.run(QStringLiteral("ui.cell(dev(node).headerItem.ptr, 1).text = 'stale' ui.cell(dev(node).headerItem.ptr, 4).text = 'stale' "
                                     "ui.cell(dev(node).headerItem.ptr, 2).text = 'stale'")));
        QVERIFY(d.run(QStringLiteral("EventHandler('NetworkInterfaceSelectionChanged')")));
        // A change of network interface redraws the name in column 1 and the adapter in column 4;
        // column 2 keeps its stale text, which shows that the row was not drawn in full.
        QCOMPARE(d.eval(QStringLiteral("{ui.cell(dev(node).headerItem.ptr, 1).text, ui.cell(dev(node).headerItem.ptr, 4).text, "
                                       "ui.cell(dev(node).headerItem.ptr, 2).text}")),
                 QStringLiteral("{1=str:Stage Left,2=str:eth0 adapter,3=str:stale}"));
        QVERIFY(d.run(QStringLiteral("EventHandler('ZenthraListRefresh')")));
        // The list refresh does draw column 2 again.
        QCOMPARE(d.eval(QStringLiteral("ui.cell(dev(node).headerItem.ptr, 2).text")), QStringLiteral("str:Zenthra 4 v2.3"));
    }
};

// Supplies main() with an application object. The include after it is needed because a class with
// Q_OBJECT in a .cpp file has its generated code compiled in the same file.
QTEST_MAIN(TestDeviceListScript)
#include "tst_DeviceListScript.moc"
