/*
 * Shows the settings categories and, on the network page, a table of interfaces whose enabled
 * flags the user switches by clicking. The flags live in the shared interface list; the table only
 * mirrors it, with `rows` holding one record per table row at the same index. The list's notifier
 * triggers a refresh that matches rows to interfaces by name. A click flips the flag first and
 * then tells the label, the scripts, the listeners of the signal and the poller, so they all see
 * the new selection.
 */
#include "UI/Config/UIConfig.h"

#include "ui_UIConfig.h"

#include "Logging/Logging.h"
#include "Lua/I_Lua.h"
#include "Network/I_InterfaceList.h"
#include "Network/InterfaceNotifier.h"
#include "Zenthra/I_Zenthra.h"

namespace KeltoManager::UI {
namespace {

const char* const kChannel = "NETWORK";
const QColor kEnabledColour(0, 90, 150);
const QColor kDisabledColour(50, 50, 50);

using Network::InterfaceEntry;

// Returns a pointer into the list itself, so that a caller can change the entry's flag in place.
// Look it up afresh each time and do not keep it, since the list changes as interfaces come and
// go. Null when no entry has the name.
InterfaceEntry* findEntry(Network::I_InterfaceList& interfaces, const QString& interfaceName)
{
    for (auto it = interfaces.begin(); it != interfaces.end(); ++it) {
        if (it->interface.name == interfaceName)
            return &*it;
    }
    return nullptr;
}

QString ipv4Text(const Network::InterfaceRecord& interface)
{
    QStringList addresses;
    for (const QNetworkAddressEntry& entry : interface.addressEntries) {
        if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
            addresses.append(entry.ip().toString());
    }
    return addresses.join(QLatin1Char(','));
}

} // namespace

// `interfaces` is kept as a reference and the other two as plain pointers; all three must outlive
// the window.
UIConfig::UIConfig(Network::I_InterfaceList& interfaces, Lua::I_Lua* lua, Zenthra::I_Zenthra* zenthra, QWidget* parent)
    : QWidget(parent),
      ui(new Ui::UIConfig),
      interfaces(interfaces),
      lua(lua),
      zenthra(zenthra)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    initNetworkPage();
    ui->configList->setGridSize(QSize(32, 32));
    addCategory(QStringLiteral("Network"), QStringLiteral("Network Configuration"));
    // Called before the connection below exists, so choosing the first row here does not come back
    // through the signal.
    categoryChanged(0);
    connect(ui->configList, &QListWidget::currentRowChanged, this, &UIConfig::categoryChanged);
}

UIConfig::~UIConfig() { delete ui; }

int UIConfig::addCategory(const QString& name, const QString& fullName)
{
    // The list widget owns the item through its parent argument; categoryItems only refers to it.
    // The three lists grow together, so one index fits them all and the page in configStack.
    auto* item = new QListWidgetItem(name, ui->configList);
    item->setSizeHint(QSize(0, 32));
    categoryNames.append(name);
    categoryFullNames.append(fullName);
    categoryItems.append(item);
    return categoryItems.size() - 1;
}

void UIConfig::categoryChanged(int newCategory)
{
    // The list reports row -1 when nothing is current.
    if (newCategory < 0 || newCategory >= categoryFullNames.size())
        return;
    ui->categoryNameLabel->setText(categoryFullNames.at(newCategory));
    ui->configStack->setCurrentIndex(newCategory);
    // When called from code this moves the list's selection, which calls this slot once more with
    // the same index; the row no longer changes then, so it ends there.
    ui->configList->setCurrentRow(newCategory);
}

void UIConfig::initNetworkPage()
{
    ui->netifTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->netifTable->setFocusPolicy(Qt::NoFocus);
    ui->netifTable->setSelectionMode(QAbstractItemView::NoSelection);
    // Rows are filled before the notifier is connected, so the first update already finds them to
    // compare with.
    for (auto it = interfaces.begin(); it != interfaces.end(); ++it)
        addInterfaceRow(*it);
    showSelectedCount();
    connect(&interfaces.notifier(), &Network::InterfaceNotifier::InterfacesUpdated, this, &UIConfig::UpdateInterfaceList);
    connect(ui->netifTable, &QTableWidget::cellClicked, this, &UIConfig::net_selectionChanged);
}

