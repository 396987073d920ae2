/*
 * Paints custom cells, opens their editors and reports how an edit ended, all steered by the data
 * map that CellData keeps for the cell. createEditor() lets makeEditor() build the widget and
 * marks it; setModelData(), or a choice in a combo box, adds the committed mark. destroyEditor()
 * reads both marks to tell its own editors from other cell widgets and a finished edit from a
 * cancelled one. The result goes to the listeners of destroyEditorEvent, then to the two device
 * list scripts, and only then is the widget given up.
 */
#include "UI/ModularList/ModularCellDelegate.h"

#include "Logging/Logging.h"
#include "Lua/LuaScript/I_LuaScript.h"
#include "Lua/MainScripts.h"
#include "Lua/ScriptEvent.h"
#include "UI/ModularList/CellData.h"
#include "UI/ModularList/ModularTree.h"
#include "UI/ModularList/UIModularList.h"
#include "UI/ModularList/WideSpinBox.h"
#include "UI/Validators/DottedQuad.h"

#include <QApplication>
#include <QComboBox>
#include <QDebug>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QTreeWidgetItem>

namespace KeltoManager::UI {
namespace {

const char* const kChannel = "MODULARLIST";
const char* const kEditorFont = "Droid Sans Mono";
// Applies to "string" editors alone. QLineEdit cuts longer text to this length as it takes it in,
// so a cell text of 40 characters opens with its first 32.
constexpr int kMaxTextLength = 32;
// Editors this delegate made carry the first mark; the view hands cell widgets (buttons,
// labels, port views) to destroyEditor too when their row is deleted, and those are no edits.
// The second mark records that the editor's value was committed.
const char* const kMadeHere = "kelto_cellEditor";
const char* const kCommitted = "kelto_committed";

QFont editorFont() { return QFont(QString::fromLatin1(kEditorFont)); }

// What a closing editor leaves: its text (none for editors without one) and the chosen item.
struct EditorResult {
    QString text;
    // Keeps an empty text apart from no text: destroyEditor() pushes the empty text for the first
    // and nil for the second.
    bool hasText = false;
    int selectionIndex = -1;
    bool isCombo = false;
};

EditorResult readEditor(QWidget* editor)
{
    EditorResult result;
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        result.text = line->text();
        result.hasText = true;
    } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(editor)) {
        result.text = spin->text();
        result.hasText = true;
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        result.text = combo->currentText();
        result.hasText = true;
        result.selectionIndex = combo->currentIndex();
        result.isCombo = true;
    }
    return result;
}

} // namespace

ModularCellDelegate::ModularCellDelegate(Lua::I_Lua* lua, UIModularList* list)
    : QStyledItemDelegate(list), lua(lua), list(list)
{
}

QSize ModularCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The cache belongs to the tree, not to the delegate, because the tree sees the row, column
    // and style changes that make a size stale. In other widgets the cell is measured afresh.
    const auto* tree = qobject_cast<const ModularTree*>(option.widget);
    if (!tree)
        return QStyledItemDelegate::sizeHint(option, index);
    CellSizeCache& sizes = tree->cellSizes();
    if (const std::optional<QSize> kept = sizes.find(option, index))
        return *kept;
    const QSize hint = QStyledItemDelegate::sizeHint(option, index);
    sizes.keep(index, hint);
    return hint;
}

// Works in two layers: the standard painting first, then, for a custom cell, fills that cover it
// and the text drawn once more on top.
void ModularCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QVariantMap map = CellData::read(index);
    QStyleOptionViewItem plain(option);
    plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    QStyledItemDelegate::paint(painter, plain, index);
    // Only coloured, enabled cells get a frame and their own background. In read-only mode no
    // cell opens an editor, so none looks like one.
    if (!map.contains(CellData::kCustomColor) || CellData::isDisabled(map)
        || (list->readOnly() && map.contains(CellData::kCanEdit)))
        return;

    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;
    if (map.value(CellData::kBordersFromList).toString() == QLatin1String("list")) {
        top = list->borderWidthTop();
        bottom = list->borderWidthBottom();
        left = list->borderWidthLeft();
        right = list->borderWidthRight();
        map.insert(CellData::kBorderColor, list->borderColor());
        // Child rows hang under column 0, so a count of 0 means a row without children; it gets no
        // top border from the list.
        if (index.model()->rowCount(index.siblingAtColumn(0)) == 0)
            top = 0;
    }
    QStyleOptionViewItem text(plain);
    initStyleOption(&text, index);
    const Qt::Alignment alignment = map.contains(CellData::kTextAlignment)
                                        ? Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt())
                                        : option.displayAlignment;
    // A cell's own widths replace the list's only when all four and a border colour are there. The
    // colour may be the list's, put into the map above. This also brings back the top border of a
    // row without children.
    if (map.contains(CellData::kBorderTop) && map.contains(CellData::kBorderBottom)
        && map.contains(CellData::kBorderLeft) && map.contains(CellData::kBorderRight)
        && map.contains(CellData::kBorderColor)) {
        top = map.value(CellData::kBorderTop).toInt();
        bottom = map.value(CellData::kBorderBottom).toInt();
        left = map.value(CellData::kBorderLeft).toInt();
        right = map.value(CellData::kBorderRight).toInt();
    }
    painter->save();
    // The border is what the second fill leaves uncovered. With all widths 1, a cell of 100 by 20
    // pixels gets an inside of 98 by 18; with all widths 0 the inside hides the border colour.
    painter->fillRect(option.rect, map.value(CellData::kBorderColor).value<QColor>());
    // The colour set by setCellBackgroundColour() wins over the default background that came with
    // the edit field.
    const QColor inside = map.contains(CellData::kBackground2) ? map.value(CellData::kBackground2).value<QColor>()
                                                               : map.value(CellData::kBackground).value<QColor>();
    painter->fillRect(option.rect.adjusted(left, top, -right, -bottom), inside);

    const QWidget* widget = option.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &text, widget);
    // Colour and font are read by hand because this text is drawn without the style; without a
    // role, the view's palette and font serve.
    const QVariant foreground = index.data(Qt::ForegroundRole);
    painter->setPen(foreground.isValid() ? foreground.value<QBrush>().color() : option.palette.text().color());
    const QVariant font = index.data(Qt::FontRole);
    painter->setFont(font.isValid() ? font.value<QFont>() : option.font);
    painter->drawText(textRect, int(alignment), index.data(Qt::DisplayRole).toString());
    painter->restore();
}

