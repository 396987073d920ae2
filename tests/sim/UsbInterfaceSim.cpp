/*
 * Plays a DMX/RDM interface on the far end of a pseudo-terminal. The constructor opens the pair
 * and starts a reader thread, where run() collects bytes and parse() cuts them into frames. DMX
 * frames are stored under framesMutex for a test to fetch, while RDM frames go to the line of
 * responders, whose reply returns through writeToProgram(). inject() uses that same path, so
 * writeMutex keeps the two threads' writes apart. setReading() and unplug() set atomic flags that
 * the reader thread acts on.
 */
#include "sim/UsbInterfaceSim.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace KeltoTest {
namespace {

constexpr int kDmxSlots = 512;
constexpr quint8 kRdmStartCode = 0xCC;
constexpr size_t kMaxKeptFrames = 20000;

} // namespace

UsbInterfaceSim::UsbInterfaceSim()
{
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        if (master >= 0)
            ::close(master);
        master = -1;
        return;
    }
    char name[128] = {};
    if (::ptsname_r(master, name, sizeof name) != 0) {
        ::close(master);
        master = -1;
        return;
    }
    path = QString::fromLocal8Bit(name);
    keepOpen = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    // Raw both ways, so a port that restores these settings on close echoes nothing.
    termios settings{};
    if (keepOpen >= 0 && ::tcgetattr(keepOpen, &settings) == 0) {
        ::cfmakeraw(&settings);
        ::tcsetattr(keepOpen, TCSANOW, &settings);
    }
    // Started last, since run() uses the descriptors without waiting for them to be set.
    reader = std::thread([this] { run(); });
}

UsbInterfaceSim::~UsbInterfaceSim()
{
    // The join comes before the closes, so the thread never polls or reads a descriptor already
    // closed here.
    stopping = true;
    if (reader.joinable())
        reader.join();
    if (keepOpen >= 0)
        ::close(keepOpen);
    if (master >= 0)
        ::close(master);
}

void UsbInterfaceSim::run()
{
    char buffer[4096];
    while (!stopping) {
        if (unplugRequested && !unplugged) {
            // Hanging up the far end makes every read and write of the near end fail.
            std::lock_guard<std::mutex> lock(writeMutex);
            if (keepOpen >= 0)
                ::close(keepOpen);
            keepOpen = -1;
            ::close(master);
            master = -1;
            // Set last: unplug() returns once it sees this flag, and both descriptors must be
            // closed by then.
            unplugged = true;
        }
        if (!reading || unplugged) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        pollfd wait{ master, POLLIN, 0 };
        // The 10 ms limit lets the loop recheck its flags on a silent line. A hang-up makes poll
        // return at once, so the sleep below keeps the loop from spinning.
        if (::poll(&wait, 1, 10) <= 0 || !(wait.revents & POLLIN)) {
            if (wait.revents & (POLLHUP | POLLERR))
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        const ssize_t count = ::read(master, buffer, sizeof buffer);
        if (count <= 0)
            continue;
        pending.append(buffer, int(count));
        parse();
    }
}

void UsbInterfaceSim::parse()
{
    for (;;) {
        // Every frame follows a break.
        while (!pending.isEmpty() && pending[0] != '\0') {
            pending.remove(0, 1);
            ++junk;
        }
        if (pending.size() < 2)
            return;
        const quint8 startCode = quint8(pending[1]);
        if (startCode == 0x00) {
            if (pending.size() < 2 + kDmxSlots)
                return;
            std::lock_guard<std::mutex> lock(framesMutex);
            // Once 20000 frames are kept, later ones are still cut from the buffer but not stored,
            // so the count stops rising.
            if (frames.size() < kMaxKeptFrames)
                frames.push_back({ std::chrono::steady_clock::now(), pending.mid(2, kDmxSlots) });
            pending.remove(0, 2 + kDmxSlots);
            continue;
        }
        if (startCode != kRdmStartCode) {
            // Drops just the break byte, so the search resumes at the unknown start code. For 00
            // 55 that code is then skipped as well, and junk grows by 2.
            pending.remove(0, 1);
            ++junk;
            continue;
        }
        if (pending.size() < 4)
            return;
        // The length byte leaves out the two checksum bytes. A request without data says 24, so
        // the frame is 26 bytes and 27 with its break.
        const int frameSize = quint8(pending[3]) + 2;
        if (pending.size() < 1 + frameSize)
            return;
        const QByteArray frame = pending.mid(1, frameSize);
        pending.remove(0, 1 + frameSize);
        const QByteArray reply = responders.answer(frame);
        if (!reply.isEmpty())
            writeToProgram(reply);
    }
}

void UsbInterfaceSim::writeToProgram(const QByteArray& bytes)
{
    std::lock_guard<std::mutex> lock(writeMutex);
    if (unplugged || master < 0)
        return;
    qint64 written = 0;
    // A write may take only part of the bytes, so the rest is offered again until a write fails.
    while (written < bytes.size()) {
        const ssize_t count = ::write(master, bytes.constData() + written, size_t(bytes.size() - written));
        if (count <= 0)
            return;
        written += count;
    }
}

void UsbInterfaceSim::inject(const QByteArray& bytes) { writeToProgram(bytes); }

std::vector<UsbInterfaceSim::DmxFrame> UsbInterfaceSim::dmxFrames() const
{
    std::lock_guard<std::mutex> lock(framesMutex);
    return frames;
}

int UsbInterfaceSim::dmxFrameCount() const
{
    std::lock_guard<std::mutex> lock(framesMutex);
    return int(frames.size());
}

void UsbInterfaceSim::clearDmxFrames()
{
    std::lock_guard<std::mutex> lock(framesMutex);
    frames.clear();
}

void UsbInterfaceSim::setReading(bool on) { reading = on; }

void UsbInterfaceSim::unplug()
{
    // The reader thread closes the far end itself: it may be waiting on it right now.
    unplugRequested = true;
    // Without a reader thread nobody would set the flag, and this wait would never end.
    while (!unplugged && reader.joinable())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace KeltoTest
