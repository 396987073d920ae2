#pragma once

#include "Logging/WarningLimiter.h"
#include "USB/SerialAPI/SerialAPI.h"
#include "USB/SerialAPI/SerialPortEntry.h"
#include "USB/SerialAPI/SerialTimings.h"


namespace KeltoManager::USB {

class I_PortEnumerator;

// A serial line on QSerialPort: 8 data bits, 2 stop bits, no parity, no flow control. The
// port is found by the entry's serial number at every open, so a replugged interface is
// found under its new name. Used by one thread at a time; the thread that opens it must be
// the one it lives on.
class QtSerial final : public SerialAPI {
    Q_OBJECT
public:
    // Failures that every open or frame would repeat are logged through `logLimiter`, under
    // the entry's serial number.
    QtSerial(const SerialPortEntry& entry, const I_PortEnumerator& ports, Logging::WarningLimiter& logLimiter,
             const SerialTimings& timings = {}, QObject* parent = nullptr);
    ~QtSerial() override;

    bool Write(const QByteArray& data) override;
    bool WriteRaw(const char* bytes, qint64 length) override;
    qint32 Read(QByteArray& out) override;
    bool SetBaudRate(qint32 rate) override;
    bool SetStopBits(QSerialPort::StopBits stopBits) override;
    bool IsOpen() const override { return open; }
    bool OpenSerial() override;
    void CloseSerial() override;
    void DiscardInput() override;

private:
    // Waits until the port has taken every byte and the driver has sent them.
    bool waitUntilWritten();
    void tryLowLatency();

    QSerialPort* const port; // a child, so it always lives on this object's thread
    const SerialPortEntry entry;
    const I_PortEnumerator& ports;
    const SerialTimings timings;
    const Logging::LimiterScope log;
    bool open = false;
    QSerialPort::SerialPortError lastError = QSerialPort::NoError;
};

} // namespace KeltoManager::USB
