/*
 * Shows a table that scripts build cell by cell, and turns what the user does in it into script
 * events, signals and menu actions. createItem() enters a row in the live set, the setters keep a
 * cell's looks and behaviour in its item data or in a widget placed on it, and deleteItem() takes
 * the row and its children out of the set before they are freed. The delegate paints and edits
 * from the same data. Scripts and listeners may delete rows while an event runs, so persistent
 * indexes tell whether a row still exists.
 */
#include "UI/ModularList/UIModularList.h"

#include "ArtNet/Device/ArtRdmDevice.h"
#include "Config/DynamicConfig.h"
#include "Logging/Logging.h"
#include "Lua/I_Lua.h"
#include "Lua/I_ScriptHandles.h"
#include "Lua/LuaScript/I_LuaScript.h"
#include "Lua/MainScripts.h"
#include "Lua/ScriptEvent.h"
#include "Resource/I_ResourceManager.h"
#include "UI/ConfigFiles/ConfigFiles.h"
#include "UI/CustomRDM/CustomPID.h"
#include "UI/Desktop/UrlOpener.h"
#include "UI/MessageBoxes/Dialogs.h"
#include "UI/ModularList/CellData.h"
#include "UI/ModularList/I_ResponderLookup.h"
#include "UI/ModularList/MCDProcessor.h"
#include "UI/ModularList/ModularCellDelegate.h"
#include "UI/ModularList/ModularTree.h"
#include "UI/Painting/TintedPixmaps.h"
#include "UI/PortView/DMXPort.h"
#include "UI/PortView/DMXPortView.h"
#include "UI/PortView/PortLayout.h"
#include "Zenthra/I_Zenthra.h"

#include "ui_UIModularList.h"

#include <QDebug>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <algorithm>

namespace KeltoManager::UI {
namespace {

const char* const kChannel = "MODULARLIST";
using Lua::MainScripts::kArtnetDeviceList;
using Lua::MainScripts::kDeviceList;
// Marks the labels setColumnImage makes, so a later picture reuses the label.
const char* const kPictureLabel = "kelto_pictureLabel";

// Makes paint() frame the cell and createEditor() accept it. Earlier border and background values
// are replaced, but a kBackground2 set before stays and still wins over kBackground in paint().
// With all four widths and a colour present, the list's border widths no longer apply.
void applyDefaultCellStyle(QVariantMap& map)
{
    map.insert(CellData::kBorderTop, 1);
    map.insert(CellData::kBorderBottom, 1);
    map.insert(CellData::kBorderLeft, 1);
    map.insert(CellData::kBorderRight, 1);
    map.insert(CellData::kBorderColor, QColor(110, 110, 110));
    map.insert(CellData::kBackground, QColor(45, 45, 45));
    map.insert(CellData::kCustomColor, true);
    map.insert(CellData::kCanEdit, true);
}

} // namespace

UIModularList::UIModularList(QWidget* parent, const ListServices& services)
    : QWidget(parent), services(services), ui(std::make_unique<Ui::UIModularList>()),
      delegate(new ModularCellDelegate(services.lua, this))
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);

    QTreeWidget* content = ui->content;
    content->setContextMenuPolicy(Qt::CustomContextMenu);
    content->setItemDelegate(delegate);
    content->setSelectionMode(QAbstractItemView::NoSelection);
    content->setFocusPolicy(Qt::NoFocus);
    content->header()->setSectionResizeMode(QHeaderView::Fixed);
    content->header()->setHighlightSections(false);
    content->header()->setFocusPolicy(Qt::NoFocus);

    connect(content, &QTreeWidget::itemDoubleClicked, this, &UIModularList::itemDoubleClicked);
    connect(content, &QTreeWidget::itemClicked, this, &UIModularList::itemClicked);
    connect(content, &QTreeWidget::itemEntered, this, &UIModularList::itemEntered);
    connect(content, &QTreeWidget::customContextMenuRequested, this, &UIModularList::contextOpen);
    connect(delegate, &ModularCellDelegate::destroyEditorEvent, this, &UIModularList::EditEvent);
}

UIModularList::~UIModularList() = default;

