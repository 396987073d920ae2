/*
 * Drives a scripted tree list the way a user would and checks what comes out: the editor that
 * opens, the events two scripts receive, the signals the list emits and the pixels it paints. A
 * test builds one parent and one child through prepare(), adds the cell data under test, clicks or
 * types, then compares the recorded events as ordered strings. The fixture is rebuilt for each
 * test and data row, while the read-only flag is global and is put back in cleanup(). Event lists
 * are usually cleared just before the action, so that only its own effects are compared.
 */
#include "Application/Application.h"
#include "Logging/Logging.h"
#include "UI/ModularList/UIModularList.h"
#include "UI/ModularList/WideSpinBox.h"
#include "UI/PortView/DMXPortView.h"
#include "common/LogCapture.h"
#include "common/ScriptedList.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegExpValidator>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using KeltoManager::UI::UIModularList;
using KeltoTest::ScriptedList;

namespace {

// Two columns of 150 pixels before the edited one; `row` is a child (children are editable),
// its column 2 reads "old".
const char* const kRows = R"(
    L = 'zenthraModularList'
    _ml_setColumnCount(L, 4)
    for c = 0, 3 do _ml_setColumnSize(L, c, 150) end
    parent = _ml_createItem(L, nil)
    row = _ml_createItem(L, parent)
    _ml_expand(parent)
    _ml_setItemColumnText(L, row, 2, 'old')
)";

// Flattens an editor into one string so that a single QCOMPARE covers kind, limits, validator,
// alignment and font, and a mismatch prints all of them at once. A null editor becomes "none",
// which lets the tables also expect that nothing opens.
QString describeEditor(QWidget* editor)
{
    if (!editor)
        return QStringLiteral("none");
    // The suffix is added only when the font family differs, so an expected string without "
    // font?" also asserts the font.
    const QString font = editor->font().family() == QLatin1String("Droid Sans Mono") ? QString() : QStringLiteral(" font?");
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        // The exact class name is compared because qobject_cast accepts subclasses too. Qt's
        // default delegate edits text in a subclass of QLineEdit, which therefore reads "standard
        // line" instead of "line".
        const QString kind = QLatin1String(line->metaObject()->className()) == QLatin1String("QLineEdit")
                                 ? QStringLiteral("line")
                                 : QStringLiteral("standard line");
        return QStringLiteral("%1 max=%2 validator=%3 centred=%4%5")
            .arg(kind)
            .arg(line->maxLength())
            .arg(line->validator() ? "yes" : "no")
            .arg(line->alignment() == Qt::AlignCenter ? "yes" : "no", font);
    }
    // The casts pick one integer overload of arg() whatever type the spin box returns, so a range
    // from 2 to 99 prints as "2..99".
    if (auto* spin = qobject_cast<KeltoManager::UI::WideSpinBox*>(editor))
        return QStringLiteral("spin %1..%2 centred=%3%4")
            .arg(qlonglong(spin->minimum()))
            .arg(qlonglong(spin->maximum()))
            .arg(spin->alignment() == Qt::AlignCenter ? "yes" : "no", font);
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items.append(combo->itemText(i));
        // Joining with a bar keeps empty entries visible: the items a, empty and b read "a||b".
        return QStringLiteral("combo [%1] at %2%3").arg(items.join('|')).arg(combo->currentIndex()).arg(font);
    }
    return QString::fromLatin1(editor->metaObject()->className());
}

} // namespace

// A macro and not a function, because QVERIFY2 returns from the function it is expanded in; here
// that has to be the test itself, so that it stops at a failed script.
#define RUN(fixture, code) QVERIFY2((fixture).run(code), qPrintable((fixture).reporter.texts().join('\n')))

