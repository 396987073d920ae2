#include "UI/ModularList/ModularTree.h"

#include <QScopedValueRollback>

namespace KeltoManager::UI {

ModularTree::ModularTree(QWidget* parent) : QTreeWidget(parent) {}

void ModularTree::rowsInserted(const QModelIndex& parent, int start, int end)
{
    QScopedValueRollback<bool> inserting(insertingRows, true);
    QTreeWidget::rowsInserted(parent, start, end);
}

void ModularTree::updateEditorGeometries()
{
    // Rows inserted where they show have scheduled a layout, which places the widgets; rows
    // inserted under a collapsed row move none.
    if (insertingRows)
        return;
    QTreeWidget::updateEditorGeometries();
}

} // namespace KeltoManager::UI
