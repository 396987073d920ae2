/*
 * Shows the rows of a USBListRows as a table, where a click on a row opens or closes its
 * interface. The timer and the button ask the rows to refresh; rowsChanged and each device's
 * StateChanged lead to SyncRows, which removes, appends and repaints table rows. Table row i
 * stands for list row i, and painting and clicks rely on that match.
 */
#include "UI/USBList/UIUSBList.h"

#include "UI/MessageBoxes/Dialogs.h"
#include "UI/USBList/USBListRows.h"
#include "USB/USBDevice.h"
#include "USB/USBNode.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>

namespace KeltoManager::UI {
namespace {

// TypeColumn comes last because paintRow loops from PortColumn to SerialColumn over cells that
// have an item; the type cell holds a combo box instead.
enum Column { PortColumn = 0, NameColumn = 1, SerialColumn = 2, TypeColumn = 3 };

const QColor kClosedColour(40, 40, 40);
const QColor kOpenedColour(0, 90, 150);
const QColor kUnavailableColour(100, 15, 15);

QTableWidgetItem* centredItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

} // namespace

UIUSBList::UIUSBList(USBListRows& rows, QWidget* parent) : QWidget(parent), rows(rows), timer(new QTimer(this))
{
    // Closing the window deletes it, so it has to be created with new. The timer and the widgets
    // are its children and go with it; the rows are only referenced and must outlive it.
    setAttribute(Qt::WA_DeleteOnClose);
    buildForm();
    usbListUI->setFocusPolicy(Qt::NoFocus);
    // Connected after buildForm, since SyncRows needs the table, and before the first refresh, so
    // that a rowsChanged it causes already fills the table.
    connect(&rows, &USBListRows::rowsChanged, this, &UIUSBList::SyncRows);
    USBRefresh();
    connect(usbListUI, &QTableWidget::cellClicked, this, &UIUSBList::USBSelectionChanged);
    connect(refresh, &QPushButton::pressed, this, &UIUSBList::USBRefresh);
    connect(timer, &QTimer::timeout, this, &UIUSBList::USBRefresh);
    timer->start(kRefreshIntervalMs);
}

UIUSBList::~UIUSBList() = default;

void UIUSBList::buildForm()
{
    setObjectName(QStringLiteral("UIUSBList"));
    setWindowTitle(QStringLiteral("USB List"));
    resize(640, 480);
    auto* layout = new QGridLayout(this);
    layout->setObjectName(QStringLiteral("gridLayout"));
    layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 0);
    refresh = new QPushButton(QStringLiteral(" Refresh List "), this);
    refresh->setObjectName(QStringLiteral("refreshButton"));
    QFont font = refresh->font();
    font.setPointSize(11);
    refresh->setFont(font);
    layout->addWidget(refresh, 0, 1);

    usbListUI = new QTableWidget(0, 4, this);
    usbListUI->setObjectName(QStringLiteral("usbListUI"));
    usbListUI->setHorizontalHeaderLabels(
        { QStringLiteral("Port"), QStringLiteral("Name"), QStringLiteral("SN"), QStringLiteral("Type") });
    usbListUI->setEditTriggers(QAbstractItemView::NoEditTriggers);
    usbListUI->setSelectionMode(QAbstractItemView::NoSelection);
    usbListUI->setAlternatingRowColors(false);
    usbListUI->setShowGrid(false);
    QHeaderView* header = usbListUI->horizontalHeader();
    header->setCascadingSectionResizes(true);
    header->setDefaultSectionSize(150);
    header->setSortIndicatorShown(false);
    header->setStretchLastSection(true);
    usbListUI->verticalHeader()->setVisible(false);
    layout->addWidget(usbListUI, 1, 0, 1, 2);
}

// The table is not touched here; it changes when rowsChanged arrives.
void UIUSBList::USBRefresh() { rows.refresh(); }

// Removes first, then appends, then repaints. With table ids 1, 2, 3 and list ids 1, 3, 4, row 2
// goes, the table holds two rows, and appending starts at index 2 with id 4. Removal runs from the
// bottom up because removeRow shifts the rows below it.
void UIUSBList::SyncRows()
{
    const QVector<USBListRow>& list = rows.rows();
    // By row id, not serial number: a port listed again after its interface was lost has a
    // new row, with a new interface, at the end.
    for (int tableRow = usbListUI->rowCount() - 1; tableRow >= 0; --tableRow) {
        // appendTableRow stored the id on the serial item, so each table row must have that item.
        const quint64 id = usbListUI->item(tableRow, SerialColumn)->data(Qt::UserRole).toULongLong();
        const bool kept = std::any_of(list.cbegin(), list.cend(), [&](const USBListRow& row) { return row.id == id; });
        if (!kept)
            usbListUI->removeRow(tableRow);
    }
    // Both keep the order in which rows were added, so what is missing comes last.
    for (int index = usbListUI->rowCount(); index < list.size(); ++index)
        appendTableRow(index);
    // Kept rows are repainted too, since their state or availability can change without a row
    // coming or going.
    for (int index = 0; index < list.size(); ++index)
        paintRow(index);
}

