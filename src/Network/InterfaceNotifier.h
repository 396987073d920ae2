#pragma once

#include <QObject>

namespace KeltoManager::Network {

// Tells the settings window and the socket layer that a refresh changed the interface list.
class InterfaceNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void InterfacesUpdated();
};

} // namespace KeltoManager::Network