QWidget* ModularCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const
{
    if (list->readOnly())
        return nullptr;
    qDebug() << "CREATE EDITOR OK?\n" << parent << option << index;
    const QVariantMap map = CellData::read(index);
    if (!map.contains(CellData::kCanEdit) || CellData::isDisabled(map))
        return nullptr;
    QWidget* editor = makeEditor(parent, option, index);
    // Set on the fallback editor too, so that its end is reported as well.
    if (editor)
        editor->setProperty(kMadeHere, true);
    return editor;
}

QWidget* ModularCellDelegate::makeEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    const QVariantMap map = CellData::read(index);
    const QString kind = map.value(CellData::kEditField).toString();
    if (kind == QLatin1String("string") || kind == QLatin1String("ip_string")) {
        auto* line = new QLineEdit(parent);
        line->setFont(editorFont());
        line->setAlignment(Qt::AlignCenter);
        if (kind == QLatin1String("string"))
            line->setMaxLength(kMaxTextLength);
        else
            line->setValidator(new QRegularExpressionValidator(dottedQuadPattern(), line));
        return line;
    }
    if (kind == QLatin1String("int_spin")) {
        auto* spin = new WideSpinBox(parent);
        spin->setFont(editorFont());
        spin->setAlignment(Qt::AlignCenter);
        // The limits go through text, so one stored as a string and one stored as an int both
        // work; a missing or unreadable limit counts as 0.
        spin->setWholeRange(map.value(CellData::kEditMin).toString().toLongLong(),
                            map.value(CellData::kEditMax).toString().toLongLong());
        return spin;
    }
    if (kind == QLatin1String("combobox")) {
        auto* combo = new QComboBox(parent);
        // The items come as one text: "A,B,C" gives three entries, and an entry cannot hold a
        // comma itself. A missing index counts as 0 and selects the first.
        combo->addItems(map.value(CellData::kComboItems).toString().split(QLatin1Char(',')));
        combo->setCurrentIndex(map.value(CellData::kComboIndex).toInt());
        // A choice closes the editor at once, without writing the value into the cell; it is
        // a real choice all the same.
        auto* self = const_cast<ModularCellDelegate*>(this);
        // activated is sent for the user's choice, not for setCurrentIndex() above, and also when
        // the same item is chosen again. The mark has to be set before closeEditor, which leads
        // the view to destroyEditor().
        connect(combo, QOverload<int>::of(&QComboBox::activated), self, [self, combo] {
            combo->setProperty(kCommitted, true);
            emit self->closeEditor(combo);
        });
        return combo;
    }
    KM_ERROR(kChannel, "No edit type specified");
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void ModularCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    editor->setFont(editorFont());
    QStyledItemDelegate::setEditorData(editor, index);
}

void ModularCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    // The view gets here when it commits an edit; one cancelled with Escape skips this step and
    // stays unmarked.
    editor->setProperty(kCommitted, true);
    QStyledItemDelegate::setModelData(editor, model, index);
}

void ModularCellDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                               const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}

void ModularCellDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    qDebug() << "DESTROY EDITOR";
    if (!editor->property(kMadeHere).toBool()) {
        QStyledItemDelegate::destroyEditor(editor, index);
        return;
    }
    const EditorResult result = readEditor(editor);
    const bool committed = editor->property(kCommitted).toBool();
    // A row being deleted hands its editors over with an invalid index.
    auto* row = index.isValid() ? static_cast<QTreeWidgetItem*>(index.internalPointer()) : nullptr;
    const int column = index.column();
    // Turns invalid when the row is deleted, whereas the plain pointer in row would still look
    // usable.
    const QPersistentModelIndex cell(index);
    // Both scripts get the same name: "EndEdit", or "EndEdit_artnetDeviceList" when the cell's map
    // has that key.
    QString event = QStringLiteral("EndEdit");
    if (CellData::read(index).contains(CellData::kArtnetDeviceList))
        event += QStringLiteral("_artnetDeviceList");

    auto* self = const_cast<ModularCellDelegate*>(this);
    emit self->destroyEditorEvent(result.text, result.selectionIndex, index.row(), column, row, committed);
    for (const char* script : { Lua::MainScripts::kDeviceList, Lua::MainScripts::kArtnetDeviceList }) {
        // A listener or the first script may have deleted the row.
        if (row && !cell.isValid())
            break;
        if (result.isCombo)
            qDebug() << "combo launch" << event;
        // Arguments in order: event name, text or nil, row or nil, column, committed. For a row
        // that is going away the row is nil and the column -1.
        Lua::sendScriptEvent(*lua, QString::fromLatin1(script), [&](Lua::I_LuaScript* target) {
            target->pushString(event);
            if (result.hasText)
                target->pushString(result.text);
            else
                target->pushNil();
            if (row)
                target->pushPointer(row);
            else
                target->pushNil();
            target->pushInteger(column);
            target->pushBool(committed);
        });
    }
    QStyledItemDelegate::destroyEditor(editor, index);
}

} // namespace KeltoManager::UI
