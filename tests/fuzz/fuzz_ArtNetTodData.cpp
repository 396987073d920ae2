#include "common/ArtNetHeader.h"
#include "common/ArtNetRdmFuzzRig.h"
#include "common/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

// ArtTodData handling on any body. The first byte picks how long the node's
// "RDM_Device_Count" is to begin with (none, or 0 to 127 bytes) and which of its addresses
// sends; the rest is the datagram from byte 12 on, after the ID, OpCode and version. It
// arrives twice, with the responders' countdowns ticking in between, so listings create,
// refresh and move.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = KeltoTest::fuzzSetUp({ "ARTNET", "ARTNETDEVICE" });
    Q_UNUSED(ready)
    if (size == 0)
        return 0;
    const uint8_t control = data[0];
    const int countBytes = (control & 0x80) ? -1 : (control & 0x7F);
    KeltoTest::ArtNetRdmFuzzRig rig(countBytes);
    const QByteArray datagram
        = KeltoTest::artNetHeader(KeltoTest::ArtNetOp::TodData, 12) + QByteArray(reinterpret_cast<const char*>(data) + 1, int(size - 1));
    rig.receive(datagram, (control & 0x01) ? rig.secondary : rig.node);
    for (int tick = 0; tick < 41; ++tick)
        rig.controller.rdmDeviceTimeoutTick();
    rig.receive(datagram, rig.node);
    if (!rig.consistent())
        __builtin_trap();
    // The counts are written in place, or in a field first grown to 64 bytes.
    const int after = rig.zenthra.nodes.first()->config()->getField(QStringLiteral("RDM_Device_Count"))->getValue().size();
    if (after != qMax(0, countBytes) && after != 64)
        __builtin_trap();
    return 0;
}
