#pragma once

#include "USB/SerialAPI/I_PortEnumerator.h"

namespace KeltoManager::USB {

// The serial ports the system reports. For runs against a simulated interface, the variable
// KELTO_EXTRA_SERIAL_PORTS adds ports the system cannot list: "path=serialnumber", several
// separated by ';' (a pseudo-terminal has no serial number of its own).
class SystemPortEnumerator final : public I_PortEnumerator {
public:
    static const SystemPortEnumerator& instance();

    QList<SerialPortEntry> availablePorts() const override;
    // The extra ports named by a value of KELTO_EXTRA_SERIAL_PORTS; malformed parts are left out.
    static QList<SerialPortEntry> extraPorts(const QString& value);
};

} // namespace KeltoManager::USB
