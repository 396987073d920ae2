#include "Logging/Logging.h"
#include "UI/ModularList/ModularCellDelegate.h"
#include "UI/ModularList/UIModularList.h"
#include "common/ScriptedList.h"

#include <QHeaderView>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using KeltoManager::UI::ModularCellDelegate;
using KeltoTest::ScriptedList;

namespace {

constexpr int kColumns = 8;

// Groups of rows as the device list builds them: a header row with a button and a picture,
// three lines (the first with a picture in the indented column), and a row with a port view.
// addGroup(i, collapsed) adds group i.
const char* const kGroups = R"(
    L = 'zenthraModularList'
    _ml_setColumnCount(L, 8)
    for c = 0, 7 do _ml_setColumnSize(L, c, 90) end
    groups = {}
    function addGroup(i, collapsed)
      local header = _ml_createItem(L, nil)
      _ml_setItemHeight(L, header, 40)
      _ml_setItemColumnText(L, header, 0, string.format('node %03d', i))
      _ml_setItemColumnText(L, header, 2, 'address ' .. i)
      _ml_setItemData(L, header, 5, 'edit_field', 'button')
      _ml_setItemColumnText(L, header, 5, 'ID')
      _ml_setColumnImage(L, header, 6, 'LAMPOFF')
      if not collapsed then _ml_expand(header) end
      for line = 1, 3 do
        local row = _ml_createItem(L, header)
        _ml_setItemColumnText(L, row, 1, 'field ' .. line)
        _ml_setItemColumnText(L, row, 2, 'value ' .. line)
        if line == 1 then _ml_setColumnImage(L, row, 0, 'LAMPOFF') end
      end
      _dlgl_createPortView(L, _ml_createItem(L, header), 4)
      groups[i] = header
    end
)";

// What the view asks of the delegate: a size hint per cell of each row it measures.
class CountingDelegate : public ModularCellDelegate {
public:
    using ModularCellDelegate::ModularCellDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        ++asked;
        return ModularCellDelegate::sizeHint(option, index);
    }
    mutable int asked = 0;
};

// The cells the style measures (text laid out to find its size).
class CountingStyle : public QProxyStyle {
public:
    CountingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        if (type == CT_ItemViewItem)
            ++measured;
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }
    mutable int measured = 0;
};

// Counts the events of one type an object receives.
class EventCounter : public QObject {
public:
    EventCounter(QEvent::Type type, int& count) : type(type), count(count) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == type;
        return false;
    }

private:
    QEvent::Type type;
    int& count;
};

int rowsShown(QTreeWidget* tree)
{
    int rows = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        rows += tree->visualItemRect(*it).isValid();
    return rows;
}

} // namespace

#define RUN(fixture, code) QVERIFY2((fixture).run(code), qPrintable((fixture).reporter.texts().join('\n')))

