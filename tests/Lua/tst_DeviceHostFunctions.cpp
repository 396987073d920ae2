/*
 * Tests the host functions through which Lua scripts read, write and query devices. A rig supplies
 * fake controllers and a script state; devices are handed to Lua as plain pointers under global
 * names, and the tests compare rendered results, stored configuration and the signals sent. The
 * recurring rule is that a pointer counts only if the host knows it as a live device of the kind
 * the function expects; otherwise the call yields nil or nothing and changes no record. Further
 * tests cover writes that re-enter the script, deleted devices and the closing of the host.
 */
#include "Logging/Logging.h"
#include "ArtNet/Device/ArtNetDevice.h"
#include "Lua/ScriptHandles.h"
#include "Manager/Manager.h"
#include "common/DescribeConfig.h"
#include "common/LogCapture.h"
#include "common/LuaHostRig.h"

#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

using KeltoManager::ArtNet::ArtRdmDevice;
using KeltoManager::Config::Field;
using KeltoManager::Config::FieldType;
using KeltoManager::Zenthra::I_ZenthraDevice;
using KeltoTest::FakeZenthraDevice;

// Lets a QVariant carry this pointer type, which value<I_ZenthraDevice*>() needs when a test reads
// a recorded signal argument. The macro must stand outside any namespace and before that use.
Q_DECLARE_METATYPE(KeltoManager::Zenthra::I_ZenthraDevice*)

namespace {

// The same six bytes appear in decimal in the expected UID table of pointerValidation_data: 7f is
// 127, f0 is 240. Changing one means changing the other.
const QByteArray kUid = QByteArray::fromHex("7ff04b4d0001");
const QByteArray kMac = QByteArray::fromHex("02aa00000001");

// getField creates a field that does not exist yet, so naming a node also adds Node_Name to its
// record. The nodes made here share one address, so tests tell them apart by name or pointer.
FakeZenthraDevice* addNamedNode(KeltoTest::FakeZenthra& zenthra, const QString& name)
{
    FakeZenthraDevice* node = zenthra.addNode(QHostAddress(QStringLiteral("198.18.0.10")));
    node->config()->getField(QStringLiteral("Node_Name"))->setData(name);
    return node;
}

// Devices of every kind, listed and not, under the globals the chunks use: node, artdev,
// responder (listed); unlistedNode, unlistedResponder, stranger (an address of no device).
struct DeviceWorld {
    // Declared first because members are built in this order and the initializers below call into
    // it. It is also destroyed last, after the unlisted devices whose pointers its script holds.
    KeltoTest::LuaHostRig rig;
    FakeZenthraDevice* node = addNamedNode(rig.zenthra, QStringLiteral("Alpha"));
    // Built without the controller, so it is a valid object that the host has not been told of.
    FakeZenthraDevice unlistedNode;
    KeltoManager::ArtNet::ArtNetDevice* artdev = rig.artnet.addNode();
    ArtRdmDevice* responder = rig.artnet.addResponder(kUid, artdev);
    // Has the UID of the listed responder, so its refusal shows that the host goes by the pointer
    // and not by the UID.
    ArtRdmDevice unlistedResponder{ kUid };
    // Only its address is used: a function that treated the pointer as a device before checking it
    // would read unrelated memory.
    int stranger = 0;

    DeviceWorld()
    {
        node->setMac(kMac);
        unlistedNode.config()->getField(QStringLiteral("Node_Name"))->setData(QStringLiteral("Ghost"));
        artdev->config()->getField(QStringLiteral("ShortName"))->setData(QStringLiteral("Rack"));
        rig.setPointer("node", node);
        rig.setPointer("unlistedNode", &unlistedNode);
        rig.setPointer("artdev", artdev);
        rig.setPointer("responder", responder);
        rig.setPointer("unlistedResponder", &unlistedResponder);
        rig.setPointer("stranger", &stranger);
    }
};

} // namespace