QTreeWidget* UIModularList::tree() const { return ui->content; }

QTreeWidgetItem* UIModularList::createItem(QTreeWidgetItem* parent)
{
    // Comes before the constructors below, since each of them puts its row into the tree at once.
    ui->content->holdSortingForThisTurn();
    QTreeWidgetItem* row = nullptr;
    if (parent) {
        // A child takes over its parent's flags and becomes editable; a top-level row keeps Qt's
        // default flags, which leave editing out.
        row = new QTreeWidgetItem(parent);
        row->setFlags(parent->flags() | Qt::ItemIsEditable);
    } else {
        row = new QTreeWidgetItem(ui->content);
    }
    itemTable.insert(row);
    // Rows reach the scripts as results and in list events.
    if (services.lua)
        services.lua->handles().addRow(this, row);
    return row;
}

bool UIModularList::deleteItem(QTreeWidgetItem* row)
{
    // The pointer is only compared, not followed, so a row deleted earlier or made elsewhere is
    // refused without touching it.
    if (!row || !itemTable.contains(row))
        return false;
    // Out of the live set first: deleting releases the row's cell widgets, and nothing
    // called back from there may use the row again.
    forgetRows(row);
    delete row;
    return true;
}

// Walks down the children as well, because deleting a QTreeWidgetItem deletes them with it, and
// they too must leave the live set, the node table and the script handles.
void UIModularList::forgetRows(QTreeWidgetItem* row)
{
    itemTable.remove(row);
    rowNodes.remove(row);
    if (services.lua)
        services.lua->handles().removeRow(row);
    for (int i = 0; i < row->childCount(); ++i)
        forgetRows(row->child(i));
}

void UIModularList::setTopLevelRowsExpanded(bool expanded) { ui->content->setTopLevelRowsExpanded(expanded); }

void UIModularList::setItemHeight(QTreeWidgetItem* row, int height)
{
    if (!row)
        return;
    // A negative height puts back an empty value, so the cell is measured by its content again; 0
    // counts as a real height.
    row->setData(0, Qt::SizeHintRole, height < 0 ? QVariant() : QVariant(QSize(0, height)));
}

void UIModularList::setItemColumnText(QTreeWidgetItem* row, int column, const QString& text)
{
    if (!row)
        return;
    // On a button cell the text belongs on the widget; text in the row itself would be drawn
    // beneath it. Nothing happens when the cell holds no button.
    if (CellData::read(row, column).value(CellData::kIsButton).toBool()) {
        if (auto* button = qobject_cast<QPushButton*>(ui->content->itemWidget(row, column)))
            button->setText(text);
        return;
    }
    row->setText(column, text);
}

void UIModularList::setItemColumnTextColor(QTreeWidgetItem* row, int column, const QColor& colour)
{
    if (row)
        row->setForeground(column, QBrush(colour));
}

// style packs three things: bit 0 is bold, bit 1 italic, and the bits from 8 up hold the point
// size. For example 3075 is 12 * 256 + 3, so 12 points, bold and italic. Below 256 the size stays
// as it was, while bold and italic are still set or cleared.
void UIModularList::setItemColumnTextStyle(QTreeWidgetItem* row, int column, int style)
{
    if (!row)
        return;
    const QVariant current = row->data(column, Qt::FontRole);
    QFont font = current.canConvert<QFont>() ? current.value<QFont>() : QFont();
    font.setWeight((style & 1) ? QFont::Bold : QFont::Normal);
    font.setItalic((style & 2) != 0);
    const quint32 bits = quint32(style);
    if (bits >= 256)
        font.setPointSize(int(bits >> 8));
    if (CellData::read(row, column).value(CellData::kIsButton).toBool()) {
        if (auto* button = qobject_cast<QPushButton*>(ui->content->itemWidget(row, column)))
            button->setFont(font);
        return;
    }
    row->setData(column, Qt::FontRole, font);
}

