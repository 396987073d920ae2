#include "common/ArtNetHeader.h"
#include "common/ArtNetRdmFuzzRig.h"
#include "common/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

// ArtRdm replies on any bodies, several per input so that sequences (overflow parts, an
// ACK_TIMER and its queued answer) are reached. Each part starts with a length byte and a
// control byte (bit 0: from the node's second address; bit 1: an ACK_TIMER tick, a responder
// tick and a send queue tick after it); then the datagram from byte 12 on, after the ID,
// OpCode and version.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = KeltoTest::fuzzSetUp({ "ARTNETDEVICE" });
    static KeltoTest::LogLineCounter log({ "ARTNET" });
    Q_UNUSED(ready)
    const long long linesBefore = log.lines();
    KeltoTest::ArtNetRdmFuzzRig rig(64);
    size_t at = 0;
    while (at + 2 <= size) {
        const size_t length = qMin<size_t>(data[at], size - at - 2);
        const uint8_t control = data[at + 1];
        const QByteArray datagram = KeltoTest::artNetHeader(KeltoTest::ArtNetOp::Rdm, 12)
            + QByteArray(reinterpret_cast<const char*>(data) + at + 2, int(length));
        rig.receive(datagram, (control & 0x01) ? rig.secondary : rig.node);
        if (control & 0x02) {
            rig.controller.ackTimerTick();
            rig.controller.rdmDeviceTimeoutTick();
            rig.controller.sendQueueTick();
        }
        at += 2 + length;
    }
    KeltoTest::fuzzRequire(rig.consistent(), "controller state consistent");
    KeltoTest::fuzzRequire(log.lines() - linesBefore <= rig.linesAllowed(), "log lines per datagram");
    return 0;
}
