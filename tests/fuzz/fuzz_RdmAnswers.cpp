#include "ArtNet/Device/ArtRdmDevice.h"
#include "RDM/ParameterDictionary.h"
#include "RDM/RDMProcessor.h"
#include "common/FakeArtNet.h"
#include "common/FuzzSupport.h"

#include <QtEndian>

#include <cstddef>
#include <cstdint>
#include <memory>

// Responders' answers of any content to whatever the RDM engine asked, for two responders
// of one model, so that decoding, the model and its sharing see them. Each part is a control
// byte, a length byte and the parameter data:
// - control bits 0-2: which of the waiting requests is answered (counted from the newest),
//   bit 3: the other responder, bit 4: a NACK, bit 5: an ACK_TIMER instead, bit 6: the
//   answer takes the request's PID from the next two bytes instead, bit 7: a timeout tick and
//   a poll after it.
// Every routed request is sent before the answers. Afterwards every waiting request must
// belong to a responder the engine knows, with no duplicate.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        KeltoTest::fuzzSetUp({ "RDM" });
        KeltoManager::RDM::BuildParameterTables();
        return true;
    }();
    Q_UNUSED(ready)
    using KeltoManager::ArtNet::ArtRdmDevice;

    KeltoTest::FakeArtNet artnet;
    KeltoManager::RDM::RDMProcessor engine(artnet);
    const std::unique_ptr<ArtRdmDevice> responders[]
        = { std::make_unique<ArtRdmDevice>(QByteArray::fromHex("7a7000000001")),
            std::make_unique<ArtRdmDevice>(QByteArray::fromHex("7a7000000002")) };
    for (const auto& responder : responders)
        Q_EMIT artnet.ArtRDMDeviceAdded(responder.get(), nullptr);
    int sent = 0;

    size_t at = 0;
    while (at + 2 <= size) {
        const uint8_t control = data[at];
        quint16 pidOverride = 0;
        at += 1;
        if ((control & 0x40) && at + 2 <= size) {
            pidOverride = qFromBigEndian<quint16>(data + at);
            at += 2;
        }
        if (at >= size)
            break;
        const size_t length = qMin<size_t>(data[at], size - at - 1);
        const QByteArray answer(reinterpret_cast<const char*>(data) + at + 1, int(length));
        at += 1 + length;

        for (; sent < artnet.requests.size(); ++sent)
            Q_EMIT artnet.SentPacket(artnet.requests[sent].sendID);
        ArtRdmDevice* responder = responders[(control >> 3) & 1].get();
        int wanted = control & 0x07;
        for (int i = artnet.requests.size() - 1; i >= 0; --i) {
            const KeltoTest::FakeArtNet::Request& request = artnet.requests[i];
            if (request.uid != responder->uid() || wanted-- > 0)
                continue;
            const quint16 pid = pidOverride ? pidOverride : request.pid;
            if (control & 0x20)
                Q_EMIT artnet.RDM_GET_ACK_TIMER_REPLY(responder, qbswap(pid), request.tn);
            else
                Q_EMIT artnet.RDM_REQUEST_REPLY(responder, qbswap(pid), answer, !(control & 0x10), request.tn,
                                                request.isGet);
            break;
        }
        if (control & 0x80) {
            engine.ProcessTimeout();
            engine.PollDevices();
        }
    }

    for (const auto& responder : responders) {
        const QVector<KeltoManager::RDM::RDMQueuedMessage>* messages = engine.messagesOf(responder.get());
        if (!messages)
            __builtin_trap();
        for (int i = 0; i < messages->size(); ++i) {
            for (int j = i + 1; j < messages->size(); ++j) {
                const auto& a = (*messages)[i];
                const auto& b = (*messages)[j];
                if (a.custom == b.custom && a.isGet == b.isGet && a.pid == b.pid && a.data == b.data)
                    __builtin_trap();
            }
        }
    }
    return 0;
}
