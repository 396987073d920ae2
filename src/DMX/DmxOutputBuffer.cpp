/*
 * Exchanges whole DMX frames under one mutex.
 */
#include "DMX/DmxOutputBuffer.h"

#include <algorithm>
#include <cstring>

namespace KeltoManager::DMX {

void DmxOutputBuffer::write(const QByteArray& levels)
{
    // Starts as zeros, so three given levels leave the other 509 slots at 0.
    Frame next{};
    std::memcpy(next.data(), levels.constData(), std::min<size_t>(levels.size(), kSlots));
    std::lock_guard<std::mutex> lock(mutex);
    frame = next;
}

DmxOutputBuffer::Frame DmxOutputBuffer::read() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return frame;
}

} // namespace KeltoManager::DMX