// The index must be the table's current row count, so that the new row lands at the end and
// matches its list row. A row without a node still gets its cells and mode box, but no device
// connections.
void UIUSBList::appendTableRow(int index)
{
    const USBListRow& row = rows.rows()[index];
    usbListUI->insertRow(index);
    usbListUI->setItem(index, PortColumn, centredItem(row.entry.portName));
    usbListUI->setItem(index, NameColumn, centredItem(row.entry.description));
    QTableWidgetItem* serialItem = centredItem(row.entry.serialNumber);
    serialItem->setData(Qt::UserRole, row.id);
    usbListUI->setItem(index, SerialColumn, serialItem);
    auto* modeBox = new QComboBox;
    // The position in this list is the mode number passed to the worker: 0 is RDM/DMX, 1 is RDM
    // and 2 is DMX. Reordering the texts would change what a choice means.
    modeBox->addItems({ QStringLiteral("RDM/DMX"), QStringLiteral("RDM"), QStringLiteral("DMX") });
    usbListUI->setCellWidget(index, TypeColumn, modeBox);
    if (!row.node)
        return;
    USB::USBDevice* device = row.node->device;
    // Set before the signal is connected, so showing the worker's mode does not write it back.
    modeBox->setCurrentIndex(device->worker()->mode());
    // The mode box is enabled only while the interface is closed, so the worker is not running.
    connect(modeBox, QOverload<int>::of(&QComboBox::currentIndexChanged), device,
            [device](int mode) { device->worker()->setMode(mode); });
    // The lambda keeps its own copy, because the row reference may no longer be valid when an open
    // fails later.
    const QString serial = row.entry.serialNumber;
    connect(device, &USB::USBDevice::StateChanged, this, &UIUSBList::SyncRows);
    connect(device, &USB::USBDevice::OpenFailed, this, [this, serial] { openFailed(serial); });
}

// A running interface keeps the opened colour even when its row is lost or unavailable. In state
// Opening, for example, running is true and settled is false: the row has the opened colour, its
// items are disabled and so is its mode box.
void UIUSBList::paintRow(int index)
{
    const USBListRow& row = rows.rows()[index];
    const USB::USBDevice::State state = row.node ? row.node->device->state() : USB::USBDevice::State::Closed;
    const bool running = state != USB::USBDevice::State::Closed;
    const QColor colour = running ? kOpenedColour : (row.available && !row.lost ? kClosedColour : kUnavailableColour);
    // While the worker thread starts or ends, the row takes no clicks.
    const bool settled = state == USB::USBDevice::State::Closed || state == USB::USBDevice::State::Open;
    for (int column = PortColumn; column <= SerialColumn; ++column) {
        QTableWidgetItem* item = usbListUI->item(index, column);
        item->setBackground(colour);
        item->setFlags(settled ? Qt::ItemIsEnabled : Qt::NoItemFlags);
    }
    if (auto* modeBox = qobject_cast<QComboBox*>(usbListUI->cellWidget(index, TypeColumn)))
        modeBox->setEnabled(!running && row.available && !row.lost);
}

void UIUSBList::USBSelectionChanged(int row, int column)
{
    Q_UNUSED(column)
    if (row < 0 || row >= rows.rows().size())
        return;
    const USBListRow& listed = rows.rows()[row];
    if (listed.lost || !listed.node)
        return;
    USB::USBDevice* device = listed.node->device;
    switch (device->state()) {
    case USB::USBDevice::State::Closed:
        // Availability matters only for opening; an open interface can still be closed when it is
        // no longer available, unless its row is lost.
        if (listed.available)
            device->Open(device->worker()->mode());
        break;
    case USB::USBDevice::State::Open:
        device->Close();
        break;
    case USB::USBDevice::State::Opening:
    case USB::USBDevice::State::Closing:
        // The worker thread is starting or ending: the click is ignored.
        break;
    }
    // Repaints at once, so the row shows the device's present state without waiting for a signal.
    SyncRows();
}

void UIUSBList::openFailed(const QString& serialNumber)
{
    Dialogs::get().critical(QStringLiteral("USB Device %1").arg(serialNumber),
                            QStringLiteral("Could not open USB device - %1").arg(serialNumber));
}

} // namespace KeltoManager::UI