// Adds the row at the end of both the table and `rows`. The two must keep the same length and
// order, because a clicked table row is used directly as an index into `rows`.
void UIConfig::addInterfaceRow(const InterfaceEntry& entry)
{
    InterfaceRow row{ new QTableWidgetItem, new QTableWidgetItem, new QTableWidgetItem, {} };
    row.nameItem->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row.ipItem->setTextAlignment(Qt::AlignCenter);
    row.macItem->setTextAlignment(Qt::AlignCenter);
    showInterface(row, entry.interface);
    const int index = ui->netifTable->rowCount();
    // The row has to exist before setItem can place items in it; from then on the table owns them.
    ui->netifTable->insertRow(index);
    ui->netifTable->setItem(index, 0, row.nameItem);
    ui->netifTable->setItem(index, 1, row.ipItem);
    ui->netifTable->setItem(index, 2, row.macItem);
    // A disabled interface shows no colour until the user has touched it.
    if (entry.enabled)
        paintRow(row, kEnabledColour);
    rows.append(row);
}

void UIConfig::showInterface(InterfaceRow& row, const Network::InterfaceRecord& interface)
{
    // The copy keeps the name by which later lookups find the entry. Colours are not touched here,
    // so a refresh leaves a row's colour as it was.
    row.interface = interface;
    row.nameItem->setText(QLatin1Char(' ') + interface.humanReadableName);
    row.ipItem->setText(ipv4Text(interface));
    row.macItem->setText(interface.hardwareAddress);
}

void UIConfig::paintRow(const InterfaceRow& row, const QColor& colour)
{
    for (QTableWidgetItem* item : { row.nameItem, row.ipItem, row.macItem })
        item->setBackground(colour);
}

int UIConfig::rowOf(const QString& interfaceName) const
{
    for (int row = 0; row < rows.size(); ++row) {
        if (rows.at(row).interface.name == interfaceName)
            return row;
    }
    return -1;
}

void UIConfig::UpdateInterfaceList()
{
    // From the last row up, so a removal does not shift rows still to be checked: with rows 0 to
    // 3, removing 2 moves only 3, which is already done.
    for (int row = rows.size() - 1; row >= 0; --row) {
        if (!findEntry(interfaces, rows.at(row).interface.name)) {
            // This deletes the row's items, so the record that points to them goes in the next
            // step.
            ui->netifTable->removeRow(row);
            rows.removeAt(row);
        }
    }
    // The second pass runs after the removals and adds interfaces without a row at the end; the
    // existing rows keep their places.
    for (auto it = interfaces.begin(); it != interfaces.end(); ++it) {
        const int row = rowOf(it->interface.name);
        if (row < 0)
            addInterfaceRow(*it);
        else
            showInterface(rows[row], it->interface); // its addresses may have changed
    }
    showSelectedCount();
}

void UIConfig::net_selectionChanged(int row, int /*col*/)
{
    if (row < 0 || row >= rows.size())
        return;
    // Searched by name, because the position in the table need not be the position in the
    // interface list.
    InterfaceEntry* entry = findEntry(interfaces, rows.at(row).interface.name);
    if (!entry) {
        // The interface went before the table heard of it: show the list as it is now.
        UpdateInterfaceList();
        return;
    }
    // Changes the shared list directly; there is no separate step to apply or cancel.
    entry->enabled = !entry->enabled;
    if (entry->enabled) {
        KM_INFO(kChannel, "Enabling interface: {0}", entry->interface.humanReadableName);
        paintRow(rows.at(row), kEnabledColour);
    } else {
        KM_INFO(kChannel, "Disabling interface: {0}", entry->interface.humanReadableName);
        paintRow(rows.at(row), kDisabledColour);
    }
    showSelectedCount();
    lua->broadcastEvent(QStringLiteral("NetworkInterfaceSelectionChanged"));
    emit net_interface_selection_changed();
    // Nodes behind a newly enabled interface should not wait for the next poll.
    zenthra->sendPollPacket();
}

void UIConfig::showSelectedCount()
{
    // Counted from the list each time, so the label cannot drift from the flags.
    ui->selectedInterfacesLabel->setText(
        QStringLiteral("Selected Network Interfaces: %1").arg(interfaces.enabledCount()));
}

} // namespace KeltoManager::UI
