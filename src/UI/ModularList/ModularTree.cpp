#include "UI/ModularList/ModularTree.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QScopedValueRollback>

namespace KeltoManager::UI {

ModularTree::ModularTree(QWidget* parent) : QTreeWidget(parent)
{
    // Columns added or removed change which cell a column number names.
    connect(model(), &QAbstractItemModel::columnsInserted, this, [this] { sizes.forgetAll(); });
    connect(model(), &QAbstractItemModel::columnsRemoved, this, [this] { sizes.forgetAll(); });
}

void ModularTree::holdSortingForThisTurn()
{
    if (sortingHeld || !isSortingEnabled())
        return;
    sortingHeld = true;
    setSortingEnabled(false);
    QMetaObject::invokeMethod(this, &ModularTree::resumeSorting, Qt::QueuedConnection);
}

void ModularTree::resumeSorting()
{
    if (!sortingHeld)
        return;
    sortingHeld = false;
    // Sorts all rows once.
    setSortingEnabled(true);
}

void ModularTree::setTopLevelRowsExpanded(bool expanded)
{
    // Each row expanded or collapsed in a laid-out tree moves the rows below it and places
    // every cell widget again. With a layout pending, the view only notes the new state and
    // lays out all rows once, at the end of the turn.
    scheduleDelayedItemsLayout();
    for (int i = 0; i < topLevelItemCount(); ++i)
        topLevelItem(i)->setExpanded(expanded);
}

void ModularTree::reset()
{
    sizes.forgetAll();
    QTreeWidget::reset();
}

bool ModularTree::event(QEvent* event)
{
    // A style sheet changes sizes without changing the view's options; the view lays out
    // again as it handles the change.
    switch (event->type()) {
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::LocaleChange:
        sizes.forgetAll();
        break;
    default:
        break;
    }
    return QTreeWidget::event(event);
}

void ModularTree::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QVector<int>& roles)
{
    // Forgotten before the view measures the changed row again.
    sizes.forgetCells(topLeft, bottomRight);
    QTreeWidget::dataChanged(topLeft, bottomRight, roles);
}

void ModularTree::rowsInserted(const QModelIndex& parent, int start, int end)
{
    // Qt answers a row inserted into a shown tree that holds cell widgets by laying out all
    // rows at once (measuring every cell) to place the widgets.
    QScopedValueRollback<bool> inserting(insertingRows, true);
    QTreeWidget::rowsInserted(parent, start, end);
}

void ModularTree::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    // Rows removed free row items whose addresses new rows may take; the other rows keep
    // their sizes, so clearing a few rows does not measure the whole list again.
    sizes.forgetRows(*model(), parent, start, end);
    QTreeWidget::rowsAboutToBeRemoved(parent, start, end);
}

void ModularTree::updateEditorGeometries()
{
    // Rows inserted where they show have scheduled a layout of the turn, which places the
    // widgets; rows inserted under a collapsed row move none.
    if (insertingRows)
        return;
    QScopedValueRollback<bool> placing(placingWidgets, true);
    rowTopsMeasured = false;
    QTreeWidget::updateEditorGeometries();
    rowTops.clear();
}

void ModularTree::measureRowTops() const
{
    rowTopsMeasured = true;
    rowTops.clear();
    QModelIndex row;
    for (int first = 0; first < model()->rowCount(rootIndex()) && !row.isValid(); ++first) {
        if (!isRowHidden(first, rootIndex()))
            row = model()->index(first, 0, rootIndex());
    }
    if (!row.isValid())
        return;
    int top = QTreeWidget::visualRect(row).top();
    for (; row.isValid(); row = indexBelow(row)) {
        const int height = rowHeight(row);
        rowTops.insert(row.internalPointer(), qMakePair(top, height));
        top += height;
    }
}

QRect ModularTree::visualRect(const QModelIndex& index) const
{
    if (!placingWidgets || !index.isValid() || isIndexHidden(index))
        return QTreeWidget::visualRect(index);
    if (!rowTopsMeasured)
        measureRowTops();
    const auto found = rowTops.constFind(index.internalPointer());
    if (found == rowTops.constEnd())
        return QTreeWidget::visualRect(index);
    // An empty rectangle hides the widget until scrolling brings its row near.
    if (!nearViewport(found->first, found->second) && !holdsFocus(index))
        return QRect();
    // Across and indented as the view places a cell.
    const int column = index.column();
    const bool spanning = isFirstColumnSpanned(index.row(), index.parent());
    int x = spanning ? 0 : columnViewportPosition(column);
    int width = spanning ? header()->length() : columnWidth(column);
    const int treeColumn = treePosition() < 0 ? header()->logicalIndex(0) : treePosition();
    if (column == treeColumn) {
        int level = rootIsDecorated() ? 1 : 0;
        for (QModelIndex parent = index.parent(); parent.isValid() && parent != rootIndex(); parent = parent.parent())
            ++level;
        width -= level * indentation();
        if (!isRightToLeft())
            x += level * indentation();
    }
    return QRect(x, found->first, width, found->second);
}

bool ModularTree::nearViewport(int top, int height) const
{
    // A view's height above and below, so a short scroll finds its widgets in place.
    const int margin = viewport()->height();
    return top + height > -margin && top < viewport()->height() + margin;
}

bool ModularTree::holdsFocus(const QModelIndex& index) const
{
    // Hiding an open editor would take its focus away and end the edit.
    const QWidget* widget = indexWidget(index);
    const QWidget* focused = QApplication::focusWidget();
    return widget && focused && (widget == focused || widget->isAncestorOf(focused));
}

} // namespace KeltoManager::UI
