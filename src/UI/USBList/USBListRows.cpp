/*
 * Reconciles the listed ports with the rows, keyed by serial number. A refresh first drops rows,
 * then adds new ones, then tests closed interfaces, and emits rowsChanged after all three steps.
 * Between refreshes a removed node or a failed open just marks its row, so row indices stay put
 * until the next refresh.
 */
#include "UI/USBList/USBListRows.h"

#include "USB/USBDevice.h"
#include "USB/USBSettings.h"

#include <QSet>

#include <algorithm>

namespace KeltoManager::UI {

USBListRows::USBListRows(USB::USBSettings& settings, QObject* parent) : QObject(parent), usb(settings)
{
    connect(&usb, &USB::USBSettings::NodeRemoved, this, &USBListRows::nodeRemoved);
}

void USBListRows::nodeRemoved(USB::USBNode* node)
{
    for (USBListRow& row : list) {
        if (row.node == node) {
            row.node = nullptr;
            row.lost = true;
        }
    }
}

void USBListRows::refresh()
{
    const QList<USB::SerialPortEntry> ports = usb.ListPorts();
    QSet<QString> listed;
    for (const USB::SerialPortEntry& port : ports)
        listed.insert(port.serialNumber);

    // Runs backwards, so that removeAt(i) leaves the indices still to be visited unchanged.
    for (int i = list.size() - 1; i >= 0; --i) {
        if (list[i].lost || !listed.contains(list[i].entry.serialNumber)) {
            // Removing the node marks the row lost; it goes either way.
            usb.RemoveNode(list[i].node);
            list.removeAt(i);
        }
    }
    for (const USB::SerialPortEntry& port : ports) {
        // The check also sees rows appended earlier in this loop, so a serial number listed twice
        // gets one row.
        const bool known = std::any_of(list.cbegin(), list.cend(),
                                       [&](const USBListRow& row) { return row.entry.serialNumber == port.serialNumber; });
        if (known)
            continue;
        USB::USBNode* node = usb.OpenNode(port);
        // Captures the node rather than the row, since appending and removing move rows in the
        // vector.
        connect(node->device, &USB::USBDevice::OpenFailed, this, [this, node] { openFailed(node); });
        list.append({ ++lastId, port, node, false, false });
    }
    for (USBListRow& row : list)
        retest(row);
    Q_EMIT rowsChanged();
}

void USBListRows::retest(USBListRow& row)
{
    // A running worker holds the port; only closed interfaces are tried, with a port of
    // their own that is closed again at once.
    if (row.node && row.node->device->state() == USB::USBDevice::State::Closed)
        row.available = usb.TestPort(row.entry);
}

void USBListRows::openFailed(USB::USBNode* node)
{
    for (USBListRow& row : list) {
        if (row.node == node)
            row.available = false;
    }
    Q_EMIT rowsChanged();
}

} // namespace KeltoManager::UI
