/*
 * Remembers measured cell sizes so that a repeated layout can skip measuring. A caller asks find
 * first and, on a miss, measures and hands the result to keep. All kept hints belong to one set of
 * view options, and find drops them when the options differ. The forget methods remove cells whose
 * data or rows change.
 */
#include "UI/ModularList/CellSizeCache.h"

#include <QAbstractItemModel>

namespace KeltoManager::UI {

// Compares the plain values first and the costlier font and locale last.
bool CellSizeCache::Measure::operator==(const Measure& other) const
{
    return decorationSize == other.decorationSize && decorationPosition == other.decorationPosition
           && features == other.features && state == other.state && direction == other.direction
           && wrapWidth == other.wrapWidth && font == other.font && locale == other.locale;
}

CellSizeCache::Measure CellSizeCache::measureOf(const QStyleOptionViewItem& option)
{
    Measure measure;
    measure.font = option.font;
    measure.locale = option.locale;
    measure.decorationSize = option.decorationSize;
    measure.decorationPosition = int(option.decorationPosition);
    measure.features = int(option.features);
    measure.state = int(option.state);
    measure.direction = int(option.direction);
    // The width of the cell matters only to wrapped text.
    measure.wrapWidth = option.features.testFlag(QStyleOptionViewItem::WrapText) ? option.rect.width() : 0;
    return measure;
}

std::optional<QSize> CellSizeCache::find(const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (!index.isValid())
        return std::nullopt;
    Measure measure = measureOf(option);
    // Storing the new measure here is what makes the following keep valid, since keep doesn't look
    // at the options.
    if (!(measure == measuredWith)) {
        forgetAll();
        measuredWith = std::move(measure);
        return std::nullopt;
    }
    const auto kept = hints.constFind(Cell(index.internalPointer(), index.column()));
    if (kept == hints.constEnd())
        return std::nullopt;
    return kept.value();
}

void CellSizeCache::keep(const QModelIndex& index, QSize hint)
{
    if (index.isValid())
        hints.insert(Cell(index.internalPointer(), index.column()), hint);
}

void CellSizeCache::forgetCells(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    // A range without a valid index names no cell the view shows (the tree widget reports
    // changes of its header item so).
    if (!topLeft.isValid() || !bottomRight.isValid())
        return;
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        // The cells of a row share one item, so it is fetched once per row.
        const void* item = topLeft.sibling(row, topLeft.column()).internalPointer();
        for (int column = topLeft.column(); column <= bottomRight.column(); ++column)
            hints.remove(Cell(item, column));
    }
}

// Must run while the rows are still in the model, as it reads their items from it.
void CellSizeCache::forgetRows(const QAbstractItemModel& model, const QModelIndex& parent, int start, int end)
{
    const int columns = model.columnCount(parent);
    for (int row = start; row <= end; ++row) {
        const QModelIndex first = model.index(row, 0, parent);
        if (!first.isValid())
            continue;
        for (int column = 0; column < columns; ++column)
            hints.remove(Cell(first.internalPointer(), column));
        // Goes down into the children first to last; a row without any passes an end of -1, which
        // ends the recursion.
        forgetRows(model, first, 0, model.rowCount(first) - 1);
    }
}

void CellSizeCache::forgetAll() { hints.clear(); }

} // namespace KeltoManager::UI