void UIModularList::setItemIcon(QTreeWidgetItem* row, int column, const QString& name)
{
    if (!row)
        return;
    // Each name gets one icon, kept for later calls even when no picture was found under it.
    // "null" stands for an empty icon, which clears the one shown before.
    auto cached = iconCache.find(name);
    if (cached == iconCache.end()) {
        const QIcon icon = name == QLatin1String("null")
                               ? QIcon()
                               : QIcon(QStringLiteral(":/img/theme/") + name + QStringLiteral(".png"));
        cached = iconCache.insert(name, icon);
    }
    row->setIcon(column, cached.value());
}

void UIModularList::setItemData(QTreeWidgetItem* row, int column, const QString& key, const QString& text)
{
    if (!row)
        return;
    // Kept as a number so that sorting goes by value: 9 comes before 10, where as text "10" comes
    // before "9". Text that is no number gives 0.
    if (key == CellData::kDisplayLong)
        row->setData(column, Qt::DisplayRole, text.toLongLong());
    else if (key == CellData::kDisplayString)
        row->setData(column, Qt::DisplayRole, text);

    QVariantMap map = CellData::read(row, column);
    if (key != CellData::kEditField) {
        map.insert(key, text);
    } else if (text != QLatin1String("button")) {
        applyDefaultCellStyle(map);
        map.insert(CellData::kEditField, text);
    } else {
        // The button data is read now, so it has to be set before the edit field; a later change
        // reaches neither the property nor the signal.
        auto* button = new QPushButton(QString());
        const QString buttonData = map.value(CellData::kButtonData).toString();
        button->setProperty("button_data", buttonData);
        connect(button, &QPushButton::pressed, &Private::MCDProcessor::instance(),
                &Private::MCDProcessor::buttonFieldPress);
        connect(button, &QPushButton::pressed, this, [this, buttonData] { emit ButtonPressed(buttonData); });
        ui->content->setItemWidget(row, column, button);
        map.insert(CellData::kIsButton, true);
    }
    CellData::write(row, column, map);
}

// Unlike the text form, this one gives no key a special meaning: the number goes into the map and
// nothing else changes.
void UIModularList::setItemData(QTreeWidgetItem* row, int column, const QString& key, int value)
{
    if (!row)
        return;
    QVariantMap map = CellData::read(row, column);
    map.insert(key, value);
    CellData::write(row, column, map);
}

void UIModularList::setItemTextAlignment(QTreeWidgetItem* row, int column, int alignment)
{
    if (!row)
        return;
    row->setData(column, Qt::TextAlignmentRole, alignment);
    QVariantMap map = CellData::read(row, column);
    // paint() uses the alignment role only for a cell with this mark; without it a custom cell
    // takes the view's default alignment.
    map.insert(CellData::kTextAlignment, true);
    CellData::write(row, column, map);
}

void UIModularList::setColumnImage(QTreeWidgetItem* row, int column, const QString& name)
{
    if (!row)
        return;
    const QString path = services.resources->resolvePath(QStringLiteral(":/img/") + name + QStringLiteral(".png"));
    showPicture(row, column, pictures.original(path));
}

void UIModularList::setColumnImageColor(QTreeWidgetItem* row, int column, const QString& name, const QColor& colour)
{
    if (!row)
        return;
    const QString path = services.resources->resolvePath(QStringLiteral(":/img/") + name + QStringLiteral(".png"));
    showPicture(row, column, pictures.tinted(path, colour));
}

void UIModularList::showPicture(QTreeWidgetItem* row, int column, const QPixmap& picture)
{
    // The scripts redraw their pictures on every refresh; a new label each time would pile
    // up deleted-later widgets.
    auto* label = qobject_cast<QLabel*>(ui->content->itemWidget(row, column));
    if (!label || !label->property(kPictureLabel).toBool()) {
        label = new QLabel();
        label->setProperty(kPictureLabel, true);
        label->setAttribute(Qt::WA_TranslucentBackground);
        ui->content->setItemWidget(row, column, label);
    }
    label->setPixmap(picture);
}

