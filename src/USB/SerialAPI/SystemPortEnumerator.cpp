/*
 * Maps Qt's port list to entries and appends those named by the environment variable, which is
 * read again at every call.
 */
#include "USB/SerialAPI/SystemPortEnumerator.h"

#include <QSerialPortInfo>

namespace KeltoManager::USB {

const SystemPortEnumerator& SystemPortEnumerator::instance()
{
    static const SystemPortEnumerator enumerator;
    return enumerator;
}

QList<SerialPortEntry> SystemPortEnumerator::availablePorts() const
{
    QList<SerialPortEntry> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        ports.append({ info.description(), info.manufacturer(), info.portName(), info.serialNumber(), info.isBusy() });
    ports.append(extraPorts(qEnvironmentVariable("KELTO_EXTRA_SERIAL_PORTS")));
    return ports;
}

QList<SerialPortEntry> SystemPortEnumerator::extraPorts(const QString& value)
{
    QList<SerialPortEntry> ports;
    for (const QString& part : value.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Splitting at the last '=' lets the path contain one: "/dev/a=b=77" gives the path
        // /dev/a=b and the serial number 77.
        const int separator = part.lastIndexOf(QLatin1Char('='));
        // Skips a part with no '=', nothing before it or nothing after it. The test comes before
        // trimming, so blanks count as text here.
        if (separator <= 0 || separator == part.size() - 1)
            continue;
        const QString path = part.left(separator).trimmed();
        ports.append({ QStringLiteral("Extra port %1").arg(path), QString(), path, part.mid(separator + 1).trimmed(),
                       false });
    }
    return ports;
}

} // namespace KeltoManager::USB
