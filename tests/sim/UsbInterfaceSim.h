#pragma once

#include "sim/UsbLineSim.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace KeltoTest {

// A simulated USB DMX/RDM interface: a pseudo-terminal pair whose far end plays the
// interface. The program opens the near end (portPath) as its serial port; a thread reads the
// far end, cuts the byte stream into frames (a break arrives as one 0x00 byte, then a DMX
// frame of start code 0x00 and 512 slots, or an RDM frame whose length byte says how long it
// is), keeps the DMX frames and answers RDM frames from its line of responders.
class UsbInterfaceSim {
public:
    struct DmxFrame {
        std::chrono::steady_clock::time_point at;
        QByteArray levels; // the 512 slots
    };

    UsbInterfaceSim();
    ~UsbInterfaceSim();
    UsbInterfaceSim(const UsbInterfaceSim&) = delete;
    UsbInterfaceSim& operator=(const UsbInterfaceSim&) = delete;

    // The near end, e.g. "/dev/pts/7"; empty when no pseudo-terminal could be made.
    QString portPath() const { return path; }
    UsbLineSim& line() { return responders; }

    std::vector<DmxFrame> dmxFrames() const;
    int dmxFrameCount() const;
    void clearDmxFrames();
    // Bytes that fitted no frame.
    int junkBytes() const { return junk.load(); }

    // Stops (or resumes) reading the line: what the program writes then piles up until its
    // writes cannot complete.
    void setReading(bool reading);
    // Writes bytes to the program as if the line carried them.
    void inject(const QByteArray& bytes);
    // The interface is pulled out: the far end closes, and the program's reads and writes fail.
    void unplug();

private:
    void run();
    void parse();
    void writeToProgram(const QByteArray& bytes);

    int master = -1;
    int keepOpen = -1; // a near-end descriptor of our own, so the pair lives while the program closes and reopens
    QString path;
    UsbLineSim responders;
    std::atomic<bool> stopping{ false };
    std::atomic<bool> reading{ true };
    std::atomic<bool> unplugRequested{ false };
    std::atomic<bool> unplugged{ false };
    std::atomic<int> junk{ 0 };
    QByteArray pending; // reader thread only
    mutable std::mutex framesMutex;
    std::vector<DmxFrame> frames;
    std::mutex writeMutex;
    std::thread reader;
};

} // namespace KeltoTest