// Puts a new view into column 1 of the row; the tree owns it, so it goes away with the row. The
// ports are made without size or place, and setPortViewSize() has to be called to lay them out.
Lua::I_ScriptPortView* UIModularList::createPortView(QTreeWidgetItem* row, long long portsAndLayout)
{
    if (!row)
        return nullptr;
    auto* view = new DMXPortView(services.lua, ui->content);
    ui->content->setItemWidget(row, 1, view);

    const PortLayout layout = PortLayout::from(portsAndLayout);
    for (int r = 0; r < layout.rows; ++r) {
        for (int j = 0; j < layout.perRow; ++j) {
            auto* port = new DMXPort(QPointF(0, 0), QSizeF(0, 0), services.manager, services.resources, pictures);
            // Letters run on across the rows: with 4 ports per row, the third port of the second
            // row is 'A' + 1 * 4 + 2, which is 'G'.
            port->setLetter(QString(QChar(char('A' + r * layout.perRow + j))));
            port->setUniverseText(QStringLiteral("0"));
            port->setCountText(QStringLiteral("-"));
            port->setInput(false);
            port->setRdmActive(false);
            view->addPort(port);
        }
    }
    return view;
}

void UIModularList::setPortViewSize(Lua::I_ScriptPortView* scriptView, int width, int height, long long portsAndLayout)
{
    auto* view = scriptView ? qobject_cast<DMXPortView*>(scriptView->object()) : nullptr;
    if (!view)
        return;
    view->setMinimumSize(width, height);
    view->setMaximumSize(width, height);
    view->scene()->setSceneRect(0, 0, width, height);
    view->fitInView(view->sceneRect());

    const PortLayout layout = PortLayout::from(portsAndLayout);
    const int ports = view->ports().size();
    // A layout that does not match the ports made earlier is not refused: the smaller count is
    // placed, and ports beyond it stay where they are.
    if (layout.count() != ports)
        KM_WARN(kChannel, "Port view of {0} ports laid out for {1}; placing {2}", ports, layout.count(),
                std::min(ports, layout.count()));
    if (layout.rows == 0)
        return;
    // Cells are square and come from the height alone. With height 100 and 2 rows a cell is 50, a
    // port 40 wide with 5 free on each side, and the second port of the second row lands at (55,
    // 55). The test for 0 rows above prevents a division by zero.
    const qreal cell = qreal(height) / layout.rows;
    const int placed = std::min(ports, layout.count());
    for (int i = 0; i < placed; ++i) {
        const int r = i / layout.perRow;
        const int j = i % layout.perRow;
        DMXPort* port = view->ports().at(i);
        port->setSize(QSizeF(cell - 10, cell - 10));
        port->setPos(5 + j * cell, 5 + r * cell);
    }
}

void UIModularList::setCellBackgroundColour(QTreeWidgetItem* row, int column, const QColor& colour)
{
    if (!row)
        return;
    QVariantMap map = CellData::read(row, column);
    // White means no colour of its own: removing the mark ends the custom painting, and the other
    // keys stay. Writing only if the mark was there spares the tree a needless change.
    if (colour == QColor(255, 255, 255)) {
        if (map.remove(CellData::kCustomColor) > 0)
            CellData::write(row, column, map);
    } else if (!map.contains(CellData::kCustomColor)) {
        // A coloured cell without custom painting starts a new map (earlier keys are dropped).
        QVariantMap coloured;
        coloured.insert(CellData::kBorderColor, colour);
        coloured.insert(CellData::kBackground2, colour);
        coloured.insert(CellData::kCustomColor, true);
        CellData::write(row, column, coloured);
    } else {
        map.insert(CellData::kBackground2, colour);
        CellData::write(row, column, map);
    }
}

// Keeps two records: the number in the cell's map only marks the row for contextOpen(), and
// rowNodes holds the pointer the menu uses. With a null node the mark stays, but contextNode()
// finds nothing, so the row gets no node menu.
void UIModularList::setRowNode(QTreeWidgetItem* row, const void* address, Zenthra::I_ZenthraDevice* node)
{
    if (!row)
        return;
    QVariantMap map = CellData::read(row, 0);
    map.insert(CellData::kZenthraDevice, qulonglong(quintptr(address)));
    CellData::write(row, 0, map);
    if (node)
        rowNodes.insert(row, node);
    else
        rowNodes.remove(row);
}

