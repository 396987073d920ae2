#pragma once

#include <QFont>
#include <QHash>
#include <QLocale>
#include <QPair>
#include <QSize>
#include <QStyleOptionViewItem>

#include <optional>

class QAbstractItemModel;
class QModelIndex;

namespace KeltoManager::UI {

// Size hints of a tree widget's cells, kept until the cell changes. A shown tree measures
// every row again each time it lays out, which it does at every event-loop turn that adds
// rows; measuring each cell's text anew made listing many nodes slow. A cell is known by its
// row item (the index's internal pointer in a QTreeWidget) and column. The tree tells of
// changes before it measures again.
class CellSizeCache {
public:
    // The hint kept for the cell, measured with options like these.
    std::optional<QSize> find(const QStyleOptionViewItem& option, const QModelIndex& index);
    // Keeps the hint just measured for the cell (after find).
    void keep(const QModelIndex& index, QSize hint);

    void forgetCells(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    // The cells of rows start to end under the parent and of all rows below them: their row
    // items are about to be freed, and a new row may take an address.
    void forgetRows(const QAbstractItemModel& model, const QModelIndex& parent, int start, int end);
    void forgetAll();

private:
    using Cell = QPair<const void*, int>;

    // What of a view's options enters a hint besides the cell's own data.
    struct Measure {
        QFont font;
        QLocale locale;
        QSize decorationSize;
        int decorationPosition = 0;
        int features = 0;
        int state = 0;
        int direction = 0;
        int wrapWidth = 0;
        bool operator==(const Measure& other) const;
    };
    static Measure measureOf(const QStyleOptionViewItem& option);

    QHash<Cell, QSize> hints;
    Measure measuredWith;
};

} // namespace KeltoManager::UI
