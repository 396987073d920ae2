#include "ArtNet/ArtNet.h"
#include "ArtNet/Device/ArtNetDevice.h"
#include "common/FakeNetworkAccess.h"
#include "common/ArtNetRdmFuzzRig.h"
#include "common/FakeZenthra.h"
#include "common/FuzzSupport.h"

#include <QTimer>

#include <cstddef>
#include <cstdint>

using KeltoManager::ArtNet::ArtNet;
using KeltoManager::ArtNet::SendQueue;

namespace {

// A timer's timeout, as its event would deliver it.
void fire(QObject* owner, const char* timer)
{
    QMetaObject::invokeMethod(owner->findChild<QTimer*>(QLatin1String(timer)), "timeout");
}

} // namespace

// art_receive_packet on any bytes, one controller for the whole run. The first byte picks
// the sender (a plain host, one of a Zenthra node's two addresses, the PC itself), how far
// the clock moves (so the repeat filter both drops and takes copies), and which timers fire
// after the datagram: the nodes' online timers, the ACK_TIMER, countdown and send queue
// ticks, the ArtPoll and ArtTodRequest ticks. The rest is the datagram.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static KeltoTest::FakeNetworkAccess network;
    static KeltoTest::FakeZenthra zenthra;
    static qint64 nowMs = 0;
    static KeltoTest::LogLineCounter* log = nullptr;
    static ArtNet* controller = [] {
        KeltoTest::fuzzSetUp({ "ARTNETDEVICE" });
        log = new KeltoTest::LogLineCounter({ "ARTNET" });
        network.localAddresses.insert(QStringLiteral("198.18.0.1"));
        network.listeningClock = [] { return nowMs; };
        auto* config = zenthra.addNode(QHostAddress(QStringLiteral("198.18.0.20")), QHostAddress(QStringLiteral("198.18.1.20")))
                           ->config();
        config->addField(QStringLiteral("PORT_COUNT"))->setData(2);
        config->addField(QStringLiteral("Port_State"))->setData(QByteArray::fromHex("0404"));
        config->addField(QStringLiteral("Port_Universe"))->setData(QByteArray::fromHex("05010600"));
        auto* made = new ArtNet(network, &zenthra);
        made->setClock([] { return nowMs; });
        QObject::connect(made, &ArtNet::ArtDmxData, [](const QByteArray& dmx, ushort, const QHostAddress&, uchar) {
            KeltoTest::fuzzRequire(dmx.size() == 512, "ArtDmx levels are 512 slots");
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
            fire(devices[i], "onlineTimer");
    }
    if (control & 0x40) {
        fire(controller, "pollTimer");
        fire(controller, "todRequestTimer");
    }
    if (control & 0x60) {
        fire(controller, "ackTimer");
        fire(controller, "responderTimer");
        for (int tick = 0; tick < 4; ++tick)
            fire(controller, "sendQueueTimer");
    }
    network.sent.clear();

    // Every list, the queue and the log stay within their bounds; the controller itself
    // queues at most an ArtPoll and two ArtTodRequests at a time beyond the queue's.
    KeltoTest::fuzzRequire(devices.size() <= ArtNet::kMaxNodes, "node list bound");
    KeltoTest::fuzzRequire(controller->rdmDevices().size() <= ArtNet::kMaxResponders, "responder list bound");
    KeltoTest::fuzzRequire(controller->sendQueue().size() <= SendQueue::kMaxWaiting + 3, "send queue bound");
    KeltoTest::fuzzRequire(log->lines() <= KeltoTest::ArtNetRdmFuzzRig::kLinesPerMinute * (1 + nowMs / 60000),
                           "log lines per minute");
    if (!devices.isEmpty()) {
        // A node's address is where unicast goes: never a broadcast, group or 0.x address.
        const QHostAddress address = devices.last()->address();
        const quint32 first = address.toIPv4Address() >> 24;
        KeltoTest::fuzzRequire(first != 0 && first != 127 && first < 224, "node address is unicast");
        KeltoTest::fuzzRequire(controller->findSendingNode(address) != nullptr, "node found by its address");
    }
    return 0;
}
