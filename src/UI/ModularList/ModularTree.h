#pragma once

#include <QTreeWidget>

namespace KeltoManager::UI {

// The tree of a script-built list. Qt answers every row inserted into a shown tree that holds
// cell widgets by laying out all rows at once and measuring every cell again, only to place
// the widgets; rows arrive one at a time here, so that made listing quadratic. The insert
// already schedules the tree's own layout, which places the widgets once per event-loop turn.
class ModularTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit ModularTree(QWidget* parent = nullptr);

protected Q_SLOTS:
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void updateEditorGeometries() override;

private:
    bool insertingRows = false;
};

} // namespace KeltoManager::UI
