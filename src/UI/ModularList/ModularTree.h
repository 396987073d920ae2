#pragma once

#include <QTreeWidget>

namespace KeltoManager::UI {

// The tree of a script-built list, kept fast while rows arrive one at a time into a shown,
// sorted tree: each row added is laid out, placed and sorted with the others of its
// event-loop turn, not with every row at once.
class ModularTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit ModularTree(QWidget* parent = nullptr);

    // Call before adding a row. A sorted tree sorts all its rows again at the next change of
    // any row after each row added; the rows added in one turn are sorted once, when the turn
    // ends (sorting reads as off until then).
    void holdSortingForThisTurn();

protected Q_SLOTS:
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void updateEditorGeometries() override;

private:
    void resumeSorting();

    bool insertingRows = false;
    bool sortingHeld = false;
};

} // namespace KeltoManager::UI
