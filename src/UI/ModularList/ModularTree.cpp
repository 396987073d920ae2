#include "UI/ModularList/ModularTree.h"

#include <QScopedValueRollback>

namespace KeltoManager::UI {

ModularTree::ModularTree(QWidget* parent) : QTreeWidget(parent) {}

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

void ModularTree::rowsInserted(const QModelIndex& parent, int start, int end)
{
    // Qt answers a row inserted into a shown tree that holds cell widgets by laying out all
    // rows at once (measuring every cell) to place the widgets.
    QScopedValueRollback<bool> inserting(insertingRows, true);
    QTreeWidget::rowsInserted(parent, start, end);
}

void ModularTree::updateEditorGeometries()
{
    // Rows inserted where they show have scheduled a layout of the turn, which places the
    // widgets; rows inserted under a collapsed row move none.
    if (insertingRows)
        return;
    QTreeWidget::updateEditorGeometries();
}

} // namespace KeltoManager::UI