class TestDeviceHostFunctions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        KeltoManager::Logging::initLogging(false);
        KeltoManager::Logging::getLuaPrintLogger("LUAPRINT");
        // Registers the type at run time as well, so that QSignalSpy can record the signal's
        // pointer argument.
        qRegisterMetaType<I_ZenthraDevice*>();
    }

    // key and value are Lua source pasted into the call, hence the inner quotes around text. type
    // is a FieldType, or -1 when no field may appear, and bytes is hexadecimal.
    void updateField_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("sent");
        const int absent = -1;
        // Each element keeps its low byte: 258 is 0x102 and is stored as 02.
        QTest::newRow("table of numbers") << "'Port_State'"
                                          << "{1, 258, 3, 4}"
                                          << "Port_State" << int(KeltoManager::Config::ByteArray) << QByteArray("01020304")
                                          << true;
        // Elements follow Lua's integer conversion: 1.5 and 'x' have no integer value and become
        // 0, '7' becomes 7, -1 becomes ff, and the float 2.0 becomes 2.
        QTest::newRow("table elements read as integers")
            << "'Port_State'"
            << "{1.5, '7', 'x', -1, 2.0}"
            << "Port_State" << int(KeltoManager::Config::ByteArray) << QByteArray("000700ff02") << true;
        QTest::newRow("empty table") << "'Port_State'"
                                     << "{}"
                                     << "Port_State" << int(KeltoManager::Config::ByteArray) << QByteArray("") << true;
        // The raw table has one element, 9. Honouring __len and __index would give three bytes, 09
        // 05 05, and would run script code in the middle of the write.
        QTest::newRow("table read without its metamethods")
            << "'Port_State'"
            << "setmetatable({9}, {__len = function() return 3 end, __index = function() return 5 end})"
            << "Port_State" << int(KeltoManager::Config::ByteArray) << QByteArray("09") << true;
        // Integers are stored as four bytes, low byte first.
        QTest::newRow("integer") << "'DMX_Rate'"
                                 << "2"
                                 << "DMX_Rate" << int(KeltoManager::Config::Int) << QByteArray("02000000") << true;
        QTest::newRow("negative integer") << "'DMX_Rate'"
                                          << "-2"
                                          << "DMX_Rate" << int(KeltoManager::Config::Int) << QByteArray("feffffff") << true;
        // The upper half is dropped: 0x100000002 leaves 2.
        QTest::newRow("integer over 32 bits") << "'DMX_Rate'"
                                              << "0x100000002"
                                              << "DMX_Rate" << int(KeltoManager::Config::Int) << QByteArray("02000000")
                                              << true;
        // A float is stored as text with a closing 0 byte: '2', '.' and '5' are 32, 2e and 35.
        QTest::newRow("float") << "'DMX_Rate'"
                               << "2.5"
                               << "DMX_Rate" << int(KeltoManager::Config::String) << QByteArray("322e3500") << true;
        // The subtype decides, not the value: 2.0 is a float in Lua and becomes the text 2.0,
        // where 2 becomes an integer. A script whose arithmetic yields floats must convert first
        // to get an integer field.
        QTest::newRow("integral float") << "'DMX_Rate'"
                                        << "2.0"
                                        << "DMX_Rate" << int(KeltoManager::Config::String) << QByteArray("322e3000")
                                        << true;
        QTest::newRow("text") << "'Node_Name'"
                              << "'x'"
                              << "Node_Name" << int(KeltoManager::Config::String) << QByteArray("7800") << true;
        // The Lua type decides here as well: '5' could be read as a number but is stored as text.
        QTest::newRow("numeric text stays text") << "'Node_Name'"
                                                 << "'5'"
                                                 << "Node_Name" << int(KeltoManager::Config::String) << QByteArray("3500")
                                                 << true;
        // A boolean cannot be stored, so the 5 set by the test stays in place, but the
        // configuration still goes out; a send does not prove a change.
        QTest::newRow("true keeps the field, sends") << "'Preset'"
                                                     << "true"
                                                     << "Preset" << int(KeltoManager::Config::Int) << QByteArray("05000000")
                                                     << true;
        QTest::newRow("nil keeps the field, sends") << "'Preset'"
                                                    << "nil"
                                                    << "Preset" << int(KeltoManager::Config::Int) << QByteArray("05000000")
                                                    << true;
        QTest::newRow("number as key") << "3"
                                       << "1"
                                       << "3" << int(KeltoManager::Config::Int) << QByteArray("01000000") << true;
        // Without a usable key nothing is stored and nothing is sent, and no field with an empty
        // name appears.
        QTest::newRow("empty key") << "''"
                                   << "1"
                                   << "" << absent << QByteArray() << false;
        QTest::newRow("nil key") << "nil"
                                 << "1"
                                 << "" << absent << QByteArray() << false;
    }

    // The field as stored (type and raw bytes) and whether the configuration went out.
    void updateField()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, field);
        QFETCH(int, type);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, sent);
        DeviceWorld world;
        // Gives the rows with true and nil a value whose survival can be seen.
        world.node->config()->getField(QStringLiteral("Preset"))->setData(5);
        QSignalSpy sends(&world.rig.zenthra, &KeltoManager::Zenthra::I_Zenthra::deviceConfigChanged);
        QVERIFY(world.rig.script()->loadString(QStringLiteral("_zt_getUpdateField(node, %1, %2)").arg(key, value)));

        KeltoManager::Config::I_DynamicConfig* record = world.node->config();
        // Asked before getField, which would create a missing field and so hide its absence.
        QCOMPARE(record->hasField(field), type >= 0);
        if (type >= 0) {
            QCOMPARE(int(record->getField(field)->type), type);
            QCOMPARE(record->getField(field)->getValue().toHex(), bytes);
        }
        QCOMPARE(sends.size(), sent ? 1 : 0);
        if (sent)
            QCOMPARE(sends.first().first().value<I_ZenthraDevice*>(), world.node);
    }

    // The controller reports the change at once, so the device list's EventHandler runs inside
    // the write, in the same state, and may write again; the outer call then carries on.
    void configChangedArrivesInsideTheWrite()
    {
        KeltoTest::LuaHostRig rig;
        // edit writes DMX_Rate, the handler notes int:7 and, as nested is unset, writes Node_Name;
        // that raises the event a second time, which notes int:7 again and stops. Back in edit,
        // the local before is intact and Node_Name reads inner. Without nested the handler would
        // call itself without end.
        rig.resources.files.insert(QStringLiteral(":/scripts/main_deviceList.lua"), QStringLiteral(R"(
            seen = {}
            function main() end
            function EventHandler(event, node)
              if event ~= '_zt_deviceConfigChanged' then return end
              seen[#seen + 1] = 'changed ' .. describe(_zt_getDeviceByPointer_prop(node, 'DMX_Rate'))
              if not nested then
                nested = true
                _zt_getUpdateField(node, 'Node_Name', 'inner')
              end
            end
            function edit(node)
              local before = 'kept'
              _zt_getUpdateField(node, 'DMX_Rate', 7)
              seen[#seen + 1] = before .. ' ' .. describe(_zt_getDeviceByPointer_prop(node, 'Node_Name'))
            end
        )"));
        KeltoManager::Manager::Controllers controllers;
        controllers.zenthra = [&rig] { return &rig.zenthra; };
        KeltoManager::Manager manager(rig.host.get(), controllers);
        FakeZenthraDevice* node = addNamedNode(rig.zenthra, QStringLiteral("Alpha"));
        rig.handOver(node);
        QSignalSpy sends(&rig.zenthra, &KeltoManager::Zenthra::I_Zenthra::deviceConfigChanged);

        KeltoManager::Lua::I_LuaScript* list = rig.script();
        QVERIFY(list->executeFunction(QStringLiteral("edit"), [list, node] { list->pushPointer(node); }, 0));
        QCOMPARE(rig.eval(QStringLiteral("seen")),
                 QStringLiteral("{1=str:changed int:7,2=str:changed int:7,3=str:kept str:inner}"));
        // One send for each write, the outer and the nested one.
        QCOMPARE(sends.size(), 2);
        // An empty stack shows that the nested calls removed everything they pushed; leftovers
        // would pile up in the state with each event.
        QCOMPARE(lua_gettop(list->state()), 0);
    }

    // Indexes count from 0, so with three nodes 0 to 2 are valid. A fraction is cut off before the
    // lookup, so 2.99 still finds the last node.
    void deviceById_data()
    {
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first") << "0"
                               << "{Node_Name=str:A}";
        QTest::newRow("last") << "2"
                              << "{Node_Name=str:C}";
        QTest::newRow("minus one") << "-1"
                                   << "nil";
        QTest::newRow("the count") << "3"
                                   << "nil";
        QTest::newRow("0.9 truncated") << "0.9"
                                       << "{Node_Name=str:A}";
        QTest::newRow("2.99 truncated") << "2.99"
                                        << "{Node_Name=str:C}";
        QTest::newRow("numeric text") << "'1'"
                                      << "{Node_Name=str:B}";
        // The argument is taken from the end of the list: of 5 and 1, the 1 counts and gives B.
        QTest::newRow("the last argument") << "5, 1"
                                           << "{Node_Name=str:B}";
        // Too large for an integer, so it must be turned down before conversion, as infinity and
        // 0/0 must: converting such a double to an integer type is undefined in C++.
        QTest::newRow("huge") << "1e300"
                              << "nil";
        QTest::newRow("infinity") << "math.huge"
                                  << "nil";
        QTest::newRow("not a number") << "0/0"
                                      << "nil";
        // Lua's lua_tonumber gives 0 for text that is no number; taken as an index, that would be
        // device A, so the result must be nil instead.
        QTest::newRow("text") << "'first'"
                              << "nil";
        QTest::newRow("nil") << "nil"
                             << "nil";
        QTest::newRow("no argument") << ""
                                     << "nil";
    }

    void deviceById()
    {
        QFETCH(QString, arguments);
        QFETCH(QString, expected);
        KeltoTest::LuaHostRig rig;
        for (const char* name : { "A", "B", "C" })
            addNamedNode(rig.zenthra, QString::fromLatin1(name));
        QCOMPARE(rig.eval(QStringLiteral("_zt_getDeviceByID(%1)").arg(arguments)), expected);
    }

    // Each lookup accepts its own kind of device and refuses live devices of other kinds, which
    // shows that being listed somewhere is not enough.
    void pointerValidation_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("expected");
        const char* uid = "{UID={1=int:127,2=int:240,3=int:75,4=int:77,5=int:0,6=int:1}}";
        QTest::newRow("node") << "_zt_getDeviceByPointer(node)"
                              << "{Node_Name=str:Alpha}";
        QTest::newRow("node: an Art-Net device") << "_zt_getDeviceByPointer(artdev)"
                                                 << "nil";
        QTest::newRow("node: a responder") << "_zt_getDeviceByPointer(responder)"
                                           << "nil";
        QTest::newRow("node: unlisted") << "_zt_getDeviceByPointer(unlistedNode)"
                                        << "nil";
        QTest::newRow("node: no device") << "_zt_getDeviceByPointer(stranger)"
                                         << "nil";
        QTest::newRow("node: text") << "_zt_getDeviceByPointer('node')"
                                    << "nil";
        QTest::newRow("node: none") << "_zt_getDeviceByPointer()"
                                    << "nil";
        QTest::newRow("property") << "_zt_getDeviceByPointer_prop(node, 'Node_Name')"
                                  << "str:Alpha";
        QTest::newRow("property: unlisted node") << "_zt_getDeviceByPointer_prop(unlistedNode, 'Node_Name')"
                                                 << "nil";
        QTest::newRow("property: an Art-Net device") << "_zt_getDeviceByPointer_prop(artdev, 'ShortName')"
                                                     << "nil";
        QTest::newRow("Art-Net device") << "_an_getDeviceByPointer(artdev)"
                                        << "{ShortName=str:Rack}";
        QTest::newRow("Art-Net device: a node") << "_an_getDeviceByPointer(node)"
                                                << "nil";
        QTest::newRow("Art-Net device: a responder") << "_an_getDeviceByPointer(responder)"
                                                     << "nil";
        QTest::newRow("responder") << "_rdm_getDeviceByPointer(responder)" << uid;
        QTest::newRow("responder: unlisted") << "_rdm_getDeviceByPointer(unlistedResponder)"
                                             << "nil";
        QTest::newRow("responder: an Art-Net device") << "_rdm_getDeviceByPointer(artdev)"
                                                      << "nil";
        QTest::newRow("responder: a node") << "_rdm_getDeviceByPointer(node)"
                                           << "nil";
    }

    void pointerValidation()
    {
        QFETCH(QString, expression);
        QFETCH(QString, expected);
        DeviceWorld world;
        QCOMPARE(world.rig.eval(expression), expected);
    }

    // nodeFields is the node's whole record after the chunk, as name, a number and value split by
    // bars, so a stray new field fails the row too.
    void writers_data()
    {
        QTest::addColumn<QString>("chunk");
        QTest::addColumn<QStringList>("nodeFields");
        QTest::addColumn<int>("identifies");
        QTest::addColumn<int>("sends");
        const QStringList untouched{ "Node_Name|0|Alpha" };
        const QStringList ports{ "Node_Name|0|Alpha", "PORT_COUNT|1|8" };
        // Sets PORT_COUNT in the record and sends nothing: unlike _zt_getUpdateField, this call
        // raises no deviceConfigChanged.
        QTest::newRow("ports") << "_zt_setPorts(node, 8)" << ports << 0 << 0;
        QTest::newRow("ports as text") << "_zt_setPorts(node, '8')" << ports << 0 << 0;
        // 2.5 has no integer value, so it becomes 0, and that 0 is written rather than the call
        // being refused.
        QTest::newRow("ports not integral") << "_zt_setPorts(node, 2.5)"
                                            << QStringList{ "Node_Name|0|Alpha", "PORT_COUNT|1|0" } << 0 << 0;
        QTest::newRow("ports: unlisted node") << "_zt_setPorts(unlistedNode, 8)" << untouched << 0 << 0;
        QTest::newRow("ports: an Art-Net device") << "_zt_setPorts(artdev, 8)" << untouched << 0 << 0;
        QTest::newRow("ports: no device") << "_zt_setPorts(stranger, 8)" << untouched << 0 << 0;
        QTest::newRow("identify") << "_zt_sendIdentify(node)" << untouched << 1 << 0;
        QTest::newRow("identify: unlisted node") << "_zt_sendIdentify(unlistedNode)" << untouched << 0 << 0;
        QTest::newRow("identify: a responder") << "_zt_sendIdentify(responder)" << untouched << 0 << 0;
        QTest::newRow("identify: nil") << "_zt_sendIdentify(nil)" << untouched << 0 << 0;
        QTest::newRow("write: unlisted node") << "_zt_getUpdateField(unlistedNode, 'A', 1)" << untouched << 0 << 0;
        QTest::newRow("write: an Art-Net device") << "_zt_getUpdateField(artdev, 'A', 1)" << untouched << 0 << 0;
        QTest::newRow("write: no device") << "_zt_getUpdateField(stranger, 'A', 1)" << untouched << 0 << 0;
    }

    // Writers act on listed nodes only; the records of everything else stay as they were.
    void writers()
    {
        QFETCH(QString, chunk);
        QFETCH(QStringList, nodeFields);
        QFETCH(int, identifies);
        QFETCH(int, sends);
        DeviceWorld world;
        QSignalSpy sent(&world.rig.zenthra, &KeltoManager::Zenthra::I_Zenthra::deviceConfigChanged);
        QVERIFY(world.rig.script()->loadString(chunk));
        QCOMPARE(KeltoTest::describe(*world.node->config()), nodeFields);
        QCOMPARE(KeltoTest::describe(*world.unlistedNode.config()), QStringList{ "Node_Name|0|Ghost" });
        QCOMPARE(KeltoTest::describe(*world.artdev->config()), QStringList{ "ShortName|0|Rack" });
        // Compared by MAC, which shows that the request went to the listed node and went once.
        QCOMPARE(world.rig.zenthra.identified, identifies ? QList<QByteArray>{ kMac } : QList<QByteArray>());
        QCOMPARE(sent.size(), sends);
    }

    void fieldTable()
    {
        DeviceWorld world;
        KeltoManager::Config::I_DynamicConfig* record = world.node->config();
        record->getField(QStringLiteral("Count"))->setData(-2);
        record->getField(QStringLiteral("Bytes"))->setData(QByteArray::fromHex("01ff"));
        record->getField(QStringLiteral("NoBytes"))->setData(QByteArray());
        record->getField(QStringLiteral("NoText"))->setData(QString());
        // Taken after the set-up, so the comparison at the end shows that the calls in between
        // altered nothing.
        const QStringList before = KeltoTest::describe(*record);

        // Bytes become a table of numbers indexed from 1. Empty bytes and null text still show up,
        // as {} and '', so a script can tell an empty field from a missing one, which reads as
        // nil.
        QCOMPARE(world.rig.eval(QStringLiteral("_zt_getDeviceByPointer(node)")),
                 QStringLiteral("{Bytes={1=int:1,2=int:255},Count=int:-2,NoBytes={},NoText=str:,Node_Name=str:Alpha}"));
        QCOMPARE(world.rig.eval(QStringLiteral("_zt_getDeviceByPointer_prop(node, 'Count')")), QStringLiteral("int:-2"));
        // A fresh table each time: changing one changes nothing in the record.
        QVERIFY(world.rig.script()->loadString(QStringLiteral("_zt_getDeviceByPointer_prop(node, 'Bytes')[1] = 9 "
                                                              "_zt_getDeviceByPointer(node).Bytes[2] = 9")));
        QCOMPARE(world.rig.eval(QStringLiteral("_zt_getDeviceByPointer_prop(node, 'Bytes')")),
                 QStringLiteral("{1=int:1,2=int:255}"));
        // Reading a field the record lacks does not create it.
        QCOMPARE(world.rig.eval(QStringLiteral("_zt_getDeviceByPointer_prop(node, 'Missing')")), QStringLiteral("nil"));
        // With no name given the result is nil too, not the whole table.
        QCOMPARE(world.rig.eval(QStringLiteral("_zt_getDeviceByPointer_prop(node)")), QStringLiteral("nil"));
        QCOMPARE(KeltoTest::describe(*record), before);
    }

    // The counts cover listed devices of one kind: Alpha and Beta without the unlisted node, and
    // three Art-Net nodes without the responder.
    void counts()
    {
        DeviceWorld world;
        addNamedNode(world.rig.zenthra, QStringLiteral("Beta"));
        world.rig.artnet.addNode();
        world.rig.artnet.addNode();
        QCOMPARE(world.rig.eval(QStringLiteral("_zt_getDeviceCount()")), QStringLiteral("int:2"));
        QCOMPARE(world.rig.eval(QStringLiteral("_an_getDeviceCount()")), QStringLiteral("int:3"));
    }

    // table.pack keeps n, the number of results, so n=0 tells a call that returned nothing from
    // one that returned nil.
    void rdmRequests_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("expected");
        QTest::newRow("the table back") << "_rdm_get(responder, 0x60, {1, 2})"
                                        << "{1={1=int:1,2=int:2},n=int:1}";
        // What comes back is the last argument, here a string, although the data in third place is
        // the table.
        QTest::newRow("the last argument back") << "_rdm_set(responder, 0x60, {1}, 'more')"
                                                << "{1=str:more,n=int:1}";
        QTest::newRow("data not a table") << "_rdm_get(responder, 0x60, 5)"
                                          << "{n=int:0}";
        QTest::newRow("no responder") << "_rdm_get(nil, 0x60, {1})"
                                      << "{n=int:0}";
        QTest::newRow("an Art-Net device") << "_rdm_set(artdev, 0x60, {1})"
                                           << "{n=int:0}";
        QTest::newRow("unlisted responder") << "_rdm_get(unlistedResponder, 0x60, {1})"
                                            << "{n=int:0}";
        QTest::newRow("clear queue") << "_rdm_clear_queue(responder)"
                                     << "{n=int:0}";
    }

    void rdmRequests()
    {
        QFETCH(QString, call);
        QFETCH(QString, expected);
        DeviceWorld world;
        QCOMPARE(world.rig.eval(QStringLiteral("table.pack(%1)").arg(call)), expected);
    }

    // A refused writer's missing result is rendered as nil. The counts give 0 rather than nil, so
    // scripts can loop on them without a check.
    void withoutControllers_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("expected");
        QTest::newRow("node count") << "_zt_getDeviceCount()"
                                    << "int:0";
        QTest::newRow("node by index") << "_zt_getDeviceByID(0)"
                                       << "nil";
        QTest::newRow("node") << "_zt_getDeviceByPointer(node)"
                              << "nil";
        QTest::newRow("write") << "_zt_getUpdateField(node, 'A', 1)"
                               << "nil";
        QTest::newRow("identify") << "_zt_sendIdentify(node)"
                                  << "nil";
        QTest::newRow("Art-Net count") << "_an_getDeviceCount()"
                                       << "int:0";
        QTest::newRow("responder") << "_rdm_getDeviceByPointer(responder)"
                                   << "nil";
        QTest::newRow("interface") << "_net_isInterfaceUp('Lab')"
                                   << "false";
    }

    // A host given no services sees no devices and no interfaces.
    void withoutControllers()
    {
        QFETCH(QString, expression);
        QFETCH(QString, expected);
        // false builds the host without its services. The devices below do exist in the fakes, so
        // a nil comes from the host's lack of a controller and not from an empty list.
        KeltoTest::LuaHostRig rig(false);
        FakeZenthraDevice* node = addNamedNode(rig.zenthra, QStringLiteral("Alpha"));
        ArtRdmDevice* responder = rig.artnet.addResponder(kUid, rig.artnet.addNode());
        rig.setPointer("node", node);
        rig.setPointer("responder", responder);
        QCOMPARE(rig.eval(expression), expected);
        QCOMPARE(KeltoTest::describe(*node->config()), QStringList{ "Node_Name|0|Alpha" });
        QVERIFY(rig.zenthra.identified.isEmpty());
    }

    // alive and refused are the results before and after the device ends. The writers give nil
    // both times, so for them the test relies on the checks of identified and writes.
    void goneDevicesAreRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("alive");
        QTest::addColumn<QString>("refused");
        QTest::newRow("node fields") << "node" << "_zt_getDeviceByPointer(h)" << "{Node_Name=str:Ghost}" << "nil";
        QTest::newRow("node field") << "node" << "_zt_getDeviceByPointer_prop(h, 'Node_Name')" << "str:Ghost" << "nil";
        QTest::newRow("node ports") << "node" << "_zt_setPorts(h, 3)" << "nil" << "nil";
        QTest::newRow("node identify") << "node" << "_zt_sendIdentify(h)" << "nil" << "nil";
        QTest::newRow("node write") << "node" << "_zt_getUpdateField(h, 'Node_Name', 'x')" << "nil" << "nil";
        QTest::newRow("Art-Net device") << "artdev" << "_an_getDeviceByPointer(h) ~= nil" << "true" << "false";
        QTest::newRow("responder fields") << "responder" << "_rdm_getDeviceByPointer(h) ~= nil" << "true" << "false";
        // Alive, the request hands its table back; refused, it returns nothing, seen here as nil.
        QTest::newRow("responder request") << "responder" << "_rdm_get(h, 1, {})" << "{}" << "nil";
    }

    // A script keeps a device's handle after the device is gone: the host functions then
    // refuse it, reading and writing nothing, as they accept it while the device lives.
    void goneDevicesAreRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, call);
        QFETCH(QString, alive);
        QFETCH(QString, refused);
        KeltoTest::LuaHostRig rig;
        // Devices go straight into the handle registry, without a controller listing them, so the
        // test can delete them itself.
        KeltoManager::Lua::ScriptHandles& handles = rig.host->handles();
        QPointer<QObject> gone;
        std::unique_ptr<ArtRdmDevice> responder;
        if (kind == QLatin1String("node")) {
            auto* node = new FakeZenthraDevice;
            node->setMac(kMac);
            node->config()->getField(QStringLiteral("Node_Name"))->setData(QStringLiteral("Ghost"));
            handles.addZenthraNode(node);
            gone = node;
        } else if (kind == QLatin1String("artdev")) {
            auto* device = new KeltoManager::ArtNet::ArtNetDevice(&rig.artnet);
            handles.addArtNetDevice(device);
            gone = device;
        } else {
            // Responders end with the controller that owns them.
            responder = std::make_unique<ArtRdmDevice>(kUid);
            // The responder's handle is tied to this QObject, which plays the owner: deleting it
            // is what ends the handle.
            gone = new QObject;
            handles.addResponder(responder.get(), gone);
        }
        // Taken while the device lives, because gone turns null with the delete; the script keeps
        // this bare address.
        const void* handle = responder ? static_cast<const void*>(responder.get()) : static_cast<const void*>(gone.data());
        rig.setPointer("h", handle);
        // Shows first that the handle is accepted; otherwise a refusal after the delete would
        // prove nothing.
        QCOMPARE(rig.eval(call), alive);

        // The call above may have recorded an identify, and for the same reason the spy starts
        // only now.
        rig.zenthra.identified.clear();
        QSignalSpy writes(&rig.zenthra, &KeltoManager::Zenthra::I_Zenthra::deviceConfigChanged);
        delete gone;
        responder.reset();
        QCOMPARE(rig.eval(call), refused);
        QVERIFY(rig.zenthra.identified.isEmpty());
        QCOMPARE(writes.size(), 0);
    }

    // Finalizers run when the host closes its scripts, and reach the controllers then.
    void finalizerAtCloseReachesTheControllers()
    {
        KeltoTest::LuaHostRig rig;
        addNamedNode(rig.zenthra, QStringLiteral("Alpha"));
        // The global keeps the table reachable, so its finalizer cannot run until the state
        // closes. __gc must be in the metatable when setmetatable is called, or Lua does not mark
        // the object for finalization.
        QVERIFY(rig.script()->loadString(QStringLiteral(
            "keep = setmetatable({}, {__gc = function() _print('nodes at close: ' .. _zt_getDeviceCount()) end})")));
        // Started before the close, since the finalizer logs during it.
        KeltoTest::LogCapture log("LUAPRINT");
        rig.host->closeScripts();
        // The count of 1 shows that the controllers still answered while the state was being
        // closed; a host that had dropped them first would log 0.
        QCOMPARE(log.lines(), QStringList{ "trace: nodes at close: 1" });
        QVERIFY(rig.host->getScripts().isEmpty());
        // Closing is not final: the host can create a script again afterwards.
        QVERIFY(rig.host->createScript(QStringLiteral("main_deviceList")));
    }
};

QTEST_GUILESS_MAIN(TestDeviceHostFunctions)
#include "tst_DeviceHostFunctions.moc"
