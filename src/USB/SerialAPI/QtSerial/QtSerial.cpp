#include "USB/SerialAPI/QtSerial/QtSerial.h"

#include "Logging/Logging.h"
#include "USB/SerialAPI/SerialPorts.h"

#include <QElapsedTimer>

#ifdef Q_OS_UNIX
#include <termios.h>
#endif
#ifdef Q_OS_LINUX
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif

namespace KeltoManager::USB {
namespace {

const char* const kChannel = "USB";

} // namespace

QtSerial::QtSerial(const SerialPortEntry& entry, const I_PortEnumerator& ports, Logging::WarningLimiter& logLimiter,
                   const SerialTimings& timings, QObject* parent)
    : SerialAPI(parent),
      port(new QSerialPort(this)),
      entry(entry),
      ports(ports),
      timings(timings),
      log(logLimiter, entry.serialNumber)
{
    // A read ends on a timeout every time the line falls silent: that is no fault. A line that
    // is gone fails every call, 30 times a second; it is logged once until the port opens again.
    // A port that cannot be opened fails every test of the interface list.
    connect(port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError || error == lastError)
            return;
        lastError = error;
        if (log.allow(QStringLiteral("error %1").arg(int(error))))
            KM_CORE_LOG(spdlog::level::err, "Error occured {0}", int(error));
    });
}

QtSerial::~QtSerial() { CloseSerial(); }

bool QtSerial::OpenSerial()
{
    if (port->isOpen())
        port->close();
    open = false;
    lastError = QSerialPort::NoError;
    const std::optional<SerialPortEntry> found = FindPortBySerialNumber(ports, entry.serialNumber);
    if (found) {
        port->setPortName(found->portName);
        open = port->open(QIODevice::ReadWrite);
    }
    if (!open) {
        if (log.allow(QStringLiteral("could not open")))
            KM_CRITICAL(kChannel, "COULD NOT OPEN PORT {0}, {1}, {2}, error - {3}", entry.description,
                        entry.manufacturer, entry.serialNumber,
                        int(found ? port->error() : QSerialPort::DeviceNotFoundError));
        return false;
    }
    port->setDataBits(QSerialPort::Data8);
    port->setStopBits(QSerialPort::TwoStop);
    tryLowLatency();
    return true;
}

void QtSerial::CloseSerial()
{
    if (port->isOpen())
        port->close();
    open = false;
}

// Without it a USB-serial driver holds received bytes back for several milliseconds, which
// the reply waits cannot afford. Not every driver knows it, and it is not needed to work.
void QtSerial::tryLowLatency()
{
#ifdef Q_OS_LINUX
    serial_struct settings{};
    if (::ioctl(port->handle(), TIOCGSERIAL, &settings) == 0) {
        settings.flags |= ASYNC_LOW_LATENCY;
        ::ioctl(port->handle(), TIOCSSERIAL, &settings);
    }
#endif
}

bool QtSerial::Write(const QByteArray& data) { return WriteRaw(data.constData(), data.size()); }

bool QtSerial::WriteRaw(const char* bytes, qint64 length)
{
    if (!open)
        return false;
    if (port->write(bytes, length) != length || !waitUntilWritten()) {
        // What did not leave would go out ahead of the next frame.
        port->clear(QSerialPort::Output);
        return false;
    }
    return true;
}

bool QtSerial::waitUntilWritten()
{
    QElapsedTimer clock;
    clock.start();
    while (port->bytesToWrite() > 0) {
        const qint64 left = timings.writeTimeoutMs - clock.elapsed();
        if (left <= 0 || !port->waitForBytesWritten(int(left)))
            return false;
    }
#ifdef Q_OS_UNIX
    // The driver holds the bytes until they are shifted out; a baud change before then would
    // garble them, and the break and mark times would be wrong.
    if (::tcdrain(port->handle()) != 0)
        return false;
#endif
    return true;
}

qint32 QtSerial::Read(QByteArray& out)
{
    out.clear();
    if (!open)
        return 0;
    // The caps count from the first byte, so a slow start does not shorten the reply.
    QElapsedTimer sinceFirstByte;
    const auto room = [&] {
        return out.size() < timings.maxReadBytes
               && (!sinceFirstByte.isValid() || sinceFirstByte.elapsed() < timings.maxReadMs);
    };
    const auto take = [&] {
        if (!sinceFirstByte.isValid())
            sinceFirstByte.start();
        out.append(port->read(timings.maxReadBytes - out.size()));
    };
    const auto arrives = [&](int ms) {
        const qint64 left = sinceFirstByte.isValid() ? qMin<qint64>(ms, timings.maxReadMs - sinceFirstByte.elapsed()) : ms;
        return left > 0 && port->waitForReadyRead(int(left));
    };

    if (port->bytesAvailable() > 0 || arrives(timings.replyStartMs)) {
        do {
            while (port->bytesAvailable() > 0 && room())
                take();
        } while (room() && arrives(timings.pieceGapMs));
    }
    while (room() && (port->bytesAvailable() > 0 || arrives(timings.quietMs)))
        take();
    return out.size();
}

bool QtSerial::SetBaudRate(qint32 rate) { return port->setBaudRate(rate, QSerialPort::AllDirections); }

bool QtSerial::SetStopBits(QSerialPort::StopBits stopBits) { return port->setStopBits(stopBits); }

void QtSerial::DiscardInput()
{
    if (!open)
        return;
    port->clear(QSerialPort::Input);
    port->readAll();
}

} // namespace KeltoManager::USB