// A shown list that holds cell widgets, filled row by row as the scripts fill it: the work
// per row added must not grow with the rows already there, and the widgets must still sit on
// their rows.
class TestModularListLayout : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedList> fx;

    QTreeWidget* tree() { return fx->list().tree(); }
    QModelIndex indexOf(QTreeWidgetItem* row, int column)
    {
        QTreeWidgetItem* parent = row->parent();
        const int position = parent ? parent->indexOfChild(row) : tree()->indexOfTopLevelItem(row);
        return tree()->model()->index(position, column, parent ? indexOf(parent, 0) : QModelIndex());
    }

    // Every cell widget in the view shown where the view shows its cell, and hidden when its
    // row is not shown. Widgets of rows far outside the view may wait hidden.
    void verifyWidgetsOnTheirRows()
    {
        int widgets = 0;
        for (QTreeWidgetItemIterator it(tree()); *it; ++it) {
            for (int column = 0; column < kColumns; ++column) {
                QWidget* widget = tree()->itemWidget(*it, column);
                if (!widget)
                    continue;
                ++widgets;
                const QRect cell = tree()->visualRect(indexOf(*it, column));
                const QString where = QStringLiteral("%1, column %2").arg((*it)->text(0)).arg(column);
                if (!cell.isValid())
                    QVERIFY2(!widget->isVisible(), qPrintable(where));
                else if (cell.intersects(tree()->viewport()->rect()))
                    QVERIFY2(widget->isVisible(), qPrintable(where));
                if (widget->isVisible())
                    QCOMPARE(widget->geometry().topLeft(), cell.topLeft());
            }
        }
        QVERIFY(widgets > 0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        Q_INIT_RESOURCE(keltoresources);
        KeltoManager::Logging::initLogging(false);
    }

    void init()
    {
        fx = std::make_unique<ScriptedList>();
        RUN(*fx, QString::fromLatin1(kGroups));
    }

    void cleanup() { fx.reset(); }

    void addingRowsMeasuresTheListOncePerTurn_data()
    {
        QTest::addColumn<bool>("sorted");
        QTest::addColumn<bool>("collapsed");
        QTest::newRow("shown") << false << false;
        QTest::newRow("sorted") << true << false;
        QTest::newRow("under collapsed rows") << false << true;
    }

    // Qt lays out a shown tree with cell widgets at every row inserted, measuring all rows.
    void addingRowsMeasuresTheListOncePerTurn()
    {
        QFETCH(bool, sorted);
        QFETCH(bool, collapsed);
        auto* counting = new CountingDelegate(fx->host.get(), &fx->list());
        tree()->setItemDelegate(counting);
        tree()->setSortingEnabled(sorted);
        RUN(*fx, QStringLiteral("for i = 1, 5 do addGroup(i) end"));
        ScriptedList::settle();

        counting->asked = 0;
        RUN(*fx, QStringLiteral("for i = 6, 45 do addGroup(i, %1) end").arg(collapsed ? "true" : "false"));
        ScriptedList::settle();
        QCOMPARE(tree()->topLevelItemCount(), 45);
        const int rows = rowsShown(tree());
        QCOMPARE(rows, collapsed ? 5 * 5 + 40 : 45 * 5);
        QVERIFY2(counting->asked <= 3 * rows * kColumns,
                 qPrintable(QStringLiteral("%1 size hints for %2 rows").arg(counting->asked).arg(rows)));
        verifyWidgetsOnTheirRows();
    }

    // Qt sorts a sorted tree again after each row added, at the next change of any row.
    void rowsAddedToASortedListAreSortedOncePerTurn()
    {
        tree()->setSortingEnabled(true);
        tree()->sortByColumn(0, Qt::AscendingOrder);
        int sorts = 0;
        connect(tree()->model(), &QAbstractItemModel::layoutChanged, this, [&sorts] { ++sorts; });
        RUN(*fx, QStringLiteral("for i = 40, 1, -1 do addGroup(i) end"));
        QVERIFY2(sorts <= 1, qPrintable(QString::number(sorts)));
        ScriptedList::settle();
        QVERIFY(tree()->isSortingEnabled());
        QCOMPARE(tree()->topLevelItem(0)->text(0), QStringLiteral("node 001"));
        QCOMPARE(tree()->topLevelItem(39)->text(0), QStringLiteral("node 040"));
        verifyWidgetsOnTheirRows();

        // A changed text still moves its row at once, as a sorted tree does.
        RUN(*fx, QStringLiteral("_ml_setItemColumnText(L, groups[2], 0, 'node 100')"));
        QCOMPARE(tree()->topLevelItem(39)->text(0), QStringLiteral("node 100"));
        ScriptedList::settle();
        verifyWidgetsOnTheirRows();
    }

    void widgetsFollowTheirRows_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("row added above") << "_ml_createItem(L, groups[1])";
        QTest::newRow("rows added above in a new group") << "addGroup(0)";
        QTest::newRow("row added under a collapsed row") << "_ml_createItem(L, groups[3])";
        QTest::newRow("row hidden above") << "_ml_setHidden(_ml_createItem(L, groups[1]), true)";
        QTest::newRow("row deleted above") << "_ml_deleteItem(L, groups[1])";
    }

    void widgetsFollowTheirRows()
    {
        QFETCH(QString, change);
        RUN(*fx, QStringLiteral("for i = 1, 6 do addGroup(i, i == 3) end"));
        ScriptedList::settle();
        verifyWidgetsOnTheirRows();
        QScrollBar* scrollBar = tree()->verticalScrollBar();
        QVERIFY(scrollBar->maximum() > 0);
        scrollBar->setValue(scrollBar->maximum() / 2);
        ScriptedList::settle();
        verifyWidgetsOnTheirRows();
        RUN(*fx, change);
        ScriptedList::settle();
        verifyWidgetsOnTheirRows();
    }

    // Rows arrive one per turn: each turn lays the list out again, but a cell is measured
    // only when it is new or has changed.
    void cellsAreMeasuredOnceUntilTheyChange()
    {
        CountingStyle style;
        tree()->setStyle(&style);
        constexpr int kGroupsAdded = 20;
        for (int i = 1; i <= kGroupsAdded; ++i) {
            RUN(*fx, QStringLiteral("addGroup(%1)").arg(i));
            ScriptedList::settle();
        }
        const int cells = rowsShown(tree()) * kColumns;
        QVERIFY2(style.measured <= 2 * cells, qPrintable(QStringLiteral("%1 measured for %2 cells").arg(style.measured).arg(cells)));

        style.measured = 0;
        RUN(*fx, QStringLiteral("_ml_setItemColumnText(L, groups[4], 2, 'a longer address')"));
        ScriptedList::settle();
        QVERIFY(style.measured >= 1);
        QVERIFY2(style.measured <= kColumns, qPrintable(QString::number(style.measured)));
        tree()->setStyle(nullptr);
    }

    void allTopLevelRowsExpandedOrCollapsed_data()
    {
        QTest::addColumn<bool>("expand");
        QTest::addColumn<bool>("scrolled");
        QTest::newRow("collapse") << false << false;
        QTest::newRow("expand") << true << false;
        QTest::newRow("collapse, scrolled down") << false << true;
        QTest::newRow("expand, scrolled down") << true << true;
    }

    // Collapse All and Expand All on a shown list: every top-level row takes the state, rows
    // below them keep theirs, and the cell widgets are placed for the new layout once, not
    // once for each row expanded or collapsed above them.
    void allTopLevelRowsExpandedOrCollapsed()
    {
        QFETCH(bool, expand);
        QFETCH(bool, scrolled);
        constexpr int kGroupsAdded = 30;
        RUN(*fx, QStringLiteral("for i = 1, %1 do addGroup(i, (i % 2 == 0) == %2) end")
                     .arg(kGroupsAdded)
                     .arg(expand ? "false" : "true"));
        // A line with a row below it, expanded, in a group that gets collapsed and in one that
        // gets expanded.
        QTreeWidgetItem* innerOfFirst = tree()->topLevelItem(0)->child(0);
        QTreeWidgetItem* innerOfSecond = tree()->topLevelItem(1)->child(0);
        for (QTreeWidgetItem* inner : { innerOfFirst, innerOfSecond }) {
            fx->list().createItem(inner);
            inner->setExpanded(true);
        }
        ScriptedList::settle();
        if (scrolled) {
            tree()->verticalScrollBar()->setValue(tree()->verticalScrollBar()->maximum() / 2);
            ScriptedList::settle();
        }

        // The identify button of the last group: every row above it changes.
        QWidget* lastButton = tree()->itemWidget(tree()->topLevelItem(kGroupsAdded - 1), 5);
        QVERIFY(lastButton);
        int moves = 0;
        EventCounter counter(QEvent::Move, moves);
        lastButton->installEventFilter(&counter);

        fx->list().setTopLevelRowsExpanded(expand);
        for (int i = 0; i < kGroupsAdded; ++i)
            QCOMPARE(tree()->topLevelItem(i)->isExpanded(), expand);
        QVERIFY(innerOfFirst->isExpanded());
        QVERIFY(innerOfSecond->isExpanded());
        ScriptedList::settle();
        // Once for the new layout, and once more when the view scrolls back within its new height.
        QVERIFY2(moves <= 2, qPrintable(QString::number(moves)));
        verifyWidgetsOnTheirRows();
        QCOMPARE(rowsShown(tree()), expand ? kGroupsAdded * 5 + 2 : kGroupsAdded);
    }

    void widgetsFarFromTheViewWaitHidden_data()
    {
        QTest::addColumn<QString>("bringIntoView");
        QTest::newRow("scroll bar to the end") << "scroll bar";
        QTest::newRow("scrolled to the last row") << "scroll to row";
        QTest::newRow("view made taller") << "resize";
        QTest::newRow("rows above hidden") << "hide above";
    }

    // Expand All on a long list would otherwise show and move every widget of every row; the
    // widgets of a row far below the view are shown once the row comes into view.
    void widgetsFarFromTheViewWaitHidden()
    {
        QFETCH(QString, bringIntoView);
        constexpr int kGroupsAdded = 60;
        RUN(*fx, QStringLiteral("for i = 1, %1 do addGroup(i) end").arg(kGroupsAdded));
        ScriptedList::settle();
        QTreeWidgetItem* last = tree()->topLevelItem(kGroupsAdded - 1);
        QWidget* lastButton = tree()->itemWidget(last, 5);
        QVERIFY(lastButton);
        QVERIFY(!lastButton->isVisible());
        verifyWidgetsOnTheirRows();

        if (bringIntoView == QLatin1String("scroll bar"))
            tree()->verticalScrollBar()->setValue(tree()->verticalScrollBar()->maximum());
        else if (bringIntoView == QLatin1String("scroll to row"))
            tree()->scrollToItem(last);
        else if (bringIntoView == QLatin1String("resize"))
            fx->list().resize(805, tree()->visualItemRect(last).bottom() + 200);
        else {
            for (int i = 0; i < kGroupsAdded - 1; ++i)
                tree()->topLevelItem(i)->setHidden(true);
        }
        ScriptedList::settle();

        QVERIFY(tree()->viewport()->rect().intersects(tree()->visualItemRect(last)));
        QTRY_VERIFY(lastButton->isVisible());
        verifyWidgetsOnTheirRows();
    }

    void changedCellsAreMeasuredAgain_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("styleSheet");
        QTest::newRow("larger text") << "_ml_setItemColumnTextStyle(L, row, 3, 40 << 8)" << QString();
        QTest::newRow("row height set") << "_ml_setItemHeight(L, row, 70)" << QString();
        QTest::newRow("style sheet") << QString() << "QTreeView::item { padding: 30px; }";
    }

    void changedCellsAreMeasuredAgain()
    {
        QFETCH(QString, change);
        QFETCH(QString, styleSheet);
        RUN(*fx, QStringLiteral("addGroup(1) row = _ml_createItem(L, groups[1]) _ml_setItemColumnText(L, row, 3, 'text')"));
        ScriptedList::settle();
        QTreeWidgetItem* row = tree()->topLevelItem(0)->child(4);
        const int before = tree()->visualItemRect(row).height();
        if (!change.isEmpty())
            RUN(*fx, change);
        if (!styleSheet.isEmpty())
            tree()->setStyleSheet(styleSheet);
        ScriptedList::settle();
        const int after = tree()->visualItemRect(row).height();
        QVERIFY2(after >= before + 20, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
    }
};

QTEST_MAIN(TestModularListLayout)
#include "tst_ModularListLayout.moc"
