#pragma once

#include "UI/ModularList/ListServices.h"

#include <QList>
#include <QPoint>
#include <QString>

#include <memory>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace KeltoManager::Lua {
class I_Lua;
}
namespace KeltoManager::UI {
class DMXPortView;
class UIModularList;
} // namespace KeltoManager::UI

namespace KeltoTest {

// The main window's five script-built lists, made, registered with the host and shown
// offscreen, with init() called in the three main scripts, as the main window does. The
// scripts must have been created and loaded (by a Manager) before.
class DeviceListWindow {
public:
    explicit DeviceListWindow(const KeltoManager::UI::ListServices& services);
    ~DeviceListWindow();
    DeviceListWindow(const DeviceListWindow&) = delete;
    DeviceListWindow& operator=(const DeviceListWindow&) = delete;

    KeltoManager::UI::UIModularList* list(const QString& name) const;
    void setShown(bool shown);
    QTreeWidget* nodes() const;
    QTreeWidget* sidePanel() const;

    // A node's rows, found by the node its header row is bound to; null when not listed.
    QTreeWidgetItem* headerOf(const void* node) const;
    // Configuration line (1-based) of the node's rows.
    QTreeWidgetItem* lineOf(const void* node, int line) const;
    KeltoManager::UI::DMXPortView* portViewOf(const void* node) const;
    // The side panel's row of that label ("Direction", "Universe", ...).
    QTreeWidgetItem* panelRow(const QString& label) const;

    // A real click in the middle of a cell of one of the lists.
    static void click(QTreeWidget* tree, QTreeWidgetItem* row, int column);
    // The editor a click opened in that tree, or null.
    static QWidget* openEditor(QTreeWidget* tree);
    // A press on a port view at the first point, moves over the others with the button held,
    // and a release at the last.
    static void drag(KeltoManager::UI::DMXPortView* view, const QList<QPoint>& points);
    // One mouse event on a port view: a press or release of the left button, or a move with it held.
    static void mouse(KeltoManager::UI::DMXPortView* view, int eventType, const QPoint& at);

private:
    std::vector<KeltoManager::UI::UIModularList*> lists;
};

} // namespace KeltoTest
