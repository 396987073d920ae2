#pragma once

#include <QStyledItemDelegate>

namespace KeltoManager::Lua {
class I_Lua;
}

namespace KeltoManager::UI {

class UIModularList;

// Paints and edits the cells of a script-built list by their data maps: custom borders and
// backgrounds, and a line editor, spin box, address editor or combo box by "edit_field". When
// an editor it made closes, it tells the scripts ("EndEdit") and the list (destroyEditorEvent).
class ModularCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The list is the parent; its border properties serve cells marked "twi".
    ModularCellDelegate(Lua::I_Lua* lua, UIModularList* list);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The standard size hint; in the list's tree measured once per cell until the cell changes.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

Q_SIGNALS:
    // text: the editor's final text; selectionIndex: the chosen combo-box item or -1;
    // internalPointer: the edited row (QTreeWidgetItem*), null when the row is going away;
    // committed: false for a cancelled edit.
    void destroyEditorEvent(QString text, int selectionIndex, int row, int column, void* internalPointer,
                            bool committed);

private:
    QWidget* makeEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    Lua::I_Lua* lua;
    UIModularList* list;
};

} // namespace KeltoManager::UI
