/*
 * Reads each input as a list of operations: one byte picks the operation, the next a universe, and
 * the operands follow. Input hands out the bytes, the feeder or its table carries the operation
 * out, and checkReferences then recounts the frames, so a trap points at the step that broke the
 * count. Each input gets a new feeder, but the clock and the generator streams live on between
 * inputs.
 */
#include "DMX/GeneratorStreams.h"
#include "UI/DMXView/DmxMerge.h"
#include "UI/DMXView/DmxMergeFeeder.h"
#include "common/FuzzSupport.h"

#include <QHash>
#include <QSet>

#include <cstddef>
#include <cstdint>

// Received DMX of any size, priority, start code and sender through the monitors' feeder into
// the merge table, with service calls, clock steps and block changes in between. After every
// step each frame's reference count must equal the references the table holds to it, so no
// frame leaks and none is freed while still held.
namespace {

namespace DmxMerge = KeltoManager::UI::DmxMerge;

class Input {
public:
    Input(const uint8_t* data, size_t size) : data(data), size(size) {}
    bool more() const { return position < size; }
    // Past the end this gives 0, so an operation cut short still gets all its operands and the
    // loop ends after it.
    uint8_t byte() { return position < size ? data[position++] : 0; }
    QByteArray bytes(int count)
    {
        QByteArray out;
        while (count-- > 0)
            out.append(char(byte()));
        return out;
    }

private:
    const uint8_t* data;
    size_t size;
    size_t position = 0;
};

void checkReferences(const DmxMerge::Table& table)
{
    QHash<const DmxMerge::Frame*, int> references;
    QSet<const DmxMerge::UniverseSlot*> universeSlots;
    for (int w = 0; w < DmxMerge::kWatches; ++w) {
        const DmxMerge::Watch& watch = table.watch(w);
        for (const DmxMerge::Frame* frame : { watch.output, watch.winningPriority })
            if (frame)
                ++references[frame];
        // Several watches may share one slot. The set keeps it once, so its sources' references
        // are not counted twice.
        if (watch.universeSlot)
            universeSlots.insert(watch.universeSlot);
    }
    for (const DmxMerge::UniverseSlot* slot : universeSlots)
        for (const DmxMerge::SourceSlot& source : slot->sources)
            for (const DmxMerge::Frame* frame : { source.levels, source.priorities })
                if (frame)
                    ++references[frame];
    for (auto it = references.cbegin(); it != references.cend(); ++it)
        if (it.key()->refcount != it.value())
            __builtin_trap();
    // Catches frames the walk above cannot reach, such as a leaked one. Frames count once here
    // however often they are held: one with three references takes one from the pool.
    if (table.freeFrames() != DmxMerge::kPoolSize - references.size())
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = KeltoTest::fuzzSetUp({});
    (void)ready;
    static KeltoManager::DMX::GeneratorStreams generator;
    static quint64 nowMs = 1;
    KeltoManager::UI::DmxMergeFeeder feeder(generator, [] { return nowMs; });
    static const QByteArray cids[] = { QByteArray(16, 'a'), QByteArray(16, 'b'), QByteArray(3, 'c'), QByteArray(40, 'd') };

    Input in(data, size);
    while (in.more()) {
        const uint8_t op = in.byte();
        const ushort universe = ushort(in.byte() % 48);
        switch (op % 6) {
        case 0: { // sACN: start code and slots of any length
            const uint8_t sender = in.byte();
            const uint8_t priority = in.byte();
            // Lengths run from 0 to 765 in steps of three, so both short and oversized data occur.
            const QByteArray dmx = in.bytes(in.byte() * 3);
            const QByteArray name = in.bytes(sender % 70);
            const uint8_t sequence = in.byte();
            // Senders 1 and 5 share a CID but differ in address.
            feeder.sACNDmxDataReceive(dmx, universe, cids[sender % 4], name, sequence, priority,
                                      QHostAddress(quint32(0x0A000000u + sender)));
            break;
        }
        case 1: { // Art-Net
            const QByteArray dmx = in.bytes(in.byte() * 3);
            feeder.artDMXDataReceive(dmx, universe, QHostAddress(quint32(0x0A000000u + in.byte() % 24)), 0);
            break;
        }
        case 2:
            // Runs 1 to 64 service calls; a byte of 0 still gives one.
            for (int i = in.byte() % 64; i >= 0; --i)
                feeder.table().service();
            break;
        case 3:
            nowMs += quint64(in.byte()) * 40;
            break;
        case 4:
            feeder.watchBlockOf(ushort(universe * 16));
            break;
        default: {
            const int watch = in.byte() % DmxMerge::kWatches;
            // The top bit of the operation byte is the flag: 5 passes false, 131 true, and both
            // land here.
            feeder.table().postCommand(watch, universe, in.byte(), op & 0x80);
            break;
        }
        }
        checkReferences(feeder.table());
    }
    return 0;
}
