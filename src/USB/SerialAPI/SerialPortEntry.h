#pragma once

#include <QString>

namespace KeltoManager::USB {

// One serial port as the system lists it. Copied by value into everything that holds it.
struct SerialPortEntry {
    QString description;
    QString manufacturer;
    // The system's name of the port (a full device path is taken as it stands).
    QString portName;
    // The USB serial number: the key by which a port is found again. Never empty in an entry
    // that ListSerialPorts gives.
    QString serialNumber;
    // In use by another program when it was listed.
    bool busy = false;
};

} // namespace KeltoManager::USB
