#pragma once

#include <QByteArray>
#include <QObject>
#include <QSerialPort>

namespace KeltoManager::USB {

// What the USB worker needs of a serial line. It knows nothing of DMX or RDM: the worker
// switches baud rates to make breaks and builds the frames.
class SerialAPI : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SerialAPI() override = default;

    // Writes every byte and waits until they are on the wire; false when that did not happen
    // within the write wait or the port failed.
    virtual bool Write(const QByteArray& data) = 0;
    virtual bool WriteRaw(const char* bytes, qint64 length) = 0;
    // Empties `out` and fills it with one reply: what arrives until the line falls silent,
    // within a cap in bytes and in time. Returns the number of bytes read.
    virtual qint32 Read(QByteArray& out) = 0;
    virtual bool SetBaudRate(qint32 rate) = 0;
    virtual bool SetStopBits(QSerialPort::StopBits stopBits) = 0;
    virtual bool IsOpen() const = 0;
    // Looks the port up again and opens it, closing it first when it is open.
    virtual bool OpenSerial() = 0;
    virtual void CloseSerial() = 0;
    // Drops whatever arrived unasked (a late answer, noise), so it is not taken for the next reply.
    virtual void DiscardInput() = 0;
};

} // namespace KeltoManager::USB
