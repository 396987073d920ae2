#include "common/ArtNetHeader.h"
#include "common/ArtNetRdmFuzzRig.h"
#include "common/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

// ArtTodData handling on any body. The first byte picks how long the node's
// "RDM_Device_Count" is to begin with (none, or 0 to 31 bytes), which of the first node's
// addresses sends first, and whether the second listing comes from the other node; the rest
// is the datagram from byte 12 on, after the ID, OpCode and version. It arrives twice, with
// the responders' countdowns ticking in between, so listings create, refresh and move.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = KeltoTest::fuzzSetUp({ "ARTNETDEVICE" });
    static KeltoTest::LogLineCounter log({ "ARTNET" });
    Q_UNUSED(ready)
    if (size == 0)
        return 0;
    const long long linesBefore = log.lines();
    const uint8_t control = data[0];
    const int countBytes = (control & 0x80) ? -1 : ((control >> 1) & 0x1F);
    KeltoTest::ArtNetRdmFuzzRig rig(countBytes);
    const QByteArray datagram
        = KeltoTest::artNetHeader(KeltoTest::ArtNetOp::TodData, 12) + QByteArray(reinterpret_cast<const char*>(data) + 1, int(size - 1));
    rig.receive(datagram, (control & 0x01) ? rig.secondary : rig.node);
    for (int tick = 0; tick < 41; ++tick)
        rig.controller.rdmDeviceTimeoutTick();
    rig.receive(datagram, (control & 0x40) ? rig.other : rig.node);
    KeltoTest::fuzzRequire(rig.consistent(), "controller state consistent");
    KeltoTest::fuzzRequire(log.lines() - linesBefore <= rig.linesAllowed(), "log lines per datagram");
    // The counts are written in place, or in a field first grown to 64 bytes.
    const int after = rig.zenthra.nodes.first()->config()->getField(QStringLiteral("RDM_Device_Count"))->getValue().size();
    if (after != qMax(0, countBytes) && after != 64)
        __builtin_trap();
    return 0;
}
