/*
 * Checks the table that turns an address held by a script back into a live program object. Each
 * test builds a fresh World, which registers its objects in the table, then asks the lookups about
 * an address and compares the answers with the kinds expected. One test covers lookup by kind, one
 * ties rows to their list, and one ends an object and checks that its handle goes while the others
 * stay. World::handle turns a name from the test data into an address, and World::foundAs turns an
 * address into the names of the lookups that accept it.
 */
#include "ArtNet/Device/ArtNetDevice.h"
#include "ArtNet/Device/ArtRdmDevice.h"
#include "Lua/ScriptHandles.h"
#include "UI/ModularList/UIModularList.h"
#include "UI/PortView/DMXPortView.h"
#include "Zenthra/Device/ZenthraDevice.h"
#include "common/FakeLua.h"

#include <QPointer>
#include <QTreeWidgetItem>
#include <QtTest>

#include <memory>

using KeltoManager::Lua::ScriptHandles;

namespace {

// One object of every kind registered with a table, each under a name; lists made with a fake
// host, so only this table knows their rows.
struct World {
    // Declared before the table and the objects, so it is destroyed after them; the lists and the
    // port view are given its address.
    KeltoTest::FakeLua lua;
    ScriptHandles handles;
    // QPointer turns null when its object is deleted, so a test may delete one early and the
    // destructor's second delete then does nothing.
    QPointer<KeltoManager::Zenthra::ZenthraDevice> node = new KeltoManager::Zenthra::ZenthraDevice(3, 4);
    QPointer<KeltoManager::ArtNet::ArtNetDevice> artnetDevice = new KeltoManager::ArtNet::ArtNetDevice(nullptr);
    QPointer<QObject> controller = new QObject;
    std::unique_ptr<KeltoManager::ArtNet::ArtRdmDevice> responder =
        std::make_unique<KeltoManager::ArtNet::ArtRdmDevice>(QByteArray::fromHex("7ff04b4d0001"));
    QPointer<KeltoManager::UI::UIModularList> list;
    QPointer<KeltoManager::UI::UIModularList> otherList;
    QTreeWidgetItem* row = nullptr;
    QTreeWidgetItem* child = nullptr;
    QPointer<KeltoManager::UI::DMXPortView> view;
    // The address that addPortView returned. It is kept because scripts would hold this value, and
    // foundAs compares it with the object() of the entry found.
    const void* viewHandle = nullptr;
    int stranger = 0;

    World()
    {
        KeltoManager::UI::ListServices services;
        services.lua = &lua;
        list = new KeltoManager::UI::UIModularList(nullptr, services);
        otherList = new KeltoManager::UI::UIModularList(nullptr, services);
        // A row and its child are registered separately below, so each has an entry of its own in
        // the table.
        row = list->createItem(nullptr);
        child = list->createItem(row);
        view = new KeltoManager::UI::DMXPortView(&lua);
        handles.addZenthraNode(node);
        handles.addArtNetDevice(artnetDevice);
        // The responder is registered together with a controller, and its handle lasts as long as
        // that controller does.
        handles.addResponder(responder.get(), controller);
        handles.addRow(list, row);
        handles.addRow(list, child);
        viewHandle = handles.addPortView(view);
    }

    // The body runs before any member is destroyed, so these objects end while the table still
    // exists. The responder goes later, with its unique_ptr, after its controller.
    ~World()
    {
        delete node;
        delete artnetDevice;
        delete controller;
        delete list;
        delete otherList;
        delete view;
    }

    // Gives null for a name it doesn't know. The test data uses this for "null", and "stranger"
    // and "record" get their addresses in the test itself.
    const void* handle(const QString& name) const
    {
        if (name == QLatin1String("node"))
            return node.data();
        if (name == QLatin1String("Art-Net device"))
            return artnetDevice.data();
        if (name == QLatin1String("responder"))
            return responder.get();
        if (name == QLatin1String("row"))
            return row;
        if (name == QLatin1String("child row"))
            return child;
        if (name == QLatin1String("port view"))
            return viewHandle;
        return nullptr;
    }

    // The lookups that find the handle, each checked to give back the registered object.
    QStringList foundAs(const void* address) const
    {
        QStringList found;
        // The first half of each test matters for a null address: a lookup that answers null would
        // otherwise equal the address and count as found.
        if (handles.zenthraNode(address) && handles.zenthraNode(address) == address)
            found << "node";
        if (handles.artnetDevice(address) && handles.artnetDevice(address) == address)
            found << "Art-Net device";
        if (handles.responder(address) && handles.responder(address) == address)
            found << "responder";
        if (handles.row(address, list) && handles.row(address, list) == address)
            found << "row";
        if (handles.listOfRow(address))
            found << "row's list";
        if (handles.portView(address) && handles.portView(address)->object() == address)
            found << "port view";
        return found;
    }
};

// Each name must be one that handle() knows. A misspelt one would give null, which no lookup
// finds, and the check for surviving handles would fail.
const QStringList kNames{ "node", "Art-Net device", "responder", "row", "child row", "port view" };

} // namespace

