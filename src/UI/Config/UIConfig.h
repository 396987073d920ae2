#pragma once

#include "Network/InterfaceEntry.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class QListWidgetItem;
class QTableWidgetItem;

namespace Ui {
class UIConfig;
}

namespace KeltoManager::Resource {
class I_ResourceManager;
}

namespace KeltoManager::Lua {
class I_Lua;
}

namespace KeltoManager::Zenthra {
class I_Zenthra;
}

namespace KeltoManager::UI {

// The settings window: a category list and one page per category. The network page lists
// the interfaces the protocols may use; a click on a row enables or disables that interface
// at once. Application-modal; deletes itself when closed.
class UIConfig : public QWidget {
    Q_OBJECT
public:
    // Null controllers stand for the process-wide ones (the Lua host made with the resources).
    explicit UIConfig(Resource::I_ResourceManager* resourceManager, Lua::I_Lua* lua = nullptr,
                      Zenthra::I_Zenthra* zenthra = nullptr, QWidget* parent = nullptr);
    ~UIConfig() override;

    // Appends a category; returns its index, which is also its page's index.
    int addCategory(const QString& name, const QString& fullName);

public Q_SLOTS:
    void categoryChanged(int newCategory);
    // Brings the table in line with the interface list.
    void UpdateInterfaceList();
    void net_selectionChanged(int row, int col);

Q_SIGNALS:
    void net_interface_selection_changed();

private:
    // One table row and the interface entry it shows, known by the entry's name: interfaces
    // may share a hardware address (VLANs, bridges), names are unique.
    struct InterfaceRow {
        QTableWidgetItem* nameItem;
        QTableWidgetItem* ipItem;
        QTableWidgetItem* macItem;
        Network::InterfaceRecord interface;
    };

    void initNetworkPage();
    void addInterfaceRow(const Network::InterfaceEntry& entry);
    void showInterface(InterfaceRow& row, const Network::InterfaceRecord& interface);
    void paintRow(const InterfaceRow& row, const QColor& colour);
    int rowOf(const QString& interfaceName) const;
    void showSelectedCount();

    Ui::UIConfig* ui;
    Lua::I_Lua* lua;
    Zenthra::I_Zenthra* zenthra;
    QStringList categoryNames;
    QStringList categoryFullNames;
    QList<QListWidgetItem*> categoryItems;
    QList<InterfaceRow> rows;
};

} // namespace KeltoManager::UI
