#pragma once

#include <QObject>

namespace KeltoManager::Network {

// Tells the settings window and the socket layer that a refresh changed the interface list:
// an interface added or removed, or the addresses or index of a listed one changed.
class InterfaceNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void InterfacesUpdated();
};

} // namespace KeltoManager::Network