class TestScriptHandles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void eachHandleIsFoundOnlyAsItsKind_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("node") << "node" << QStringList{ "node" };
        QTest::newRow("Art-Net device") << "Art-Net device" << QStringList{ "Art-Net device" };
        QTest::newRow("responder") << "responder" << QStringList{ "responder" };
        // A row answers to two lookups, by its list and for its list, so two names are expected.
        QTest::newRow("row") << "row" << QStringList{ "row", "row's list" };
        QTest::newRow("port view") << "port view" << QStringList{ "port view" };
        QTest::newRow("an address of nothing") << "stranger" << QStringList();
        // The node's config() address belongs to a registered object but was never registered
        // itself, so it must not lead to the node.
        QTest::newRow("a node's record") << "record" << QStringList();
        QTest::newRow("null") << "null" << QStringList();
    }

    // Scripts can hand back any address: only what was registered is found, and only by the
    // lookup of its own kind.
    void eachHandleIsFoundOnlyAsItsKind()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, found);
        World world;
        const void* address = world.handle(name);
        if (name == QLatin1String("stranger"))
            address = &world.stranger;
        else if (name == QLatin1String("record"))
            address = world.node->config();
        QCOMPARE(world.foundAs(address), found);
    }

    // A row is found for its own list only.
    void rowsBelongToTheirList()
    {
        World world;
        QCOMPARE(world.handles.row(world.row, world.list), world.row);
        QCOMPARE(world.handles.row(world.row, world.otherList), nullptr);
        // The cast gives both sides the same type, which QCOMPARE needs.
        QCOMPARE(world.handles.listOfRow(world.row), static_cast<KeltoManager::Lua::I_ScriptList*>(world.list));
    }

    // "ending" picks what is destroyed or removed, and "gone" holds the names from kNames that
    // must no longer be found. "controller", "row removed" and "list" are endings only, not
    // handles.
    void objectsLeaveWhenDestroyed_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QStringList>("gone");
        QTest::newRow("node destroyed") << "node" << QStringList{ "node" };
        QTest::newRow("Art-Net device destroyed") << "Art-Net device" << QStringList{ "Art-Net device" };
        // The responder object is still alive here; losing its controller is enough to end its
        // handle.
        QTest::newRow("responder's controller destroyed") << "controller" << QStringList{ "responder" };
        QTest::newRow("port view destroyed") << "port view" << QStringList{ "port view" };
        // Only the one entry goes. The child row must still be found, although its parent was
        // removed from the table.
        QTest::newRow("row removed") << "row removed" << QStringList{ "row" };
        QTest::newRow("list destroyed") << "list" << QStringList{ "row", "child row" };
    }

    // A handle whose object is gone is refused; every other handle stays valid.
    void objectsLeaveWhenDestroyed()
    {
        QFETCH(QString, ending);
        QFETCH(QStringList, gone);
        World world;
        // Addresses are taken before the ending, since handle() would give null for a deleted
        // object and the check would pass without testing the old address. Afterwards they serve
        // as plain values to look up.
        QHash<QString, const void*> before;
        for (const QString& name : kNames)
            before.insert(name, world.handle(name));

        if (ending == QLatin1String("node"))
            delete world.node;
        else if (ending == QLatin1String("Art-Net device"))
            delete world.artnetDevice;
        else if (ending == QLatin1String("controller"))
            delete world.controller;
        else if (ending == QLatin1String("port view"))
            delete world.view;
        else if (ending == QLatin1String("row removed"))
            world.handles.removeRow(world.row);
        else if (ending == QLatin1String("list"))
            delete world.list;

        for (const QString& name : kNames) {
            const QStringList found = world.foundAs(before.value(name));
            if (gone.contains(name)) {
                QVERIFY2(found.isEmpty() && !world.handles.listOfRow(before.value(name)), qPrintable(name));
            } else {
                // Survivors need only be found by some lookup; the exact kinds are checked in
                // eachHandleIsFoundOnlyAsItsKind.
                QVERIFY2(!found.isEmpty(), qPrintable(name));
            }
        }
    }
};

// Widgets need a GUI application object before they are constructed, so this isn't the guiless
// variant.
QTEST_MAIN(TestScriptHandles)
#include "tst_ScriptHandles.moc"
