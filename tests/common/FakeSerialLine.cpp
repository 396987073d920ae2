/*
 * Plays the far end of a serial link: ports made by factory() write here, and each write is sorted
 * into breaks, DMX frames, RDM requests or junk. An RDM answer is held until takeReply() collects
 * it or discardInput() drops it. The state is shared by the test and the writing thread under one
 * mutex, and a condition variable parks writers while the line is stalled.
 */
#include "common/FakeSerialLine.h"

namespace KeltoTest {

std::function<std::unique_ptr<KeltoManager::USB::SerialAPI>()> FakeSerialLine::factory()
{
    // The ports keep a reference to this line, so it must outlive both the factory and the ports.
    return [this] { return std::make_unique<FakeSerialPort>(*this); };
}

void FakeSerialLine::unplug()
{
    std::lock_guard<std::mutex> lock(mutex);
    unplugged = true;
}

void FakeSerialLine::setOpenFails(bool fails)
{
    std::lock_guard<std::mutex> lock(mutex);
    openFails = fails;
}

void FakeSerialLine::setStalled(bool stall)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stalled = stall;
    }
    moving.notify_all();
}

int FakeSerialLine::blockedWrites() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return blocked;
}

QList<QByteArray> FakeSerialLine::dmxFrames() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return frames;
}

int FakeSerialLine::dmxFrameCount() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return frames.size();
}

void FakeSerialLine::clearDmxFrames()
{
    std::lock_guard<std::mutex> lock(mutex);
    frames.clear();
}

QList<qint32> FakeSerialLine::breakRates() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return breaks;
}

int FakeSerialLine::junkBytes() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return junk;
}

bool FakeSerialLine::open()
{
    std::lock_guard<std::mutex> lock(mutex);
    return !openFails;
}

bool FakeSerialLine::write(qint32 baud, const QByteArray& bytes)
{
    std::unique_lock<std::mutex> lock(mutex);
    if (stalled) {
        ++blocked;
        // Waiting releases the mutex, so setStalled() and blockedWrites() still get in. The
        // unplugged check comes after it, so a write blocked when the line was pulled fails once
        // the stall ends.
        moving.wait(lock, [this] { return !stalled; });
        --blocked;
    }
    if (unplugged)
        return false;
    if (bytes == QByteArray(1, '\0') && baud < kDataBaud) {
        breaks.append(baud);
        afterBreak = true;
        return true;
    }
    // The exchange comes first so that any write other than a break uses up the pending break,
    // even when the frame is then rejected.
    const bool framed = std::exchange(afterBreak, false) && baud == kDataBaud && !bytes.isEmpty();
    // 513 bytes are the start code and 512 slots; mid(1) keeps the slots.
    if (framed && quint8(bytes.at(0)) == 0x00 && bytes.size() == 513)
        frames.append(bytes.mid(1));
    else if (framed && quint8(bytes.at(0)) == 0xCC)
        reply = line.answer(bytes);
    else
        junk += bytes.size();
    return true;
}

QByteArray FakeSerialLine::takeReply()
{
    std::lock_guard<std::mutex> lock(mutex);
    return std::exchange(reply, QByteArray());
}

void FakeSerialLine::discardInput()
{
    std::lock_guard<std::mutex> lock(mutex);
    reply.clear();
}

} // namespace KeltoTest
