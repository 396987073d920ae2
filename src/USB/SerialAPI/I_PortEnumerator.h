#pragma once

#include "USB/SerialAPI/SerialPortEntry.h"

#include <QList>

namespace KeltoManager::USB {

// The system's list of serial ports. Tests give their own, since pseudo-terminals are not
// listed by the system and carry no serial number. Called from the GUI thread and from
// worker threads, so an implementation must be safe to call from any thread.
class I_PortEnumerator {
public:
    // Every available port in the system's order, with or without a serial number.
    virtual QList<SerialPortEntry> availablePorts() const = 0;
    virtual ~I_PortEnumerator() = default;
};

} // namespace KeltoManager::USB
