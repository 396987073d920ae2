/*
 * Stands in for the system's list of serial ports, which a test fills and edits while other code
 * reads it. The list is shared state behind one mutex, so a test may change it from one thread
 * while a worker polls from another. Readers get a copy, and a later edit shows up only on their
 * next call.
 */
#pragma once

#include "USB/SerialAPI/I_PortEnumerator.h"

#include <algorithm>
#include <mutex>

namespace KeltoTest {

// The system's serial ports as a test sets them: pseudo-terminals under made-up serial numbers.
class FakePortEnumerator : public KeltoManager::USB::I_PortEnumerator {
public:
    using Entry = KeltoManager::USB::SerialPortEntry;

    static Entry port(const QString& path, const QString& serialNumber, const QString& description = "Sim interface")
    {
        return { description, QStringLiteral("Kelto tests"), path, serialNumber, false };
    }

    QList<Entry> availablePorts() const override
    {
        std::lock_guard<std::mutex> lock(mutex);
        return ports;
    }
    void setPorts(const QList<Entry>& list)
    {
        std::lock_guard<std::mutex> lock(mutex);
        ports = list;
    }
    void add(const Entry& entry)
    {
        std::lock_guard<std::mutex> lock(mutex);
        ports.append(entry);
    }
    void remove(const QString& serialNumber)
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Removes each entry with this serial number, since add() lets duplicates in; an unknown
        // number changes nothing.
        ports.erase(std::remove_if(ports.begin(), ports.end(),
                                   [&](const Entry& entry) { return entry.serialNumber == serialNumber; }),
                    ports.end());
    }

private:
    mutable std::mutex mutex;
    QList<Entry> ports;
};

} // namespace KeltoTest
