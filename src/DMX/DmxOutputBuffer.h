#pragma once

#include <QByteArray>

#include <array>
#include <mutex>

namespace KeltoManager::DMX {

// The DMX generator's 512 slots, which every opened USB interface sends while its DMX output
// runs. The generator replaces the whole frame on the GUI thread; each worker takes a whole
// copy on its own thread, so a reader never sees half a frame.
class DmxOutputBuffer {
public:
    static constexpr int kSlots = 512;
    using Frame = std::array<quint8, kSlots>;

    // Replaces the frame; shorter levels are padded with zeros, longer ones cut to 512.
    void write(const QByteArray& levels);
    // A copy of the frame: 512 zeros until the first write.
    Frame read() const;

private:
    mutable std::mutex mutex;
    Frame frame{};
};

} // namespace KeltoManager::DMX
