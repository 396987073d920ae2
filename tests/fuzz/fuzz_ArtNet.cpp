#include "ArtNet/ArtNet.h"
#include "ArtNet/Device/ArtNetDevice.h"
#include "common/FakeNetworkAccess.h"
#include "common/FakeZenthra.h"
#include "common/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

using KeltoManager::ArtNet::ArtNet;
using KeltoManager::ArtNet::ArtNetDevice;

// art_receive_packet on any bytes. The first byte picks the sender (a plain host, one of a
// Zenthra node's two addresses, the PC itself), how far the clock moves (so the repeat
// filter both drops and takes copies) and whether the nodes' online timers tick; the rest is
// the datagram.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static KeltoTest::FakeNetworkAccess network;
    static KeltoTest::FakeZenthra zenthra;
    static qint64 nowMs = 0;
    static ArtNet* controller = [] {
        KeltoTest::fuzzSetUp({ "ARTNET", "ARTNETDEVICE" });
        network.localAddresses.insert(QStringLiteral("198.18.0.1"));
        zenthra.addNode(QHostAddress(QStringLiteral("198.18.0.20")), QHostAddress(QStringLiteral("198.18.1.20")));
        auto* made = new ArtNet(network, &zenthra);
        made->setClock([] { return nowMs; });
        QObject::connect(made, &ArtNet::ArtDmxData, [](const QByteArray& dmx, ushort, const QHostAddress&, uchar) {
            if (dmx.size() != 512)
                __builtin_trap();
        });
        return made;
    }();
    if (size == 0)
        return 0;

    static const QHostAddress senders[] = { QHostAddress(QStringLiteral("198.18.0.2")), QHostAddress(QStringLiteral("198.18.0.20")),
                                            QHostAddress(QStringLiteral("198.18.1.20")), QHostAddress(QStringLiteral("198.18.0.1")) };
    const uint8_t control = data[0];
    nowMs += (control & 0x10) ? 4000 : 50;
    QNetworkDatagram datagram(QByteArray(reinterpret_cast<const char*>(data) + 1, int(size - 1)),
                              QHostAddress(QStringLiteral("198.18.0.1")), 6454);
    datagram.setSender(senders[control & 0x03], 6454);
    controller->art_receive_packet(datagram);
    // The list only grows; the first nodes are the ones the seeds make and refresh.
    const auto& devices = controller->devices();
    if (control & 0x80) {
        for (int i = 0; i < devices.size() && i < 8; ++i)
            devices[i]->deviceOnlineTimerTimeout();
    }
    if (!devices.isEmpty()) {
        // A node's address is where unicast goes: never a broadcast, group or 0.x address.
        const QHostAddress address = devices.last()->address();
        const quint32 first = address.toIPv4Address() >> 24;
        if (first == 0 || first == 127 || first >= 224 || controller->findSendingNode(address) == nullptr)
            __builtin_trap();
    }
    return 0;
}
