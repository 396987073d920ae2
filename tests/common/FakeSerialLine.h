#pragma once

#include "USB/SerialAPI/SerialAPI.h"
#include "sim/UsbLineSim.h"

#include <QByteArray>
#include <QList>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace KeltoTest {

// The line behind fake serial ports, kept by the test while the worker makes and drops its
// ports. It cuts what is written into frames as an interface would: a break is one 0x00 byte
// written below the 250000 baud data rate, and the frame after it goes at the data rate; a
// DMX frame (start code 0x00) is kept, an RDM frame (start code 0xCC) is answered from the
// responders and the answer waits for the next read. Safe to use from the worker's thread.
class FakeSerialLine {
public:
    static constexpr qint32 kDataBaud = 250000;

    UsbLineSim& responders() { return line; }
    // Makes ports on this line, as the worker's serial factory.
    std::function<std::unique_ptr<KeltoManager::USB::SerialAPI>()> factory();

    // The interface is pulled out: every write fails from now on.
    void unplug();
    void setOpenFails(bool fails);
    // While stalled, writes block as on a line nobody reads, until it moves again.
    void setStalled(bool stalled);
    // Writes blocked on the stalled line now.
    int blockedWrites() const;

    // The 512 slots of each DMX frame, oldest first.
    QList<QByteArray> dmxFrames() const;
    int dmxFrameCount() const;
    void clearDmxFrames();
    // The baud rate of each break, oldest first.
    QList<qint32> breakRates() const;
    // Bytes that fitted no frame: written without a break before them, or at a wrong rate.
    int junkBytes() const;

    // Port side.
    bool open();
    bool write(qint32 baud, const QByteArray& bytes);
    QByteArray takeReply();
    void discardInput();

private:
    UsbLineSim line;
    mutable std::mutex mutex;
    std::condition_variable moving;
    QList<QByteArray> frames;
    QList<qint32> breaks;
    QByteArray reply;
    bool afterBreak = false;
    bool unplugged = false;
    bool openFails = false;
    bool stalled = false;
    int blocked = 0;
    int junk = 0;
};

// One serial port on a fake line.
class FakeSerialPort final : public KeltoManager::USB::SerialAPI {
public:
    explicit FakeSerialPort(FakeSerialLine& line) : line(line) {}

    bool Write(const QByteArray& data) override { return isOpen && line.write(baud, data); }
    bool WriteRaw(const char* bytes, qint64 length) override
    {
        return isOpen && line.write(baud, QByteArray(bytes, int(length)));
    }
    qint32 Read(QByteArray& out) override
    {
        out = isOpen ? line.takeReply() : QByteArray();
        return out.size();
    }
    bool SetBaudRate(qint32 rate) override
    {
        baud = rate;
        return isOpen;
    }
    bool SetStopBits(QSerialPort::StopBits) override { return isOpen; }
    bool IsOpen() const override { return isOpen; }
    bool OpenSerial() override { return isOpen = line.open(); }
    void CloseSerial() override { isOpen = false; }
    void DiscardInput() override { line.discardInput(); }

private:
    FakeSerialLine& line;
    qint32 baud = 9600;
    bool isOpen = false;
};

} // namespace KeltoTest
