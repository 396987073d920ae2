#include "common/FakeNetworkAccess.h"
#include "common/FuzzSupport.h"
#include "sACN/sACN.h"

#include <cstddef>
#include <cstdint>

// sacn_receive_packet on any bytes. The first byte picks the destination (the discovery
// group, a universe group or a unicast address) and whether a 100 ms tick follows, so data,
// discovery and ageing all run; the rest is the datagram. What comes out as DMX must be a
// whole data packet of a valid universe.
namespace {
int lastDmxSize = -1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static KeltoTest::FakeNetworkAccess network;
    static KeltoManager::sACN::sACN* controller = [] {
        KeltoTest::fuzzSetUp({ "sACN" });
        auto* made = new KeltoManager::sACN::sACN(network, QUuid::createUuid());
        QObject::connect(made, &KeltoManager::sACN::sACN::sACNDmxData,
                         [](const QByteArray& dmx, ushort universe, const QByteArray& cid, const QByteArray& sourceName,
                            uchar, uchar, const QHostAddress&) {
                             // Only whole E1.31 data packets of a valid universe come out.
                             if (dmx.isEmpty() || dmx.size() > 513 || cid.size() != 16 || sourceName.size() != 64
                                 || universe < 1 || universe > 63999)
                                 __builtin_trap();
                             lastDmxSize = dmx.size();
                         });
        return made;
    }();
    if (size == 0)
        return 0;

    static const QHostAddress destinations[] = { QHostAddress(QStringLiteral("239.255.250.214")),
                                                 QHostAddress(QStringLiteral("239.255.0.1")),
                                                 QHostAddress(QStringLiteral("198.18.0.1")) };
    QNetworkDatagram datagram(QByteArray(reinterpret_cast<const char*>(data) + 1, int(size - 1)));
    datagram.setSender(QHostAddress(QStringLiteral("198.18.0.2")), 49152);
    datagram.setDestination(destinations[data[0] % 3], 5568);
    lastDmxSize = -1;
    controller->sacn_receive_packet(datagram);
    // Data taken is exactly what the datagram holds after the DMP header.
    if (lastDmxSize >= 0 && lastDmxSize != int(size - 1) - 125)
        __builtin_trap();
    if (data[0] & 0x80)
        controller->ageUniverses();

    if (controller->activeSources().size() > KeltoManager::sACN::sACN::kMaxSources)
        __builtin_trap();
    for (const auto* source : controller->activeSources()) {
        if (source->CID.size() != 16 || source->byUniverse.size() != source->universes.size())
            __builtin_trap();
    }
    return 0;
}
