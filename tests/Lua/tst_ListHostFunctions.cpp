/*
 * Runs Lua snippets against the host functions that let scripts build and style tree lists, then
 * checks both the values Lua gets back and the state of the Qt tree. A new fixture is set up
 * before each test run, with L naming its registered list. Scripts leave rows and results in Lua
 * globals, which the C++ side reads back with row() and value(). Table-driven tests paste a call
 * from their data into a script and compare the outcome as text. Tests that need a second list
 * register it under another name and delete it while the fixture is still alive.
 */
#include "Logging/Logging.h"
#include "UI/ModularList/UIModularList.h"
#include "common/LogCapture.h"
#include "common/ScriptedList.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QtTest>

#include <lua.hpp>

#include <memory>

using KeltoManager::UI::UIModularList;
using KeltoTest::ScriptedList;

namespace {

// Gives the map a cell keeps under Qt::UserRole. A cell without one yields an empty map, so
// callers can't tell "no map" from "empty map", and describeMap() turns both into an empty string.
QVariantMap cellMap(QTreeWidgetItem* row, int column) { return row->data(column, Qt::UserRole).toMap(); }

// "type:value" of each entry, sorted by key.
QString describeMap(const QVariantMap& map)
{
    // The type name is part of the text because the tests must tell a number from its text form:
    // the text 5 under key n becomes "n=QString:5", the integer 5 "n=int:5".
    QStringList entries;
    // QVariantMap iterates in key order, so expected strings must list keys by character code,
    // upper case before lower: borderB, borderC, borderL, and bgC before bgC2.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QVariant& value = it.value();
        QString text = value.toString();
        // name() gives #rrggbb and leaves out alpha. An invalid colour also comes out as #000000,
        // the same as black, so validity has to be tested separately.
        if (value.userType() == QMetaType::QColor)
            text = value.value<QColor>().name();
        // The three-argument arg() fills all places in one pass, so a percent sign in a value is
        // not taken for another placeholder.
        entries.append(QStringLiteral("%1=%2:%3").arg(it.key(), QString::fromLatin1(value.typeName()), text));
    }
    return entries.join(' ');
}

} // namespace

// QVERIFY2 returns from the enclosing function on failure, so this belongs directly in void test
// functions, not in helpers that return a value. On failure the reporter's texts become the
// message. The fixture expression is expanded twice and should have no side effects.
#define RUN(fixture, code) QVERIFY2((fixture).run(code), qPrintable((fixture).reporter.texts().join('\n')))

// Qt Test finds the tests as private slots and pairs each one with the slot of the same name plus
// _data. A test and its data slot must therefore be renamed together.
class TestListHostFunctions : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedList> fx;

