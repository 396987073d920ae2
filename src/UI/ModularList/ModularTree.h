#pragma once

#include "UI/ModularList/CellSizeCache.h"

#include <QTreeWidget>

namespace KeltoManager::UI {

// The tree of a script-built list, kept fast while rows arrive one at a time into a shown,
// sorted tree: the rows added in one event-loop turn are laid out, placed and sorted
// together, and a cell is measured again only when it changed.
class ModularTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit ModularTree(QWidget* parent = nullptr);

    // Call before adding a row. A sorted tree sorts all its rows again at the next change of
    // any row after each row added; the rows added in one turn are sorted once, when the turn
    // ends (sorting reads as off until then).
    void holdSortingForThisTurn();

    // Expands or collapses every top-level row; rows below them keep their own state.
    void setTopLevelRowsExpanded(bool expanded);

    // The size hints of this tree's cells, for its delegate.
    CellSizeCache& cellSizes() const { return sizes; }

    void reset() override;
    QRect visualRect(const QModelIndex& index) const override;

protected:
    bool event(QEvent* event) override;

protected Q_SLOTS:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QVector<int>& roles = QVector<int>()) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void updateEditorGeometries() override;

private:
    void resumeSorting();
    // Tops of the rows shown, by row item, in one walk down the rows.
    void measureRowTops() const;
    // Whether a widget on that band of rows stays shown: showing and moving thousands of
    // widgets far outside the view (after Expand All) blocks the window for seconds.
    bool nearViewport(int top, int height) const;
    bool holdsFocus(const QModelIndex& index) const;

    mutable CellSizeCache sizes;
    bool insertingRows = false;
    bool sortingHeld = false;
    // While the widgets are placed: the view finds a row's top by adding up the heights of
    // all rows above it, once per widget.
    bool placingWidgets = false;
    mutable bool rowTopsMeasured = false;
    mutable QHash<const void*, QPair<int, int>> rowTops;
};

} // namespace KeltoManager::UI
