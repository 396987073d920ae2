#pragma once

#include "USB/SerialAPI/SerialPortEntry.h"

#include <QObject>
#include <QVector>

namespace KeltoManager::USB {
class USBSettings;
struct USBNode;
} // namespace KeltoManager::USB

namespace KeltoManager::UI {

// One listed port of the USB interface list.
struct USBListRow {
    // Unique for the run: a port listed again after its row went gets a new row, which a
    // view must not mistake for the old one.
    quint64 id = 0;
    USB::SerialPortEntry entry;
    // Null once the interface was removed.
    USB::USBNode* node = nullptr;
    // The last open test succeeded.
    bool available = false;
    // The interface was removed (its line was lost, or its port left); the row goes at the
    // next refresh.
    bool lost = false;
};

// The rows of the USB interface list, kept for the whole run in the order the ports were first
// listed, so closing the window leaves the interfaces as they are and reopening it shows them
// again. GUI thread only.
class USBListRows : public QObject {
    Q_OBJECT
public:
    explicit USBListRows(USB::USBSettings& settings, QObject* parent = nullptr);

    USB::USBSettings& settings() const { return usb; }
    const QVector<USBListRow>& rows() const { return list; }
    // Drops removed rows and the rows of ports that left the system's list (removing their
    // interfaces), adds a row, with its interface, for every new port, and tests again every
    // port whose interface is closed.
    void refresh();

Q_SIGNALS:
    void rowsChanged();

private:
    void nodeRemoved(USB::USBNode* node);
    void retest(USBListRow& row);
    void openFailed(USB::USBNode* node);

    USB::USBSettings& usb;
    QVector<USBListRow> list;
    quint64 lastId = 0;
};

} // namespace KeltoManager::UI