private Q_SLOTS:
    void initTestCase()
    {
        // Qt needs this call to register resources that are linked in from a static library. The
        // macro declares a function, so it has to be used outside any namespace.
        Q_INIT_RESOURCE(keltoresources);
        KeltoManager::Logging::initLogging(false);
    }

    // Qt Test calls this before every data row, not just before every test function, so Lua
    // globals and tree rows from one row can't reach the next.
    void init()
    {
        fx = std::make_unique<ScriptedList>();
        // outcome() tells "returned nothing" from "returned nil": table.pack stores the number of
        // results in n, so an empty return gives 'none' while a single nil gives 'nil'. Further
        // results are ignored.
        RUN(*fx, R"(
            L = 'zenthraModularList'
            function outcome(...)
              local results = table.pack(...)
              if results.n == 0 then return 'none' end
              return tostring(results[1])
            end
        )");
    }

    void cleanup() { fx.reset(); }

    void refusedTargets_data()
    {
        // X and R in a call are placeholders for the list and the row. The replacement is
        // case-sensitive and hits every occurrence, so a new call must not contain a capital X or
        // R elsewhere; the lower-case 'x' arguments stay as they are.
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("expected");
        // The expected text depends on the function: some answer a refused target with a value
        // such as 0 or false, others push no result at all, which outcome() reports as 'none'.
        QTest::newRow("getItemCount") << "_ml_getItemCount(X, R)" << "0";
        QTest::newRow("setItemColumnText") << "_ml_setItemColumnText(X, R, 0, 'x')" << "false";
        QTest::newRow("getItemColumnText") << "_ml_getItemColumnText(X, R, 0)" << "none";
        QTest::newRow("setItemColumnTextColor") << "_ml_setItemColumnTextColor(X, R, 0, 1, 2, 3)" << "false";
        QTest::newRow("setItemColumnTextBackgroundColor") << "_ml_setItemColumnTextBackgroundColor(X, R, 0, 1, 2, 3)"
                                                          << "false";
        QTest::newRow("setItemColumnTextStyle") << "_ml_setItemColumnTextStyle(X, R, 0, 1)" << "false";
        QTest::newRow("createItem under the row") << "_ml_createItem(X, R)" << "none";
        // R fills both the parent and the node argument here, so one replacement serves both.
        QTest::newRow("createItem_zt under the row") << "_ml_createItem_zt(X, R, R)" << "none";
        QTest::newRow("deleteItem") << "_ml_deleteItem(X, R)" << "false";
        QTest::newRow("isExpanded") << "_ml_isExpanded(X, R)" << "none";
        QTest::newRow("setColumnImage") << "_ml_setColumnImage(X, R, 0, 'x')" << "none";
        QTest::newRow("setColumnImageColor") << "_ml_setColumnImageColor(X, R, 0, 'x', 1, 2, 3)" << "none";
        QTest::newRow("createPortView") << "_dlgl_createPortView(X, R, 8)" << "none";
        QTest::newRow("setItemHeight") << "_ml_setItemHeight(X, R, 40)" << "none";
        QTest::newRow("setItemData") << "_ml_setItemData(X, R, 0, 'edit_field', 'button')" << "none";
        QTest::newRow("setItemIcon") << "_ml_setItemIcon(X, R, 0, 'null')" << "none";
    }

    // An unregistered list, a row that was deleted (with its parent, or by itself) and a row
    // of another list all give the unregistered-list result and change nothing.
    void refusedTargets()
    {
        QFETCH(QString, call);
        QFETCH(QString, expected);
        // Created without a parent, so this function owns the list and deletes it at the end.
        auto* other = new UIModularList(nullptr, fx->services());
        fx->host->setModularList(QStringLiteral("rdmConfigPanel"), other);
        // Deleting parent takes child with it, but the Lua globals still hold the old row values.
        // Those stale values are what the calls below pass in. keep is the one row of L that
        // survives.
        RUN(*fx, R"(
            keep = _ml_createItem(L, nil)
            parent = _ml_createItem(L, nil)
            child = _ml_createItem(L, parent)
            single = _ml_createItem(L, nil)
            foreign = _ml_createItem('rdmConfigPanel', nil)
            _ml_deleteItem(L, parent)
            _ml_deleteItem(L, single)
        )");
        // The first pair joins a live row with an unknown list name, so the list alone is at
        // fault. The other four name a registered list and vary the row.
        const struct {
            const char* list;
            const char* row;
        } targets[] = { { "'unregistered'", "keep" }, { "L", "parent" }, { "L", "child" }, { "L", "single" },
                        { "L", "foreign" } };
        for (const auto& target : targets) {
            QString code = call;
            // With the targets L and parent, "_ml_getItemCount(X, R)" turns into
            // "_ml_getItemCount(L, parent)", which must give "0".
            code.replace('X', QLatin1String(target.list)).replace('R', QLatin1String(target.row));
            RUN(*fx, QStringLiteral("result = outcome(%1)").arg(code));
            // The message names the finished call, since one data row covers five targets and the
            // row's tag alone would not show which one failed.
            QVERIFY2(fx->value("result") == expected, qPrintable(code + " gave " + fx->value("result")));
        }
        // Three top-level rows were made in L and two deleted, which leaves keep. Its missing
        // children and empty text show that no refused createItem or setItemColumnText call fell
        // through to it.
        QCOMPARE(fx->list().tree()->topLevelItemCount(), 1);
        QCOMPARE(fx->list().tree()->topLevelItem(0)->childCount(), 0);
        QCOMPARE(fx->list().tree()->topLevelItem(0)->text(0), QString());
        // The foreign row must survive too: deleteItem was called on it through the wrong list.
        QCOMPARE(other->tree()->topLevelItemCount(), 1);
        delete other;
    }

    void nilRows_data()
    {
        // These calls are assigned directly, without outcome(), so "nil" here covers both a nil
        // result and no result.
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("expected");
        // Of the three rows the test creates, one is a child, so the top-level count is 2.
        QTest::newRow("getItemCount counts top-level rows") << "_ml_getItemCount(L, nil)" << "2";
        // A nil row gives an empty string, unlike a deleted or foreign row, for which the same
        // function returns nothing.
        QTest::newRow("getItemColumnText") << "_ml_getItemColumnText(L, nil, 0)" << "";
        QTest::newRow("setItemColumnText") << "_ml_setItemColumnText(L, nil, 0, 'x')" << "false";
        QTest::newRow("deleteItem") << "_ml_deleteItem(L, nil)" << "false";
        // "NULL" is how value() shows a null pointer, which keeps it apart from Lua's nil.
        QTest::newRow("createPortView gives a null context") << "_dlgl_createPortView(L, nil, 8)" << "NULL";
        QTest::newRow("column count") << "_ml_getColumnCount(L)" << "6";
        QTest::newRow("column count of an unregistered list") << "_ml_getColumnCount('nope')" << "nil";
    }

    void nilRows()
    {
        QFETCH(QString, call);
        QFETCH(QString, expected);
        // Lua needs no separator between statements, so three calls fit on one line.
        RUN(*fx, "a = _ml_createItem(L, nil) _ml_createItem(L, a) _ml_createItem(L, nil)");
        RUN(*fx, QStringLiteral("result = %1").arg(call));
        QCOMPARE(fx->value("result"), expected);
    }

    void childRowsAreEditable()
    {
        RUN(*fx, "parent = _ml_createItem(L, nil) child = _ml_createItem(L, parent) count = _ml_getItemCount(L, parent)");
        QTreeWidgetItem* parent = fx->row("parent");
        QVERIFY(!(parent->flags() & Qt::ItemIsEditable));
        // Comparing the whole flag set proves that a child differs from its parent by the editable
        // flag and nothing else.
        QCOMPARE(fx->row("child")->flags(), parent->flags() | Qt::ItemIsEditable);
        QCOMPARE(fx->row("child")->parent(), parent);
        QCOMPARE(fx->value("count"), QStringLiteral("1"));
    }

    // The node's address is kept whole: a 32-bit store would cut 64-bit heap addresses.
    void nodeRowKeepsTheFullAddress()
    {
        lua_State* state = fx->deviceList->state();
        // The value needs 47 bits; cut to 32 it would read 0x34567890 and the comparison would
        // fail. It points at no object, so it is good only as a number.
        const quintptr address = quintptr(0x7f12'3456'7890ull);
        // lua_setglobal pops the value pushed here, which leaves the Lua stack balanced.
        lua_pushlightuserdata(state, reinterpret_cast<void*>(address));
        lua_setglobal(state, "node");
        RUN(*fx, "row = _ml_createItem_zt(L, nil, node)");
        QCOMPARE(cellMap(fx->row("row"), 0).value("zenthra_device").toULongLong(), qulonglong(address));
    }

    void setItemData_data()
    {
        // map is the describeMap() text of column 1 and display its display role, where an invalid
        // QVariant means that none was set.
        QTest::addColumn<QString>("calls");
        QTest::addColumn<QString>("map");
        QTest::addColumn<QVariant>("display");

        // The item keeps the text when the integer compares equal to it; readers convert.
        QTest::newRow("integer") << "_ml_setItemData(L, row, 1, 'n', 5)" << "n=QString:5" << QVariant();
        QTest::newRow("numeric text") << "_ml_setItemData(L, row, 1, 'n', '7')" << "n=QString:7" << QVariant();
        QTest::newRow("integral float") << "_ml_setItemData(L, row, 1, 'n', 3.0)" << "n=int:3" << QVariant();
        // A fraction is not rounded or truncated to 2: the stored integer is 0.
        QTest::newRow("float") << "_ml_setItemData(L, row, 1, 'n', 2.5)" << "n=int:0" << QVariant();
        QTest::newRow("text") << "_ml_setItemData(L, row, 1, 'n', 'In,Out')" << "n=QString:In,Out" << QVariant();
        // Booleans and nil leave no entry behind, not even an empty one.
        QTest::newRow("boolean") << "_ml_setItemData(L, row, 1, 'n', true)" << "" << QVariant();
        QTest::newRow("nil") << "_ml_setItemData(L, row, 1, 'n', nil)" << "" << QVariant();
        // The number is too large for an int, so the map holds the int maximum while the display
        // role keeps the full 64-bit value.
        QTest::newRow("long display") << "_ml_setItemData(L, row, 1, 'DisplayRole_long', '12345678901')"
                                      << "DisplayRole_long=int:2147483647" << QVariant(12345678901ll);
        // Text that is no number stays as text in the map but displays as 0.
        QTest::newRow("long display of no number") << "_ml_setItemData(L, row, 1, 'DisplayRole_long', 'x')"
                                                   << "DisplayRole_long=QString:x" << QVariant(0ll);
        QTest::newRow("text display") << "_ml_setItemData(L, row, 1, 'DisplayRole_string', 'Rack')"
                                      << "DisplayRole_string=QString:Rack" << QVariant(QStringLiteral("Rack"));
        // Setting edit_field also fills in borders, colours, canEdit and customColor, which
        // scripts don't pass themselves.
        QTest::newRow("editor kind brings the default style")
            << "_ml_setItemData(L, row, 1, 'edit_field', 'int_spin')"
            << "bgC=QColor:#2d2d2d borderB=int:1 borderC=QColor:#6e6e6e borderL=int:1 borderR=int:1 borderT=int:1 "
               "canEdit=bool:true customColor=bool:true edit_field=QString:int_spin"
            << QVariant();
        // White takes customColor away, as the first row of backgroundColour_data() shows; naming
        // an editor kind again must bring it back.
        QTest::newRow("editor kind after white restores the custom colours")
            << "_ml_setItemData(L, row, 1, 'edit_field', 'string')\n"
               "_ml_setItemColumnTextBackgroundColor(L, row, 1, 255, 255, 255)\n"
               "_ml_setItemData(L, row, 1, 'edit_field', 'int_spin')"
            << "bgC=QColor:#2d2d2d borderB=int:1 borderC=QColor:#6e6e6e borderL=int:1 borderR=int:1 borderT=int:1 "
               "canEdit=bool:true customColor=bool:true edit_field=QString:int_spin"
            << QVariant();
    }

    void setItemData()
    {
        QFETCH(QString, calls);
        QFETCH(QString, map);
        QFETCH(QVariant, display);
        RUN(*fx, "row = _ml_createItem(L, nil)\n" + calls);
        QTreeWidgetItem* row = fx->row("row");
        QCOMPARE(describeMap(cellMap(row, 1)), map);
        QCOMPARE(row->data(1, Qt::DisplayRole), display);
    }

    void backgroundColour_data()
    {
        // White acts as a reset rather than a colour. For other colours the result depends on what
        // the map already holds, so the rows start from no map, a coloured cell, a plain map and
        // an editor cell.
        QTest::addColumn<QString>("calls");
        QTest::addColumn<QString>("map");
        QTest::addColumn<QString>("result");

        QTest::newRow("white removes the custom colours")
            << "_ml_setItemData(L, row, 1, 'edit_field', 'string')\n"
               "result = _ml_setItemColumnTextBackgroundColor(L, row, 1, 255, 255, 255)"
            << "bgC=QColor:#2d2d2d borderB=int:1 borderC=QColor:#6e6e6e borderL=int:1 borderR=int:1 borderT=int:1 "
               "canEdit=bool:true edit_field=QString:string"
            << "true";
        // The call succeeds with nothing to remove and must not create a map.
        QTest::newRow("white on a cell without a map") << "result = _ml_setItemColumnTextBackgroundColor(L, row, 1, 255, 255, 255)"
                                                       << "" << "true";
        QTest::newRow("colour on a cell without a map")
            << "result = _ml_setItemColumnTextBackgroundColor(L, row, 1, 10, 20, 30)"
            << "bgC2=QColor:#0a141e borderC=QColor:#0a141e customColor=bool:true" << "true";
        // borderC keeps the first colour, 10, 20, 30 or #0a141e, while bgC2 moves on to 40, 50, 60
        // or #28323c.
        QTest::newRow("a second colour changes the inside only")
            << "_ml_setItemColumnTextBackgroundColor(L, row, 1, 10, 20, 30)\n"
               "result = _ml_setItemColumnTextBackgroundColor(L, row, 1, 40, 50, 60)"
            << "bgC2=QColor:#28323c borderC=QColor:#0a141e customColor=bool:true" << "true";
        // The plain map has no customColor key and is replaced as a whole, so raw_input is lost.
        QTest::newRow("colour on a plain map drops its keys")
            << "_ml_setItemData(L, row, 1, 'raw_input', 'x')\n"
               "result = _ml_setItemColumnTextBackgroundColor(L, row, 1, 10, 20, 30)"
            << "bgC2=QColor:#0a141e borderC=QColor:#0a141e customColor=bool:true" << "true";
        // An editor cell already carries customColor, like a cell coloured before, and here too
        // bgC2 alone changes: the other style keys and the grey border stay.
        QTest::newRow("colour on an editor cell")
            << "_ml_setItemData(L, row, 1, 'edit_field', 'string')\n"
               "result = _ml_setItemColumnTextBackgroundColor(L, row, 1, 10, 20, 30)"
            << "bgC=QColor:#2d2d2d bgC2=QColor:#0a141e borderB=int:1 borderC=QColor:#6e6e6e borderL=int:1 "
               "borderR=int:1 borderT=int:1 canEdit=bool:true customColor=bool:true edit_field=QString:string"
            << "true";
        // The word "invalid" in this tag matters: backgroundColour() looks for it to decide on its
        // extra check.
        QTest::newRow("a component out of range gives an invalid colour")
            << "result = _ml_setItemColumnTextBackgroundColor(L, row, 1, 300, 0, 0)"
            << "bgC2=QColor:#000000 borderC=QColor:#000000 customColor=bool:true" << "true";
    }

    void backgroundColour()
    {
        QFETCH(QString, calls);
        QFETCH(QString, map);
        QFETCH(QString, result);
        RUN(*fx, "row = _ml_createItem(L, nil)\n" + calls);
        QCOMPARE(describeMap(cellMap(fx->row("row"), 1)), map);
        QCOMPARE(fx->value("result"), result);
        // The map text can't tell an invalid colour from black, so this row also asks the stored
        // colour itself.
        if (QByteArray(QTest::currentDataTag()).contains("invalid"))
            QVERIFY(!cellMap(fx->row("row"), 1).value("bgC2").value<QColor>().isValid());
    }

    void textStyle_data()
    {
        // The low bits of style are flags, 1 for bold and 2 for italic, and the next byte is the
        // point size. 0x0A01 is therefore bold at 10 points, and 3 is bold italic with size byte
        // 0, which keeps the current size.
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("weight");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<int>("pointSize");
        QTest::newRow("bold italic keeps the size") << 3 << int(QFont::Bold) << true << 7;
        QTest::newRow("bold of 10 points") << 0x0A01 << int(QFont::Bold) << false << 10;
        QTest::newRow("plain") << 0 << int(QFont::Normal) << false << 7;
        QTest::newRow("italic of 12 points") << 0x0C02 << int(QFont::Normal) << true << 12;
    }

    void textStyle()
    {
        QFETCH(int, style);
        QFETCH(int, weight);
        QFETCH(bool, italic);
        QFETCH(int, pointSize);
        RUN(*fx, "row = _ml_createItem(L, nil)");
        QFont start;
        // None of the styles asks for 7 points, so a result of 7 can only mean that the size was
        // kept.
        start.setPointSize(7);
        fx->row("row")->setData(1, Qt::FontRole, start);
        RUN(*fx, QStringLiteral("result = _ml_setItemColumnTextStyle(L, row, 1, %1)").arg(style));
        const QFont font = fx->row("row")->data(1, Qt::FontRole).value<QFont>();
        QCOMPARE(fx->value("result"), QStringLiteral("true"));
        QCOMPARE(font.weight(), weight);
        QCOMPARE(font.italic(), italic);
        QCOMPARE(font.pointSize(), pointSize);
    }

    void cellSettings()
    {
        // Order matters in this script: child gets a height before -1 clears it, and before and
        // after are read on either side of _ml_expand. Column 7 lies outside the three columns set
        // up, and sizing it must not add columns.
        RUN(*fx, R"(
            _ml_setColumnCount(L, 3)
            _ml_setColumnSize(L, 1, 123)
            _ml_setColumnSize(L, 7, 99)
            row = _ml_createItem(L, nil)
            child = _ml_createItem(L, row)
            _ml_setItemHeight(L, row, 40)
            _ml_setItemHeight(L, child, 40)
            _ml_setItemHeight(L, child, -1)
            _ml_setItemIconSize(L, row, 2, 16, 12)
            _ml_setItemTextAlignment(L, row, 1, 0x84)
            _ml_setItemColumnText(L, row, 0, 'Node')
            text = _ml_getItemColumnText(L, row, 0)
            _ml_setItemColumnTextColor(L, row, 0, 1, 2, 3)
            _ml_setItemSelected(L, row, true)
            before = _ml_isExpanded(L, row)
            _ml_expand(row)
            after = _ml_isExpanded(L, row)
            _ml_setHidden(child, true)
        )");
        QTreeWidget* tree = fx->list().tree();
        QTreeWidgetItem* row = fx->row("row");
        QCOMPARE(tree->columnCount(), 3);
        QCOMPARE(tree->header()->sectionSize(1), 123);
        // Only the height is set; the width of the hint stays 0.
        QCOMPARE(row->data(0, Qt::SizeHintRole).toSize(), QSize(0, 40));
        // A height of -1 removes the hint altogether instead of storing a negative size.
        QVERIFY(!fx->row("child")->data(0, Qt::SizeHintRole).isValid());
        // The icon size is kept as the size hint of its own column, apart from the row height in
        // column 0.
        QCOMPARE(row->sizeHint(2), QSize(16, 12));
        QCOMPARE(row->data(1, Qt::TextAlignmentRole).toInt(), 0x84);
        // Setting an alignment also leaves a marker in the cell's map, beside the alignment role
        // itself.
        QCOMPARE(cellMap(row, 1).value("text_alignment").toBool(), true);
        QCOMPARE(fx->value("text"), QStringLiteral("Node"));
        QCOMPARE(row->foreground(0).color(), QColor(1, 2, 3));
        QVERIFY(row->isSelected());
        QCOMPARE(fx->value("before"), QStringLiteral("false"));
        QCOMPARE(fx->value("after"), QStringLiteral("true"));
        QVERIFY(fx->row("child")->isHidden());
    }

    // Rows of every registered list can be expanded and hidden; addresses no list holds are
    // ignored.
    void expandAndHideCheckEveryList()
    {
        auto* other = new UIModularList(nullptr, fx->services());
        fx->host->setModularList(QStringLiteral("artnetDeviceList"), other);
        // _ml_expand and _ml_setHidden take no list name, so the host has to find the row among
        // the registered lists. The deleted row, nil and 7 match no row and must neither raise an
        // error nor touch memory.
        RUN(*fx, R"(
            a = _ml_createItem('artnetDeviceList', nil)
            _ml_createItem('artnetDeviceList', a)
            gone = _ml_createItem(L, nil)
            _ml_createItem(L, gone)
            _ml_deleteItem(L, gone)
            _ml_expand(a)
            _ml_setHidden(a, true)
            _ml_expand(gone)
            _ml_setHidden(gone, true)
            _ml_expand(nil)
            _ml_setHidden(7, true)
        )");
        QVERIFY(fx->row("a")->isExpanded());
        QVERIFY(fx->row("a")->isHidden());
        delete other;
        // The row behind a died with its list, so the same Lua value is now a stale address. From
        // here on fx->row("a") must not be dereferenced.
        RUN(*fx, "_ml_expand(a) _ml_setHidden(a, false) count = _ml_getColumnCount('artnetDeviceList')");
        QCOMPARE(fx->value("count"), QStringLiteral("nil"));
    }

    // The registry holds lists by guarded pointer: one that is gone reads as unregistered.
    void setModularListReplaces()
    {
        KeltoManager::UI::ListServices services;
        services.lua = fx->host.get();
        services.resources = &fx->resources;
        // first lives on the stack until the function ends, while second is on the heap so that it
        // can be destroyed midway.
        KeltoManager::UI::UIModularList first(nullptr, services);
        auto* second = new KeltoManager::UI::UIModularList(nullptr, services);
        // Capturing has to start before the first registration, because the check below reads the
        // first captured line.
        KeltoTest::LogCapture log("LUA");
        fx->host->setModularList(QStringLiteral("artnetDeviceList"), &first);
        fx->host->setModularList(QStringLiteral("artnetDeviceList"), second);
        QCOMPARE(fx->host->modularList(QStringLiteral("artnetDeviceList")), static_cast<KeltoManager::Lua::I_ScriptList*>(second));
        QVERIFY(!fx->host->modularList(QStringLiteral("rdmConfigPanel")));
        // The address is expected in lower-case hexadecimal without padding, as arg() with base 16
        // writes it.
        QCOMPARE(log.lines().first(), QStringLiteral("debug: Added ModularList to ML vector [artnetDeviceList:(0x%1)]")
                                          .arg(quintptr(&first), 0, 16));
        delete second;
        QVERIFY(!fx->host->modularList(QStringLiteral("artnetDeviceList")));
        // first is still alive but was replaced under its name, and second is gone, so the
        // fixture's own list is the one left.
        QCOMPARE(fx->host->registeredLists(), QList<KeltoManager::Lua::I_ScriptList*>{ &fx->list() });
    }

    void icons()
    {
        RUN(*fx, R"(
            a = _ml_createItem(L, nil)
            b = _ml_createItem(L, nil)
            _ml_setItemIcon(L, a, 0, 'null')
            _ml_setItemIcon(L, b, 0, 'null')
            _ml_setItemIcon(L, a, 1, 'lamp')
            _ml_setItemIcon(L, b, 1, 'lamp')
        )");
        // Copies of one QIcon share a cache key, whereas icons built separately from the same
        // picture get different ones. Equal keys therefore show that rows share an icon.
        QCOMPARE(fx->row("a")->icon(0).cacheKey(), fx->row("b")->icon(0).cacheKey());
        QVERIFY(fx->row("a")->icon(0).isNull());
        QCOMPARE(fx->row("a")->icon(1).cacheKey(), fx->row("b")->icon(1).cacheKey());
    }

    // A picture set again reuses its label, and tinted pictures take the colour where the
    // picture is opaque.
    void columnImages()
    {
        // The alias must be in place before the script asks for 'lamp', so that the lookup ends at
        // a real texture.
        fx->resources.aliases.insert(QStringLiteral(":/img/lamp.png"), QStringLiteral(":/textures/RDM_ON.png"));
        RUN(*fx, R"(
            row = _ml_createItem(L, nil)
            first = _ml_setColumnImage(L, row, 2, 'lamp')
        )");
        QTreeWidget* tree = fx->list().tree();
        // The picture is a label placed over the cell, not an item icon, so it is fetched as the
        // item's widget; the cast gives null if the widget is of another kind.
        auto* label = qobject_cast<QLabel*>(tree->itemWidget(fx->row("row"), 2));
        QVERIFY(label);
        QCOMPARE(fx->value("first"), QStringLiteral("true"));
        // This point lies in the opaque part of the picture and is white before tinting, which
        // makes the colour change below visible.
        QCOMPARE(label->pixmap(Qt::ReturnByValue).toImage().pixelColor(20, 32), QColor(Qt::white));

        RUN(*fx, "second = _ml_setColumnImageColor(L, row, 2, 'lamp', 0, 120, 250)");
        // The same pointer proves that the second call changed the existing label instead of
        // putting a new one in the cell.
        QCOMPARE(tree->itemWidget(fx->row("row"), 2), label);
        QCOMPARE(fx->value("second"), QStringLiteral("true"));
        QCOMPARE(label->pixmap(Qt::ReturnByValue).toImage().pixelColor(20, 32), QColor(0, 120, 250));
        // The corner is transparent in the picture and must stay so: a tint that filled the whole
        // rectangle would fail here.
        QCOMPARE(label->pixmap(Qt::ReturnByValue).toImage().pixelColor(0, 0).alpha(), 0);
        QVERIFY(label->testAttribute(Qt::WA_TranslucentBackground));
    }
};

// Supplies main() with the application object that the widgets need. The class is declared in a
// .cpp file, so the moc output has to be included after it.
QTEST_MAIN(TestListHostFunctions)
#include "tst_ListHostFunctions.moc"
