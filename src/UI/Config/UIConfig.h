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

namespace KeltoManager::Lua {
class I_Lua;
}

namespace KeltoManager::Network {
class I_InterfaceList;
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
    // Shows and changes the flags of `interfaces`. The scripts hear of a changed selection
    // through `lua`; `zenthra` polls at once.
    UIConfig(Network::I_InterfaceList& interfaces, Lua::I_Lua* lua, Zenthra::I_Zenthra* zenthra, QWidget* parent = nullptr);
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
    Network::I_InterfaceList& interfaces;
    Lua::I_Lua* lua;
    Zenthra::I_Zenthra* zenthra;
    QStringList categoryNames;
    QStringList categoryFullNames;
    QList<QListWidgetItem*> categoryItems;
    QList<InterfaceRow> rows;
};

} // namespace KeltoManager::UI
