/*
 * Filters and searches the enumerator's ports by serial number, asking it anew on each call so
 * that a replugged port shows its current name.
 */
#include "USB/SerialAPI/SerialPorts.h"

namespace KeltoManager::USB {

QList<SerialPortEntry> ListSerialPorts(const I_PortEnumerator& ports)
{
    QList<SerialPortEntry> listed;
    for (const SerialPortEntry& port : ports.availablePorts()) {
        if (!port.serialNumber.isEmpty())
            listed.append(port);
    }
    return listed;
}

std::optional<SerialPortEntry> FindPortBySerialNumber(const I_PortEnumerator& ports, const QString& serialNumber)
{
    // Ports without a serial number would otherwise match an empty one.
    if (serialNumber.isEmpty())
        return std::nullopt;
    for (const SerialPortEntry& port : ports.availablePorts()) {
        if (port.serialNumber == serialNumber)
            return port;
    }
    return std::nullopt;
}

} // namespace KeltoManager::USB
