#pragma once

#include <QColor>
#include <QString>

class QObject;
class QTreeWidget;
class QTreeWidgetItem;

namespace KeltoManager::Zenthra {
class I_ZenthraDevice;
}

namespace KeltoManager::Lua {

class I_ScriptPortView;

// What the list host functions do to a script-built list. Rows are the list's own; a null
// row is ignored by every row operation.
class I_ScriptList {
public:
    virtual ~I_ScriptList() = default;

    // The list as an object: its end ends its registration with the host.
    virtual QObject* object() = 0;
    virtual QTreeWidget* tree() const = 0;

    // A new row at the end of the parent's children, or at the end of the list for a null parent.
    virtual QTreeWidgetItem* createItem(QTreeWidgetItem* parent) = 0;
    // Deletes the row with its child rows; false for a row this list did not make or has
    // deleted already.
    virtual bool deleteItem(QTreeWidgetItem* row) = 0;

    virtual void setRowHeight(QTreeWidgetItem* row, int height) = 0;
    virtual void setItemColumnText(QTreeWidgetItem* row, int column, const QString& text) = 0;
    virtual void setCellTextColour(QTreeWidgetItem* row, int column, const QColor& colour) = 0;
    // White turns the cell's custom colours off.
    virtual void setCellBackgroundColour(QTreeWidgetItem* row, int column, const QColor& colour) = 0;
    // Bit 0 bold, bit 1 italic; from 256 on, style >> 8 is the point size.
    virtual void setItemColumnTextStyle(QTreeWidgetItem* row, int column, int style) = 0;
    virtual void setItemIcon(QTreeWidgetItem* row, int column, const QString& name) = 0;
    virtual void setItemData(QTreeWidgetItem* row, int column, const QString& key, const QString& text) = 0;
    virtual void setCellNumber(QTreeWidgetItem* row, int column, const QString& key, int value) = 0;
    virtual void setCellAlignment(QTreeWidgetItem* row, int column, int alignment) = 0;
    virtual void setColumnImage(QTreeWidgetItem* row, int column, const QString& name) = 0;
    virtual void setColumnImageColor(QTreeWidgetItem* row, int column, const QString& name, const QColor& colour) = 0;
    // Marks the row as the one of a Zenthra node: the address the script gave, whole, and the
    // node it stands for (null when the address is no node handed to the scripts), for the
    // row's context menu.
    virtual void setRowNode(QTreeWidgetItem* row, const void* address, Zenthra::I_ZenthraDevice* node) = 0;

    // A port view in column 1 of the row with the ports of the layout value.
    virtual I_ScriptPortView* createPortView(QTreeWidgetItem* row, long long portsAndLayout) = 0;
    // Sizes a view this list made and places its ports by the layout value.
    virtual void setPortViewSize(I_ScriptPortView* view, int width, int height, long long portsAndLayout) = 0;
};

} // namespace KeltoManager::Lua