// QtTest runs the private slots in order of declaration and feeds a slot from the slot of the same
// name ending in _data. init() and cleanup() run around each data row, not just around each
// function.
class TestModularList : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedList> fx;

    // Builds the common rows, applies the cell setup and returns the child item. The setup can use
    // L, parent and row, which the first part leaves as Lua globals. Naming the two items lets
    // expected events spell them as "row" or "parent". Column 2 is the cell most tests act on,
    // column 3 the one for buttons.
    QTreeWidgetItem* prepare(const QString& cellSetup)
    {
        // Both parts run as one script, with the rows first, since the setup refers to them.
        fx->run(QString::fromLatin1(kRows) + cellSetup);
        fx->name("row");
        fx->name("parent");
        return fx->row("row");
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Registers the compiled-in resources explicitly, which Qt needs when they are linked from
        // a static library. It has to happen before a test loads an image or font from them.
        Q_INIT_RESOURCE(keltoresources);
        KeltoManager::Logging::initLogging(false);
    }

    // A new list and new scripts for each data row, so handlers redefined by one test and events
    // recorded by it do not reach the next.
    void init() { fx = std::make_unique<ScriptedList>(); }

    void cleanup()
    {
        // The flag is global and outlives the fixture. Resetting it here also covers a test that
        // returned early at a failed check.
        KeltoManager::readOnlyMode = false;
        fx.reset();
    }

    // Each row gives the script that sets up the cell, the mode, the description expected from
    // describeEditor() and the error messages the click may log.
    void editorFactory_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QStringList>("errors");

        // The second place is filled in as raw Lua, so strings bring their own quotes and numbers
        // stay numbers. The key 'edit_field' is set last in rows that also need a range or items.
        const QString data = QStringLiteral("_ml_setItemData(L, row, 2, '%1', %2)\n");
        QTest::newRow("string") << data.arg("edit_field", "'string'") << false
                                << "line max=32 validator=no centred=yes" << QStringList();
        // 32767 is QLineEdit's own default length: an address is limited by its validator, not by
        // a maximum length.
        QTest::newRow("address") << data.arg("edit_field", "'ip_string'") << false
                                 << "line max=32767 validator=yes centred=yes" << QStringList();
        // The minimum is given as a string and the maximum as a number; both forms have to end up
        // in the range 2..99.
        QTest::newRow("spin with range") << data.arg("edit_field_min", "'2'") + data.arg("edit_field_max", "99")
                                                + data.arg("edit_field", "'int_spin'")
                                         << false << "spin 2..99 centred=yes" << QStringList();
        QTest::newRow("spin without range") << data.arg("edit_field", "'int_spin'") << false << "spin 0..0 centred=yes"
                                            << QStringList();
        QTest::newRow("combo at its index") << data.arg("combo_items", "'In,Out'") + data.arg("combo_index", "1")
                                                   + data.arg("edit_field", "'combobox'")
                                            << false << "combo [In|Out] at 1" << QStringList();
        // Splitting must keep the empty part: 'a,,b' gives three items, and index 0 is current
        // because "old" is not among them.
        QTest::newRow("combo keeps empty items") << data.arg("combo_items", "'a,,b'") + data.arg("edit_field", "'combobox'")
                                                 << false << "combo [a||b] at 0" << QStringList();
        // No index is given, so the cell's text "old" is looked up in the items and found at index
        // 1.
        QTest::newRow("combo takes the cell's text")
            << data.arg("combo_items", "'In,old'") + data.arg("edit_field", "'combobox'") << false
            << "combo [In|old] at 1" << QStringList();
        // A kind that is not recognised still opens Qt's standard editor, without centring, and
        // logs one error.
        QTest::newRow("unknown kind") << data.arg("edit_field", "'spin'") << false
                                      << "standard line max=32767 validator=no centred=no"
                                      << QStringList{ "No edit type specified" };
        QTest::newRow("disabled") << data.arg("edit_field", "'string'") + data.arg("btn_state", "'disabled'") << false
                                  << "none" << QStringList();
        QTest::newRow("no editor kind set") << data.arg("raw_input", "'x'") << false << "none" << QStringList();
        QTest::newRow("read-only mode") << data.arg("edit_field", "'string'") << true << "none" << QStringList();
    }

    void editorFactory()
    {
        QFETCH(QString, cell);
        QFETCH(bool, readOnly);
        QFETCH(QString, editor);
        QFETCH(QStringList, errors);
        QTreeWidgetItem* row = prepare(cell);
        // Set after the rows are built, so the click is what meets the read-only mode.
        KeltoManager::readOnlyMode = readOnly;
        // Capturing starts after the setup, so only messages logged from the click onwards are
        // compared.
        KeltoTest::LogCapture log("MODULARLIST");
        fx->click(row, 2);
        QCOMPARE(describeEditor(ScriptedList::openEditor(fx->list())), editor);
        QCOMPARE(log.messages(spdlog::level::err), errors);
    }

    // Acceptable text can be committed, Intermediate text may still become an address by typing
    // on, and Invalid text is refused by the line edit as it is typed. The states are stored as
    // int to fit a plain test column.
    void addressValidator_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("state");
        QTest::newRow("address") << "192.168.1.20" << int(QValidator::Acceptable);
        QTest::newRow("zeros and leading zeros") << "000.01.0.255" << int(QValidator::Acceptable);
        QTest::newRow("limits") << "255.249.200.199" << int(QValidator::Acceptable);
        // 256 and 260 lie just past the limit in different digits, so a pattern that restricts
        // only the last or only the middle digit would let one of them through.
        QTest::newRow("256") << "256.1.1.1" << int(QValidator::Invalid);
        QTest::newRow("260") << "1.260.1.1" << int(QValidator::Invalid);
        QTest::newRow("four digits") << "1000.1.1.1" << int(QValidator::Invalid);
        QTest::newRow("five parts") << "1.2.3.4.5" << int(QValidator::Invalid);
        QTest::newRow("letters") << "a.b.c.d" << int(QValidator::Invalid);
        QTest::newRow("blank inside") << "1.2 .3.4" << int(QValidator::Invalid);
        QTest::newRow("three parts") << "1.2.3" << int(QValidator::Intermediate);
        QTest::newRow("trailing dot") << "10.0.0." << int(QValidator::Intermediate);
        // Empty has to be Intermediate, otherwise the user could not clear the field before typing
        // a new address.
        QTest::newRow("empty") << "" << int(QValidator::Intermediate);
    }

    void addressValidator()
    {
        QFETCH(QString, text);
        QFETCH(int, state);
        // The validator is taken from the editor that a click opens, so the test covers the way it
        // is attached as well as its pattern.
        QTreeWidgetItem* row = prepare(QStringLiteral("_ml_setItemData(L, row, 2, 'edit_field', 'ip_string')"));
        fx->click(row, 2);
        auto* line = qobject_cast<QLineEdit*>(ScriptedList::openEditor(fx->list()));
        QVERIFY(line && line->validator());
        // validate() takes the cursor position by reference and may change it, so a variable is
        // needed.
        int position = 0;
        QCOMPARE(int(line->validator()->validate(text, position)), state);
    }

    // A row holds the setup, the typed text, the closing steps separated by commas, the events for
    // the scripts, the signal flattened to text and the cell's text afterwards.
    void closePaths_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("close");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("editEvent");
        QTest::addColumn<QString>("cellText");

        const QString data = QStringLiteral("_ml_setItemData(L, row, 2, '%1', %2)\n");
        const QString line = data.arg("edit_field", "'string'");
        // The maximum is raised because a spin box without a range allows only 0..0 and could not
        // take the 42 typed below.
        const QString spin = data.arg("edit_field_max", "500") + data.arg("edit_field", "'int_spin'");
        const QString combo = data.arg("combo_items", "'In,Out'") + data.arg("edit_field", "'combobox'");
        // Builds the expected pair: the device list's script is told first, then the Art-Net
        // list's, with the same event name and arguments.
        auto both = [](const QString& arguments, const QString& name = QStringLiteral("EndEdit")) {
            return QStringList{ QStringLiteral("main_deviceList:%1(%2)").arg(name, arguments),
                                QStringLiteral("main_artnetDeviceList:%1(%2)").arg(name, arguments) };
        };

        // The signal's text reads value, selection, row, column, committed. "Node 7|-1|0|2|true"
        // means no combo index (-1), first child of its parent (0), column 2, and a value that was
        // kept.
        QTest::newRow("line, Enter") << line << "Node 7" << "enter" << both("Node 7,row,2,true") << "Node 7|-1|0|2|true"
                                     << "Node 7";
        // A cancelled edit still reports the typed text; only the last argument and the unchanged
        // cell show that it was dropped.
        QTest::newRow("line, Escape") << line << "Node 7" << "escape" << both("Node 7,row,2,false")
                                      << "Node 7|-1|0|2|false" << "old";
        QTest::newRow("line, focus out") << line << "Node 7" << "focus" << both("Node 7,row,2,true")
                                         << "Node 7|-1|0|2|true" << "Node 7";
        QTest::newRow("spin, Enter") << spin << "42" << "enter" << both("42,row,2,true") << "42|-1|0|2|true" << "42";
        QTest::newRow("spin, Escape") << spin << "42" << "escape" << both("42,row,2,false") << "42|-1|0|2|false"
                                      << "old";
        // A choice counts as committed and is reported with its index 1, yet the cell keeps "old".
        // Compare the Enter row below, where the cell takes the combo's text.
        QTest::newRow("combo, choice") << combo << "" << "choose" << both("Out,row,2,true") << "Out|1|0|2|true" << "old";
        QTest::newRow("combo, Escape") << combo << "" << "escape" << both("In,row,2,false") << "In|0|0|2|false" << "old";
        QTest::newRow("combo, Enter") << combo << "" << "enter" << both("In,row,2,true") << "In|0|0|2|true" << "In";
        // Enter does not close the editor while the address is incomplete. Only the Escape that
        // follows ends the edit, so one cancelled event is expected for two keys.
        QTest::newRow("address, Enter on a partial address, then Escape")
            << data.arg("edit_field", "'ip_string'") << "1.2.3" << "enter,escape" << both("1.2.3,row,2,false")
            << "1.2.3|-1|0|2|false" << "old";
        QTest::newRow("address, Enter") << data.arg("edit_field", "'ip_string'") << "10.0.0.9" << "enter"
                                        << both("10.0.0.9,row,2,true") << "10.0.0.9|-1|0|2|true" << "10.0.0.9";
        // With this key set on the cell, both scripts get the event under the suffixed name, not
        // only the Art-Net one.
        QTest::newRow("suffix for the Art-Net list")
            << line + data.arg("artnetDeviceList", "1") << "x" << "escape" << both("x,row,2,false", "EndEdit_artnetDeviceList")
            << "x|-1|0|2|false" << "old";
    }

    // Every way an editor closes tells both scripts once, with the text, the row, the column
    // and whether the value was committed; the list's signal carries the same.
    void closePaths()
    {
        QFETCH(QString, cell);
        QFETCH(QString, typed);
        QFETCH(QString, close);
        QFETCH(QStringList, events);
        QFETCH(QString, editEvent);
        QFETCH(QString, cellText);
        QTreeWidgetItem* row = prepare(cell);
        QStringList edits;
        connect(&fx->list(), &UIModularList::EditEvent, this,
                [&](QString text, int selection, int rowNumber, int column, void* pointer, bool committed) {
                    // A failing QCOMPARE returns from the lambda only. The edit is then not
                    // appended, and the test goes on to its later checks.
                    QCOMPARE(pointer, static_cast<void*>(row));
                    edits.append(QStringLiteral("%1|%2|%3|%4|%5")
                                     .arg(text)
                                     .arg(selection)
                                     .arg(rowNumber)
                                     .arg(column)
                                     .arg(committed ? "true" : "false"));
                });
        fx->click(row, 2);
        // Closing an editor deletes it later, from the event loop. The guarded pointer turns null
        // then, which the last check accepts as closed.
        QPointer<QWidget> editor = ScriptedList::openEditor(fx->list());
        QVERIFY(editor);
        // Combo rows type nothing. For the others Ctrl+A selects the present text first, so the
        // typed text replaces "old" instead of being added to it.
        if (!typed.isEmpty()) {
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(editor, typed);
        }
        // Drops the StartEdit events caused by the click, leaving only those of closing.
        fx->events.clear();
        for (const QString& step : close.split(',')) {
            if (step == QLatin1String("enter"))
                QTest::keyClick(editor, Qt::Key_Return);
            else if (step == QLatin1String("escape"))
                QTest::keyClick(editor, Qt::Key_Escape);
            else if (step == QLatin1String("focus"))
                ScriptedList::moveFocusAway(editor);
            else if (step == QLatin1String("choose"))
                QTest::keyClick(editor, Qt::Key_Down);
            // Enter commits through a queued call.
            QCoreApplication::processEvents();
        }
        QCOMPARE(fx->events, events);
        // Comparing with a list of one entry also proves that the signal was not sent twice, for
        // instance once for Enter and again for the loss of focus.
        QCOMPARE(edits, QStringList{ editEvent });
        QCOMPARE(row->text(2), cellText);
        QVERIFY(!editor || !editor->isVisible());
    }

    // Deleting rows releases their cell widgets through the delegate; none of them is an
    // edit, so no script hears "EndEdit" and no node is sent a configuration.
    void deletingRowsWithCellWidgetsSendsNoEndEdit()
    {
        // The alias has to exist before prepare() runs, because the script there already asks for
        // the image 'lamp'.
        fx->resources.aliases.insert(QStringLiteral(":/img/lamp.png"), QStringLiteral(":/textures/RDM_ON.png"));
        prepare(R"(
            _ml_setItemData(L, parent, 3, 'edit_field', 'button')
            _ml_setColumnImage(L, parent, 2, 'lamp')
            ports = _ml_createItem(L, parent)
            view = _dlgl_createPortView(L, ports, 8)
            _ml_setItemData(L, row, 3, 'edit_field', 'button')
            _ml_setColumnImageColor(L, row, 0, 'lamp', 10, 20, 30)
        )");
        QTreeWidget* tree = fx->list().tree();
        // Guarded pointers, so that the end of the test can see whether the widgets were really
        // destroyed.
        QList<QPointer<QWidget>> widgets;
        for (QTreeWidgetItem* item : { fx->row("parent"), fx->row("row"), fx->row("ports") }) {
            for (int column = 0; column < 4; ++column) {
                if (QWidget* widget = tree->itemWidget(item, column))
                    widgets.append(widget);
            }
        }
        // Two buttons, two images and one port view. The count guards the test itself: with no
        // widgets found, the loop at the end would pass without checking anything.
        QCOMPARE(widgets.size(), 5);
        QSignalSpy edits(&fx->list(), &UIModularList::EditEvent);
        fx->events.clear();

        RUN(*fx, "deleted = _ml_deleteItem(L, parent)");
        // Item views delete cell widgets through the event loop, so the pointers turn null only
        // after pending events have been handled.
        ScriptedList::settle();
        QCOMPARE(fx->value("deleted"), QStringLiteral("true"));
        QCOMPARE(fx->events, QStringList());
        QCOMPARE(edits.count(), 0);
        for (const QPointer<QWidget>& widget : widgets)
            QVERIFY(!widget);
        QVERIFY(fx->reporter.reports.isEmpty());
    }

    // An editor that is open when its row goes ends as a cancelled edit, without a row.
    void deletingTheRowOfAnOpenEditorCancelsTheEdit()
    {
        QTreeWidgetItem* row = prepare("_ml_setItemData(L, row, 2, 'edit_field', 'string')");
        fx->click(row, 2);
        QVERIFY(ScriptedList::openEditor(fx->list()));
        fx->events.clear();
        RUN(*fx, "_ml_deleteItem(L, parent)");
        ScriptedList::settle();
        // The text is still the editor's, but the item is gone: the row arrives as nil and the
        // column as -1. Removing the parent takes the edited child with it.
        QCOMPARE(fx->events, (QStringList{ "main_deviceList:EndEdit(old,nil,-1,false)",
                                           "main_artnetDeviceList:EndEdit(old,nil,-1,false)" }));
    }

    // The first script deletes the edited row on "EndEdit": the second one is not handed it.
    void scriptDeletingTheEditedRowStopsEndEdit()
    {
        // The handler records the event before deleting, so the first script's entry is kept even
        // though the row is gone when it returns.
        QTreeWidgetItem* row = prepare(R"(
            _ml_setItemData(L, row, 2, 'edit_field', 'string')
            function EventHandler(event, ...)
              record(event, ...)
              if event == 'EndEdit' then _ml_deleteItem(L, parent) end
            end
        )");
        fx->click(row, 2);
        QWidget* editor = ScriptedList::openEditor(fx->list());
        QVERIFY(editor);
        fx->events.clear();
        QTest::keyClick(editor, Qt::Key_Escape);
        ScriptedList::settle();
        QCOMPARE(fx->events, QStringList{ "main_deviceList:EndEdit(old,row,2,false)" });
        // The parent is the only top-level item, so a count of 0 shows that the deletion inside
        // the handler took effect.
        QCOMPARE(fx->list().tree()->topLevelItemCount(), 0);
    }

    // These rows fix which script hears what on a click and in which order, and separately whether
    // an editor opens; a StartEdit event does not imply an editor.
    void clickEvents_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<bool>("editor");

        // Unlike in the tables above, the quotes are part of the template, so values are passed
        // bare and always reach Lua as strings.
        const QString data = QStringLiteral("_ml_setItemData(L, row, 2, '%1', '%2')\n");
        const QStringList startEdit{ "main_deviceList:StartEdit(row,2)", "main_artnetDeviceList:StartEdit(row,2)" };
        QTest::newRow("editable cell") << data.arg("edit_field", "string") << false
                                       << startEdit + QStringList{ "main_artnetDeviceList:ItemPress(row)" } << true;
        // A disabled cell suppresses StartEdit but not the press, which still goes to the Art-Net
        // script.
        QTest::newRow("disabled cell") << data.arg("edit_field", "string") + data.arg("btn_state", "disabled") << false
                                       << QStringList{ "main_artnetDeviceList:ItemPress(row)" } << false;
        QTest::newRow("enabled state") << data.arg("btn_state", "enabled") << false
                                       << startEdit + QStringList{ "main_artnetDeviceList:ItemPress(row)" } << false;
        QTest::newRow("cell without a map") << "" << false << startEdit + QStringList{ "main_artnetDeviceList:ItemPress(row)" }
                                            << false;
        // An identify cell replaces the ItemPress for the Art-Net script with an IdentifyPress for
        // the device list's script.
        QTest::newRow("identify cell") << data.arg("identify_button", "1") << false
                                       << startEdit + QStringList{ "main_deviceList:IdentifyPress(row)" } << false;
        // Read-only mode holds back the editor only; the scripts get the same events as for an
        // editable cell.
        QTest::newRow("read-only mode") << data.arg("edit_field", "string") << true
                                        << startEdit + QStringList{ "main_artnetDeviceList:ItemPress(row)" } << false;
    }

    void clickEvents()
    {
        QFETCH(QString, cell);
        QFETCH(bool, readOnly);
        QFETCH(QStringList, events);
        QFETCH(bool, editor);
        QTreeWidgetItem* row = prepare(cell);
        KeltoManager::readOnlyMode = readOnly;
        QList<QPair<QTreeWidgetItem*, int>> pressed;
        connect(&fx->list(), &UIModularList::listItemPressed, this,
                [&pressed](QTreeWidgetItem* item, int column) { pressed.append({ item, column }); });
        fx->events.clear();
        fx->click(row, 2);
        QCOMPARE(fx->events, events);
        QCOMPARE(pressed, (QList<QPair<QTreeWidgetItem*, int>>{ { row, 2 } }));
        QCOMPARE(ScriptedList::openEditor(fx->list()) != nullptr, editor);
    }

    // The first script deletes the clicked row: nothing reaches the second, and the list
    // does not read the row again.
    void scriptDeletingTheClickedRowStopsTheEvents()
    {
        QTreeWidgetItem* row = prepare(R"(
            function EventHandler(event, ...)
              record(event, ...)
              if event == 'StartEdit' then _ml_deleteItem(L, parent) end
            end
        )");
        fx->events.clear();
        fx->click(row, 2);
        // Neither the second StartEdit nor the ItemPress that would normally follow may appear
        // once the row is gone.
        QCOMPARE(fx->events, QStringList{ "main_deviceList:StartEdit(row,2)" });
        QCOMPARE(fx->list().tree()->topLevelItemCount(), 0);
    }

    void itemDrag()
    {
        QTreeWidgetItem* row = prepare(QString());
        fx->events.clear();
        // The tree's signal is emitted directly, so no mouse movement has to be simulated. The
        // column passed here does not appear in the event.
        emit fx->list().tree()->itemEntered(row, 1);
        QCOMPARE(fx->events, QStringList{ "main_artnetDeviceList:ItemDrag(row)" });
    }

    void buttonPress_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QStringList>("events");

        QTest::newRow("data set first") << "_ml_setItemData(L, row, 3, 'button_data', 'identify_7')\n"
                                           "_ml_setItemData(L, row, 3, 'edit_field', 'button')"
                                        << QStringList{ "main_artnetDeviceList:ButtonPress(identify_7)",
                                                        "main_deviceList:ButtonPress(identify_7)",
                                                        "signal:ButtonPressed(identify_7)" };
        // The button takes its data when 'edit_field' is set to 'button'. Data stored on the cell
        // later leaves the press with an empty argument, so scripts have to set it first.
        QTest::newRow("data set afterwards does not reach the button")
            << "_ml_setItemData(L, row, 3, 'edit_field', 'button')\n"
               "_ml_setItemData(L, row, 3, 'button_data', 'identify_7')"
            << QStringList{ "main_artnetDeviceList:ButtonPress()", "main_deviceList:ButtonPress()",
                            "signal:ButtonPressed()" };
    }

    // Presses reach the Art-Net list's script, then the device list's, then the list's signal.
    void buttonPress()
    {
        QFETCH(QString, cell);
        QFETCH(QStringList, events);
        QTreeWidgetItem* row = prepare(cell);
        // The signal is written into the same list as the script events, so one comparison also
        // checks its place in the order.
        connect(&fx->list(), &UIModularList::ButtonPressed, this,
                [this](const QString& data) { fx->events.append(QStringLiteral("signal:ButtonPressed(%1)").arg(data)); });
        auto* button = qobject_cast<QPushButton*>(fx->list().tree()->itemWidget(row, 3));
        QVERIFY(button);
        // Asking for a button turns the request into an 'is_button' mark and leaves no
        // 'edit_field' behind, so the cell does not count as one with an editor.
        QCOMPARE(CellData(row, 3).value("is_button").toBool(), true);
        QVERIFY(!CellData(row, 3).contains("edit_field"));
        fx->events.clear();
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(fx->events, events);
    }

    // Text and style set on a button cell go to the widget. The high byte of 0x0C01 is 12, the
    // point size expected below, and the style also gives a bold font.
    void buttonTextAndFont()
    {
        QTreeWidgetItem* row = prepare(R"(
            _ml_setItemData(L, row, 3, 'edit_field', 'button')
            _ml_setItemColumnText(L, row, 3, 'Identify')
            _ml_setItemColumnTextStyle(L, row, 3, 0x0C01)
        )");
        auto* button = qobject_cast<QPushButton*>(fx->list().tree()->itemWidget(row, 3));
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("Identify"));
        QCOMPARE(button->font().pointSize(), 12);
        QCOMPARE(button->font().weight(), int(QFont::Bold));
        // The item's own text stays empty, so the label is not also drawn by the cell behind the
        // button.
        QCOMPARE(row->text(3), QString());
    }

    // A script that deletes the button's row while the press is handled: the remaining
    // script and the signal still get the data that was read before.
    void buttonRowDeletedDuringThePress()
    {
        QTreeWidgetItem* row = prepare(R"(
            _ml_setItemData(L, row, 3, 'button_data', 'identify_7')
            _ml_setItemData(L, row, 3, 'edit_field', 'button')
        )");
        // This handler acts for the device list's script alone: the Art-Net script is called
        // first, and its press is recorded without a deletion.
        QVERIFY(fx->run(R"(
            function EventHandler(event, ...)
              record(event, ...)
              if event == 'ButtonPress' then record('deleted', _ml_deleteItem(L, parent)) end
            end
        )"));
        connect(&fx->list(), &UIModularList::ButtonPressed, this,
                [this](const QString& data) { fx->events.append(QStringLiteral("signal:ButtonPressed(%1)").arg(data)); });
        QPointer<QPushButton> button = qobject_cast<QPushButton*>(fx->list().tree()->itemWidget(row, 3));
        fx->events.clear();
        QTest::mouseClick(button, Qt::LeftButton);
        ScriptedList::settle();
        QCOMPARE(fx->events, (QStringList{ "main_artnetDeviceList:ButtonPress(identify_7)",
                                           "main_deviceList:ButtonPress(identify_7)", "main_deviceList:deleted(true)",
                                           "signal:ButtonPressed(identify_7)" }));
        QVERIFY(!button);
    }

    // A row gives the colour expected at the cell's outer edge and the one expected inside it.
    // Equal colours mean that no frame is drawn.
    void painting_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QColor>("edge");
        QTest::addColumn<QColor>("inside");

        const QString editable = QStringLiteral("_ml_setItemData(L, row, 2, 'edit_field', 'string')\n");
        QTest::newRow("default frame") << editable << QColor(110, 110, 110) << QColor(45, 45, 45);
        QTest::newRow("second background") << editable + "_ml_setItemColumnTextBackgroundColor(L, row, 2, 200, 0, 0)"
                                           << QColor(110, 110, 110) << QColor(200, 0, 0);
        QTest::newRow("coloured cell without a map")
            << "_ml_setItemColumnTextBackgroundColor(L, row, 2, 0, 0, 200)" << QColor(0, 0, 200) << QColor(0, 0, 200);
        // With 'twi' set to 'list' the borders come from the list's properties; at width 0 the
        // background reaches the edge.
        QTest::newRow("borders from the list, widths 0 at start")
            << "_ml_setItemColumnTextBackgroundColor(L, row, 2, 0, 0, 200)\n"
               "_ml_setItemData(L, row, 2, 'twi', 'list')"
            << QColor(0, 0, 200) << QColor(0, 0, 200);
        // listBorders is a plain Lua global that the cell ignores. painting() reads it back to
        // decide whether to set the list's border properties.
        QTest::newRow("borders from the list")
            << "_ml_setItemColumnTextBackgroundColor(L, row, 2, 0, 0, 200)\n"
               "_ml_setItemData(L, row, 2, 'twi', 'list')\n"
               "listBorders = true"
            << QColor(0, 250, 0) << QColor(0, 0, 200);
    }

    void painting()
    {
        QFETCH(QString, cell);
        QFETCH(QColor, edge);
        QFETCH(QColor, inside);
        QTreeWidgetItem* row = prepare(cell);
        UIModularList& list = fx->list();
        // Confirms the starting width, on which the row without listBorders depends.
        QCOMPARE(list.property("item_border_width_left").toInt(), 0);
        if (fx->value("listBorders") == QLatin1String("true")) {
            list.setProperty("item_border_width_left", 3);
            list.setProperty("item_border_width_top", 3);
            list.setProperty("item_border_color", QColor(0, 250, 0));
        }
        QTreeWidget* tree = list.tree();
        // Alternating colours would tint every other row and make the sampled background depend on
        // the row's position.
        tree->setAlternatingRowColors(false);
        const QRect rowRect = tree->visualItemRect(row);
        // The position is in viewport coordinates, as are the grabbed image and the row's
        // rectangle. With two columns of 150 pixels before it, column 2 starts at 300 when the
        // list is not scrolled.
        const int left = tree->header()->sectionViewportPosition(2);
        const QImage image = tree->viewport()->grab().toImage();
        // Left of the text and above it, and well right of it.
        QCOMPARE(image.pixelColor(left, rowRect.top() + 1), edge);
        QCOMPARE(image.pixelColor(left + 100, rowRect.center().y()), inside);
    }

    // A cell that opens no editor shows plain text, without an editor's frame; in read-only
    // mode that is every editor cell. Cells a script only coloured keep their colour.
    void cellsWithoutEditorPaintPlainly_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("plain");
        const QString text = QStringLiteral("_ml_setItemData(L, row, 2, 'edit_field', 'string')\n");
        QTest::newRow("disabled") << text + "_ml_setItemData(L, row, 2, 'btn_state', 'disabled')" << false << true;
        QTest::newRow("text editor, read-only") << text << true << true;
        // No items are needed here, nor a range in the next row, because the cell is only painted
        // and never clicked.
        QTest::newRow("choice, read-only") << "_ml_setItemData(L, row, 2, 'edit_field', 'combobox')" << true << true;
        QTest::newRow("number, read-only") << "_ml_setItemData(L, row, 2, 'edit_field', 'int_spin')" << true << true;
        QTest::newRow("editor with a second background, read-only")
            << text + "_ml_setItemColumnTextBackgroundColor(L, row, 2, 200, 0, 0)" << true << true;
        // The counterpart to the rows above: a colour on a cell without an editor is content, not
        // an editor's background, so read-only mode must not remove it.
        QTest::newRow("coloured cell without an editor, read-only")
            << "_ml_setItemColumnTextBackgroundColor(L, row, 2, 0, 0, 200)" << true << false;
    }

    void cellsWithoutEditorPaintPlainly()
    {
        QFETCH(QString, cell);
        QFETCH(bool, readOnly);
        QFETCH(bool, plain);
        // Set before the rows are built, so that they are created as well as painted in this mode.
        KeltoManager::readOnlyMode = readOnly;
        QTreeWidgetItem* row = prepare(cell);
        QTreeWidget* tree = fx->list().tree();
        tree->setAlternatingRowColors(false);
        const QRect rowRect = tree->visualItemRect(row);
        const QImage image = tree->viewport()->grab().toImage();
        const QColor base = tree->palette().color(QPalette::Base);
        const QColor edge = image.pixelColor(tree->header()->sectionViewportPosition(2), rowRect.center().y());
        const QColor inside = image.pixelColor(tree->header()->sectionViewportPosition(2) + 100, rowRect.center().y());
        // Plain means that both samples show the palette's base colour. The first would reveal a
        // frame, the second a background, and either one is enough to make the cell not plain.
        QCOMPARE(edge == base && inside == base, plain);
    }

private:
    // Reads the map that a cell keeps under the user role. A cell without one yields an empty map,
    // in which a missing key reads as false.
    static QVariantMap CellData(QTreeWidgetItem* row, int column) { return row->data(column, Qt::UserRole).toMap(); }
};

// Supplies main() with the application object that widgets need. The moc file has to be included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestModularList)
#include "tst_ModularList.moc"
