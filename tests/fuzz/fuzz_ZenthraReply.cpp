#include "Zenthra/Zenthra.h"
#include "common/FakeNetworkAccess.h"
#include "common/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

// zt_receive_packet on any bytes, twice (a new node, then a known one), followed by a
// set-config of every node listed. The first byte picks the destination (a 239.255 group or
// the PC's own address); the rest is the datagram.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = KeltoTest::fuzzSetUp({ "ZENTHRA", "ZENTHRADEVICE" });
    Q_UNUSED(ready)
    if (size == 0)
        return 0;

    KeltoTest::FakeNetworkAccess network;
    KeltoManager::Zenthra::Zenthra controller(network);
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, int(size - 1));
    QNetworkDatagram datagram(bytes, QHostAddress(data[0] & 1 ? QStringLiteral("239.255.1.2") : QStringLiteral("198.18.0.1")), 6554);
    datagram.setSender(QHostAddress(QStringLiteral("198.18.0.2")), 6554);
    controller.zt_receive_packet(datagram);
    controller.zt_receive_packet(datagram);

    const auto& devices = *controller.devices();
    if (devices.size() > 1)
        __builtin_trap();
    for (auto* device : devices) {
        if (device->mac().size() != 6)
            __builtin_trap();
        controller.sendDeviceConfig(device);
    }
    for (const QNetworkDatagram& sent : network.sent) {
        if (sent.data().size() != 540)
            __builtin_trap();
    }
    qDeleteAll(devices);
    return 0;
}
