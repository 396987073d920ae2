#pragma once

#include "Lua/I_ScriptList.h"
#include "UI/ModularList/ListServices.h"
#include "UI/Painting/TintedPixmaps.h"

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>

class QTreeWidget;
class QTreeWidgetItem;

namespace Ui {
class UIModularList;
}

namespace KeltoManager::ArtNet {
class ArtRdmDevice;
}

namespace KeltoManager::Lua {
class I_LuaScript;
}

namespace KeltoManager::Zenthra {
class I_ZenthraDevice;
}

namespace KeltoManager::UI {

class DMXPortView;
class I_ResponderLookup;
class ModularCellDelegate;

// A tree list whose rows and cells are built from outside: by the device-list scripts through
// the host functions, and by the RDM list directly. Each cell holds a data map (CellData.h)
// that its delegate paints and edits by; clicks become script events. A right click on a
// Zenthra node's row or an RDM responder's row opens that row's context menu.
class UIModularList : public QWidget, public Lua::I_ScriptList {
    Q_OBJECT
    Q_PROPERTY(quint8 item_border_width_top READ borderWidthTop WRITE setBorderWidthTop)
    Q_PROPERTY(quint8 item_border_width_bottom READ borderWidthBottom WRITE setBorderWidthBottom)
    Q_PROPERTY(quint8 item_border_width_left READ borderWidthLeft WRITE setBorderWidthLeft)
    Q_PROPERTY(quint8 item_border_width_right READ borderWidthRight WRITE setBorderWidthRight)
    Q_PROPERTY(QColor item_border_color READ borderColor WRITE setBorderColor)
public:
    UIModularList(QWidget* parent, const ListServices& services);
    ~UIModularList() override;

    QObject* object() override { return this; }
    QTreeWidget* tree() const override;
    // The pictures this list and its ports draw, each tint made once.
    TintedPixmaps& pictureCache() { return pictures; }
    Lua::I_Lua* scriptHost() const { return services.lua; }
    // Editing, and the menu entries that change a node, are off.
    bool readOnly() const { return services.isReadOnly(); }

    // A new row at the end of the parent's children (its flags plus "editable"), or at the end
    // of the list for a null parent.
    QTreeWidgetItem* createItem(QTreeWidgetItem* parent) override;
    // Deletes the row with its child rows; false for a row this list did not make or has
    // deleted already.
    bool deleteItem(QTreeWidgetItem* row) override;
    // Every top-level row expanded or collapsed; rows below them keep their own state.
    void setTopLevelRowsExpanded(bool expanded);

    static void setItemHeight(QTreeWidgetItem* row, int height);
    void setItemColumnText(QTreeWidgetItem* row, int column, const QString& text) override;
    static void setItemColumnTextColor(QTreeWidgetItem* row, int column, const QColor& colour);
    // Bit 0 bold, bit 1 italic; from 256 on, style >> 8 is the point size.
    void setItemColumnTextStyle(QTreeWidgetItem* row, int column, int style) override;
    // ":/img/theme/" + name + ".png"; "null" removes the icon.
    void setItemIcon(QTreeWidgetItem* row, int column, const QString& name) override;
    void setItemData(QTreeWidgetItem* row, int column, const QString& key, const QString& text) override;
    static void setItemData(QTreeWidgetItem* row, int column, const QString& key, int value);
    static void setItemTextAlignment(QTreeWidgetItem* row, int column, int alignment);
    // The picture ":/img/" + name + ".png" as the cell's widget, tinted when a colour is given.
    void setColumnImage(QTreeWidgetItem* row, int column, const QString& name) override;
    void setColumnImageColor(QTreeWidgetItem* row, int column, const QString& name, const QColor& colour) override;

