#pragma once

#include <QHostAddress>

namespace KeltoManager::Network {

// The index of the interface through which the system's routing table sends an IPv4
// destination; 0 when there is no route or the destination is not IPv4.
int systemRouteInterface(const QHostAddress& destination);

} // namespace KeltoManager::Network