// Builds the index from the row's place among its siblings, going up to the top level first, as
// children hang under column 0 of their parent. The row must be live and in this tree.
QModelIndex UIModularList::indexOf(QTreeWidgetItem* row, int column) const
{
    QTreeWidgetItem* parent = row->parent();
    const int position = parent ? parent->indexOfChild(row) : ui->content->indexOfTopLevelItem(row);
    return ui->content->model()->index(position, column, parent ? indexOf(parent, 0) : QModelIndex());
}

void UIModularList::sendEvent(const char* script, const std::function<void(Lua::I_LuaScript*)>& pushArgs)
{
    Lua::sendScriptEvent(*services.lua, QString::fromLatin1(script), pushArgs);
}

void UIModularList::itemDoubleClicked(QTreeWidgetItem*, int) {}

// Reports a click in a fixed order: the editor is asked for, listItemPressed goes out, an enabled
// cell sends StartEdit to both scripts, and a press event follows, which disabled cells send too.
// After listItemPressed and after each StartEdit the row is tested, and the rest is dropped once
// it is gone.
void UIModularList::itemClicked(QTreeWidgetItem* row, int column)
{
    if (!row)
        return;
    // Listeners and scripts may delete the row while they run; the persistent index tells.
    const QPersistentModelIndex cell(indexOf(row, column));
    ui->content->editItem(row, column);
    emit listItemPressed(row, column);
    if (!cell.isValid())
        return;

    if (!CellData::isDisabled(CellData::read(row, column))) {
        qDebug() << "edit this thing" << row << column;
        for (const char* script : { kDeviceList, kArtnetDeviceList }) {
            sendEvent(script, [row, column](Lua::I_LuaScript* target) {
                target->pushString("StartEdit");
                target->pushPointer(row);
                target->pushInteger(column);
            });
            if (!cell.isValid())
                return;
        }
    }

    // Read again, since StartEdit may have changed the map. The presence of the key decides, not
    // its value, and picks both the event name and the script that gets it.
    const bool identify = CellData::read(row, column).contains(CellData::kIdentifyButton);
    sendEvent(identify ? kDeviceList : kArtnetDeviceList, [row, identify](Lua::I_LuaScript* target) {
        target->pushString(identify ? "IdentifyPress" : "ItemPress");
        target->pushPointer(row);
    });
}

void UIModularList::itemEntered(QTreeWidgetItem* row, int)
{
    if (!row)
        return;
    sendEvent(kArtnetDeviceList, [row](Lua::I_LuaScript* target) {
        target->pushString("ItemDrag");
        target->pushPointer(row);
    });
}

void UIModularList::contextOpen(QPoint pos)
{
    QTreeWidget* content = ui->content;
    contextItem = content->itemAt(pos);
    // popup() below returns at once, so the row can go while the menu is open; the persistent
    // index lets the actions notice that.
    contextIndex = contextItem ? QPersistentModelIndex(indexOf(contextItem, 0)) : QPersistentModelIndex();
    if (!contextItem)
        return;

    const QVariantMap map = CellData::read(contextItem, 0);
    auto* menu = new QMenu(content);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The node menu comes first; a marked row without a usable node falls through to the responder
    // test. In read-only mode a node row offers the browser alone.
    if (map.contains(CellData::kZenthraDevice) && contextNode()) {
        menu->addAction(tr("Open in Browser"), this, &UIModularList::Zenthracontext_OpenInBrowser);
        if (!readOnly()) {
            menu->addSeparator();
            menu->addAction(tr("Save Config to File"), this, &UIModularList::Zenthracontext_SaveConfig);
            menu->addAction(tr("Load Config From File"), this, &UIModularList::Zenthracontext_LoadConfig);
            menu->addAction(tr("Reset Config"), this, &UIModularList::resetConfig);
        }
    } else if (map.contains(CellData::kRdmDevice)) {
        // Any responder that answered DEVICE_INFO takes raw requests; a label is optional.
        const ArtNet::ArtRdmDevice* responder = contextResponder();
        if (responder && responder->config()->hasField(QStringLiteral("Device Info")))
            menu->addAction(tr("Custom PID"), this, &UIModularList::RDMContext_OpenCustomPID);
    }
    // An empty menu is never shown, so it would never close and delete itself.
    if (menu->actions().isEmpty()) {
        delete menu;
        return;
    }
    menu->popup(content->viewport()->mapToGlobal(pos));
}

