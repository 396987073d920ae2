#pragma once

#include "USB/SerialAPI/I_PortEnumerator.h"

#include <optional>

namespace KeltoManager::USB {

// The ports a user can choose: those with a serial number, in the system's order.
QList<SerialPortEntry> ListSerialPorts(const I_PortEnumerator& ports);
// The first available port with that serial number; none for an empty number.
std::optional<SerialPortEntry> FindPortBySerialNumber(const I_PortEnumerator& ports, const QString& serialNumber);

} // namespace KeltoManager::USB
