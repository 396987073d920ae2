/*
 * Builds the script-driven device lists for tests and operates them as a user would. The
 * constructor makes and registers the lists first and then runs the init function of the main
 * scripts. After that, tests look up a node's rows by the node's address, or side panel rows by
 * label, and send mouse events to what they found. Lookups return null when a row is absent, while
 * click and drag expect valid pointers.
 */
#include "common/DeviceListWindow.h"

#include "Lua/I_Lua.h"
#include "Lua/LuaScript/I_LuaScript.h"
#include "UI/ModularList/CellData.h"
#include "UI/ModularList/UIModularList.h"
#include "UI/PortView/DMXPortView.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

namespace KeltoTest {
namespace {

// The order matters: the constructor creates the lists in this order, list() pairs names and lists
// by index, and nodes() and sidePanel() take the first and second.
const char* const kListNames[] = { "zenthraModularList", "zenthraModularListSidePanel", "zenthraErrorPanel", "artnetDeviceList",
                                   "rdmConfigPanel" };
const char* const kMainScripts[] = { "main_deviceList", "main_deviceListSidePanel", "main_artnetDeviceList" };

} // namespace

DeviceListWindow::DeviceListWindow(const KeltoManager::UI::ListServices& services)
{
    for (const char* name : kListNames) {
        auto* list = new KeltoManager::UI::UIModularList(nullptr, services);
        list->resize(1400, 900);
        list->show();
        services.lua->setModularList(QString::fromLatin1(name), list);
        lists.push_back(list);
    }
    // Runs only after all lists are registered, so every init starts with the full set in place. A
    // script that is not found is skipped.
    for (const char* name : kMainScripts) {
        if (KeltoManager::Lua::I_LuaScript* script = services.lua->getScriptByName(QString::fromLatin1(name)))
            script->executeFunction(QStringLiteral("init"), std::function<void()>(), 0);
    }
}

DeviceListWindow::~DeviceListWindow()
{
    // The lists were made without a parent, so Qt's parent ownership does not delete them.
    for (KeltoManager::UI::UIModularList* list : lists)
        delete list;
}

KeltoManager::UI::UIModularList* DeviceListWindow::list(const QString& name) const
{
    for (size_t i = 0; i < lists.size(); ++i) {
        if (name == QLatin1String(kListNames[i]))
            return lists[i];
    }
    return nullptr;
}

void DeviceListWindow::setShown(bool shown)
{
    for (KeltoManager::UI::UIModularList* list : lists)
        list->setVisible(shown);
}

QTreeWidget* DeviceListWindow::nodes() const { return lists[0]->tree(); }

QTreeWidget* DeviceListWindow::sidePanel() const { return lists[1]->tree(); }

QTreeWidgetItem* DeviceListWindow::headerOf(const void* node) const
{
    // Rows hold the node's address as a number. The pointer is compared and never dereferenced
    // here.
    const quint64 address = quint64(reinterpret_cast<quintptr>(node));
    for (int i = 0; i < nodes()->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = nodes()->topLevelItem(i);
        const QVariant bound = KeltoManager::UI::CellData::read(row, 0).value(KeltoManager::UI::CellData::kZenthraDevice);
        // An unset value would read as 0 and match a null node, hence the isValid check first.
        if (bound.isValid() && bound.toULongLong() == address)
            return row;
    }
    return nullptr;
}

QTreeWidgetItem* DeviceListWindow::lineOf(const void* node, int line) const
{
    QTreeWidgetItem* header = headerOf(node);
    QTreeWidgetItem* configuration = header ? header->child(0) : nullptr;
    return configuration ? configuration->child(line - 1) : nullptr;
}

KeltoManager::UI::DMXPortView* DeviceListWindow::portViewOf(const void* node) const
{
    QTreeWidgetItem* header = headerOf(node);
    if (!header)
        return nullptr;
    // The ports are the header's last child. A header with no children asks for index -1 and gets
    // null.
    QTreeWidgetItem* ports = header->child(header->childCount() - 1);
    QTreeWidgetItem* viewRow = ports ? ports->child(0) : nullptr;
    return viewRow ? qobject_cast<KeltoManager::UI::DMXPortView*>(nodes()->itemWidget(viewRow, 1)) : nullptr;
}

QTreeWidgetItem* DeviceListWindow::panelRow(const QString& label) const
{
    QTreeWidgetItem* header = sidePanel()->topLevelItem(0);
    // Searches only the direct children of the first top-level row, for the exact text; a null
    // header ends the loop at once.
    for (int i = 0; header && i < header->childCount(); ++i) {
        if (header->child(i)->text(0) == label)
            return header->child(i);
    }
    return nullptr;
}

void DeviceListWindow::click(QTreeWidget* tree, QTreeWidgetItem* row, int column)
{
    // Scrolling comes first because the rectangle and the column position below are viewport
    // coordinates and change with it.
    tree->scrollToItem(row);
    const QRect rowRect = tree->visualItemRect(row);
    // The middle of the column: one that starts at 200 and is 80 wide is clicked at 240.
    const int x = tree->header()->sectionViewportPosition(column) + tree->header()->sectionSize(column) / 2;
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, rowRect.center().y()));
}

QWidget* DeviceListWindow::openEditor(QTreeWidget* tree)
{
    // Item views open their editors as direct children of the viewport, so deeper widgets, such as
    // the line edit inside a spin box, are left out.
    const QList<QWidget*> children = tree->viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        const bool editor = qobject_cast<QLineEdit*>(child) || qobject_cast<QSpinBox*>(child) || qobject_cast<QComboBox*>(child);
        if (editor && child->isVisible())
            return child;
    }
    return nullptr;
}

void DeviceListWindow::drag(KeltoManager::UI::DMXPortView* view, const QList<QPoint>& points)
{
    // Needs at least one point. With just one, press and release fall on the same spot with no
    // move between.
    mouse(view, QEvent::MouseButtonPress, points.first());
    for (int i = 1; i < points.size(); ++i)
        mouse(view, QEvent::MouseMove, points.at(i));
    mouse(view, QEvent::MouseButtonRelease, points.last());
}

void DeviceListWindow::mouse(KeltoManager::UI::DMXPortView* view, int eventType, const QPoint& at)
{
    const auto type = QEvent::Type(eventType);
    QWidget* target = view->viewport();
    // Follows Qt's convention: a move names no button but reports the left one as held, while a
    // release names the left one and no longer reports it as held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, target->mapToGlobal(at), button, held, Qt::NoModifier);
    // sendEvent delivers before it returns and does not take ownership, so the event can live on
    // the stack.
    QApplication::sendEvent(target, &event);
}

} // namespace KeltoTest