// The index is tested before the row is looked up, so a deleted row gives null even if a new row
// has taken its address. The test of the controller is what lets the actions dereference
// services.zenthra() directly.
Zenthra::I_ZenthraDevice* UIModularList::contextNode() const
{
    // The actions send through the controller: without one there is no menu.
    if (!contextItem || !contextIndex.isValid() || !services.zenthra || !services.zenthra())
        return nullptr;
    return rowNodes.value(contextItem);
}

ArtNet::ArtRdmDevice* UIModularList::contextResponder() const
{
    if (!contextItem || !contextIndex.isValid() || !responders)
        return nullptr;
    return responders->FindDeviceByItem(contextItem);
}

void UIModularList::Zenthracontext_OpenInBrowser()
{
    const Zenthra::I_ZenthraDevice* node = contextNode();
    if (!node)
        return;
    const QUrl url(QStringLiteral("http://") + node->address().toString() + QStringLiteral("/"), QUrl::TolerantMode);
    if (!UrlOpener::open(url)) {
        KM_WARN(kChannel, "No browser opened {0}", url.toString());
        // Without a browser the user still gets the address, to copy into one.
        Dialogs::get().information(tr("Open in Browser"),
                                   tr("No browser could be opened. The node's web page is at\n\n%1").arg(url.toString()));
    }
}

void UIModularList::Zenthracontext_SaveConfig()
{
    Zenthra::I_ZenthraDevice* node = contextNode();
    if (!node)
        return;
    const QString name = configNodeName(*node);
    const QString caption = tr("Save %1 Config").arg(name);
    // With its extension, so that a name holding a dot comes back whole when taken as it is.
    const QString chosen = Dialogs::get().saveFileName(nullptr, caption, name + QStringLiteral(".cfg"), tr("Config (*.cfg)"));
    if (chosen.isEmpty())
        return;
    if (!saveDeviceConfigAs(*node, chosen, kChannel))
        Dialogs::get().critical(caption, tr("The configuration could not be saved in %1.").arg(QFileInfo(chosen).absolutePath()));
}

void UIModularList::Zenthracontext_LoadConfig()
{
    Zenthra::I_ZenthraDevice* node = contextNode();
    if (!node)
        return;
    const QString chosen = Dialogs::get().openFileName(nullptr, tr("Load %1 Config").arg(configNodeName(*node)), QString(),
                                                       tr("Config (*.cfg)"));
    if (chosen.isEmpty())
        return;
    QString text;
    // An unreadable file ends here with a log entry and no dialog, before anything is sent to the
    // node. Escaping keeps control characters in the name out of the log.
    if (!readConfigFile(chosen, text)) {
        KM_CRITICAL(kChannel, "ERROR LOADING CONFIG FILE: {0}", Logging::escapeControl(chosen));
        return;
    }
    Config::DynamicConfig record;
    record.fromString(text);
    loadDeviceConfig(*services.zenthra(), *node, record, ui->content, kChannel);
}

void UIModularList::resetConfig()
{
    Zenthra::I_ZenthraDevice* node = contextNode();
    if (!node)
        return;
    const auto answer = Dialogs::get().question(this, QStringLiteral("Reset Config"), tr("Reset config to default values?"),
                                                QMessageBox::Yes | QMessageBox::No);
    // An answer other than Yes leaves the node untouched.
    if (answer == QMessageBox::Yes)
        services.zenthra()->sendCommand(node->mac(), 4, 0);
}

void UIModularList::RDMContext_OpenCustomPID()
{
    // Both are looked up when the entry is chosen, not when the menu opened, so a row that has
    // gone by then opens no dialog.
    ArtNet::ArtRdmDevice* responder = contextResponder();
    RDM::RDMProcessor* engine = responders ? responders->engine() : nullptr;
    if (!responder || !engine)
        return;
    auto* dialog = new CustomPID(responder, *engine);
    dialog->show();
}

} // namespace KeltoManager::UI