    // The host functions' names for the row and cell operations above.
    void setRowHeight(QTreeWidgetItem* row, int height) override { setItemHeight(row, height); }
    void setCellTextColour(QTreeWidgetItem* row, int column, const QColor& colour) override
    {
        setItemColumnTextColor(row, column, colour);
    }
    void setCellNumber(QTreeWidgetItem* row, int column, const QString& key, int value) override
    {
        setItemData(row, column, key, value);
    }
    void setCellAlignment(QTreeWidgetItem* row, int column, int alignment) override
    {
        setItemTextAlignment(row, column, alignment);
    }
    void setCellBackgroundColour(QTreeWidgetItem* row, int column, const QColor& colour) override;
    // The address goes into column 0's "zenthra_device"; the menu shows the node.
    void setRowNode(QTreeWidgetItem* row, const void* address, Zenthra::I_ZenthraDevice* node) override;

    // A port view in column 1 of the row with the ports of the layout value (PortLayout.h).
    Lua::I_ScriptPortView* createPortView(QTreeWidgetItem* row, long long portsAndLayout) override;
    // Ports beyond the layout, or places beyond the ports, are left out.
    void setPortViewSize(Lua::I_ScriptPortView* view, int width, int height, long long portsAndLayout) override;

    // The RDM list that fills this list's responder rows; it must outlive the list. Without
    // one, responder rows have no menu.
    void setResponderLookup(const I_ResponderLookup* lookup) { responders = lookup; }

    quint8 borderWidthTop() const { return borderTop; }
    quint8 borderWidthBottom() const { return borderBottom; }
    quint8 borderWidthLeft() const { return borderLeft; }
    quint8 borderWidthRight() const { return borderRight; }
    QColor borderColor() const { return borderColour; }
    void setBorderWidthTop(quint8 width) { borderTop = width; }
    void setBorderWidthBottom(quint8 width) { borderBottom = width; }
    void setBorderWidthLeft(quint8 width) { borderLeft = width; }
    void setBorderWidthRight(quint8 width) { borderRight = width; }
    void setBorderColor(const QColor& colour) { borderColour = colour; }

Q_SIGNALS:
    void listItemPressed(QTreeWidgetItem* item, int column);
    void ButtonPressed(QString buttonData);
    // An editor closed; committed is false for a cancelled edit (Escape).
    void EditEvent(QString text, int selectionIndex, int row, int column, void* internalPointer, bool committed);

public Q_SLOTS:
    void itemDoubleClicked(QTreeWidgetItem* item, int column);
    void itemClicked(QTreeWidgetItem* item, int column);
    void itemEntered(QTreeWidgetItem* item, int column);

    // The menu of the row at `pos` (viewport coordinates), shown without blocking; the
    // actions below work on that row.
    void contextOpen(QPoint pos);
    void Zenthracontext_OpenInBrowser();
    void Zenthracontext_SaveConfig();
    void Zenthracontext_LoadConfig();
    void RDMContext_OpenCustomPID();

private:
    void resetConfig();
    // The node or responder of the menu's row; null once the row or node is gone, or when it
    // stands for no node handed to the scripts or no known responder.
    Zenthra::I_ZenthraDevice* contextNode() const;
    ArtNet::ArtRdmDevice* contextResponder() const;

    void forgetRows(QTreeWidgetItem* row);
    void sendEvent(const char* script, const std::function<void(Lua::I_LuaScript*)>& pushArgs);
    QModelIndex indexOf(QTreeWidgetItem* row, int column) const;
    void showPicture(QTreeWidgetItem* row, int column, const QPixmap& picture);

    ListServices services;
    std::unique_ptr<Ui::UIModularList> ui;
    // Every live row made for this list; rows leave it when they are deleted.
    QSet<QTreeWidgetItem*> itemTable;
    // The node of each node row; guarded, as the row may outlive it.
    QHash<const QTreeWidgetItem*, QPointer<Zenthra::I_ZenthraDevice>> rowNodes;
    QHash<QString, QIcon> iconCache;
    TintedPixmaps pictures;
    ModularCellDelegate* delegate;
    const I_ResponderLookup* responders = nullptr;
    // The row of the last menu request; the index tells whether it still exists.
    QTreeWidgetItem* contextItem = nullptr;
    QPersistentModelIndex contextIndex;
    quint8 borderTop = 0;
    quint8 borderBottom = 0;
    quint8 borderLeft = 0;
    quint8 borderRight = 0;
    QColor borderColour;
};

} // namespace KeltoManager::UI
