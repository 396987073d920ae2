#include "USB/RdmFrames.h"
#include "USB/USBDiscovery.h"
#include "USB/USBWorker.h"
#include "common/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

using namespace KeltoManager::USB;
namespace RDM = KeltoManager::RDM;

// What a USB interface's line hands back, several reads per input so that sequences (overflow
// parts, a search that goes on over many answers) are reached. Each part starts with a length
// byte and a control byte: bit 0 sends it to discovery as the answer to the next queued
// discovery frame, otherwise to the worker as the answer to a GET (bit 1: a SET) of the one
// responder. The reads follow.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = KeltoTest::fuzzSetUp({ "USB" });
    Q_UNUSED(ready)
    static const QByteArray responder = QByteArray::fromHex("7a7000000001");
    static KeltoManager::Logging::WarningLimiter logLimiter;

    USBRdmQueue queue;
    int found = 0;
    USBDiscovery discovery(queue, { [&](const QByteArray&) { ++found; }, [](const QVector<QByteArray>&) {},
                                    [](int) {} },
                            { logLimiter, QStringLiteral("fuzz") });
    static const KeltoManager::DMX::DmxOutputBuffer dmxOutput;
    USBWorker worker(SerialPortEntry{}, [] { return nullptr; }, logLimiter, dmxOutput);
    size_t at = 0;
    while (at + 2 <= size) {
        const size_t length = qMin<size_t>(data[at], size - at - 2);
        const uint8_t control = data[at + 1];
        const QByteArray read(reinterpret_cast<const char*>(data) + at + 2, int(length));
        at += 2 + length;
        if (control & 0x01) {
            if (!discovery.running())
                discovery.start();
            std::optional<USBRDMQueueEntry> next = queue.takeFirst();
            while (next && !next->expectReply)
                next = queue.takeFirst();
            if (next)
                discovery.handleReply(read, *next);
            // A search never holds more ranges than the UID space has bits.
            if (discovery.branches().size() > 2 * 48 + 2)
                __builtin_trap();
            continue;
        }
        USBRDMQueueEntry request;
        request.uid = responder;
        request.commandClass = (control & 0x02) ? RDM::CommandClass::Set : RDM::CommandClass::Get;
        request.pid = 0x0082;
        worker.ProcessRead(read, request);
    }
    return 0;
}
