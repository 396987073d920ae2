#include "ArtNet/ArtNet.h"
#include "Config/DynamicConfig.h"
#include "Zenthra/Device/ZenthraDevice.h"
#include "Zenthra/Device/ZenthraDeviceType.h"
#include "Zenthra/Layout/ConfigLayouts.h"
#include "Zenthra/Protocol/ZenthraPackets.h"
#include "Zenthra/Zenthra.h"
#include "common/ArtNetRdmFuzzRig.h"
#include "common/FakeNetworkAccess.h"
#include "common/FuzzSupport.h"
#include "sim/ArtNetNodeSim.h"
#include "sim/ArtNetRdmPorts.h"

#include <QElapsedTimer>
#include <QTimer>

#include <cstddef>
#include <cstdint>

using KeltoManager::ArtNet::ArtNet;
using KeltoManager::Zenthra::I_ZenthraDevice;
using ZenthraController = KeltoManager::Zenthra::Zenthra;

namespace {

constexpr int kMacAt = 12;
constexpr int kMacSize = 6;

// Each node answers from an address of its own, made from its MAC.
QHostAddress senderFor(const QByteArray& datagram)
{
    const QByteArray tail = datagram.mid(kMacAt + 3, 3).leftJustified(3, '\0');
    return QHostAddress(quint32(0x0A000000) | (quint8(tail[0]) << 16) | (quint8(tail[1]) << 8) | quint8(tail[2]));
}

} // namespace

// Two poll replies for one node per input, to one Zenthra controller for the whole run, so
// that new, known, changed, back-online and wrong-kind replies all run and the node list
// reaches its bound. The decoded ports then feed the Art-Net side: its ArtTodRequests and
// flushes, and an ArtTodData from the node that writes its responder count.
// Input: a control byte, the ArtTodData's port, the first datagram's length (two bytes, low
// byte first), then the two datagrams. Control bit 0: the replies go to a 239.255 group (block from byte 44); bit 1:
// the second keeps its own MAC instead of taking the first's; bit 2: the node's online timer
// fires between them; bit 3: the Art-Net side sends its requests and flushes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static KeltoTest::FakeNetworkAccess network;
    static QElapsedTimer running;
    static qint64 artNetClockMs = 0;
    static qint64 listenedMs = 0;
    static KeltoTest::LogLineCounter* zenthraLog = nullptr;
    static KeltoTest::LogLineCounter* artNetLog = nullptr;
    static ZenthraController* zenthra = nullptr;
    static ArtNet* artnet = [] {
        KeltoTest::fuzzSetUp({ "ZENTHRADEVICE", "ARTNETDEVICE" });
        zenthraLog = new KeltoTest::LogLineCounter({ "ZENTHRA" });
        artNetLog = new KeltoTest::LogLineCounter({ "ARTNET" });
        running.start();
        network.listeningClock = [] { return listenedMs; };
        zenthra = new ZenthraController(network);
        auto* made = new ArtNet(network, zenthra);
        made->setClock([] { return artNetClockMs; });
        return made;
    }();
    constexpr int kPrefix = 4;
    if (size < kPrefix)
        return 0;

    const uint8_t control = data[0];
    const quint8 todPort = data[1];
    const int firstSize = qMin<int>(data[2] | (data[3] << 8), int(size) - kPrefix);
    const QByteArray first(reinterpret_cast<const char*>(data) + kPrefix, firstSize);
    QByteArray second(reinterpret_cast<const char*>(data) + kPrefix + firstSize, int(size) - kPrefix - firstSize);
    if (!(control & 0x02) && first.size() >= kMacAt + kMacSize && second.size() >= kMacAt + kMacSize)
        second.replace(kMacAt, kMacSize, first.mid(kMacAt, kMacSize));

    const QHostAddress sender = senderFor(first);
    const QHostAddress destination(control & 0x01 ? QStringLiteral("239.255.1.2") : QStringLiteral("198.18.0.1"));
    auto deliver = [&](const QByteArray& bytes) {
        QNetworkDatagram datagram(bytes, destination, KeltoManager::Zenthra::kZenthraPort);
        datagram.setSender(sender, KeltoManager::Zenthra::kZenthraPort);
        zenthra->zt_receive_packet(datagram);
    };
    deliver(first);
    I_ZenthraDevice* node = zenthra->findDeviceByAddress(sender);
    if (node && (control & 0x04)) {
        listenedMs += KeltoManager::Zenthra::ZenthraDevice::kDefaultOnlineTimeoutMs;
        QMetaObject::invokeMethod(node->findChild<QTimer*>(QStringLiteral("onlineTimer")), "timeout");
    }
    deliver(second);
    node = zenthra->findDeviceByAddress(sender);
    // However little of a known node's block was decoded again, its record holds what a
    // decode of the whole block gives.
    const auto secondHeader = KeltoManager::Zenthra::parseReplyHeader(second);
    const int kind = node ? KeltoManager::Zenthra::layoutKindOf(node->deviceType()) : KeltoManager::Zenthra::kNoLayout;
    const int blockStart = KeltoManager::Zenthra::configBlockStart(destination);
    if (kind != KeltoManager::Zenthra::kNoLayout && secondHeader && secondHeader->mac == node->mac()
        && second.size() >= blockStart + KeltoManager::Zenthra::configLayout(kind)->extent) {
        KeltoManager::Config::DynamicConfig whole;
        KeltoManager::Zenthra::decodeConfigLayout(kind, second.mid(blockStart), whole);
        for (const KeltoManager::Config::Field* field : *whole.fields()) {
            const KeltoManager::Config::Field* held = node->config()->getField(field->name());
            KeltoTest::fuzzRequire(held->value == field->value, "record as a whole decode leaves it");
        }
    }
    // What it decoded, encoded again (a node without a layout gets nothing, with a line).
    if (node && KeltoManager::Zenthra::layoutKindOf(node->deviceType()) != KeltoManager::Zenthra::kNoLayout)
        zenthra->sendDeviceConfig(node);

    if (control & 0x08) {
        artnet->sendTodRequest();
        artnet->flushTod();
        while (!artnet->sendQueue().empty())
            artnet->sendQueueTick();
    }
    if (node) {
        // Listed on the Art-Net side too, the node reports the responders on one port.
        const int countBefore = node->config()->hasField(QStringLiteral("RDM_Device_Count"))
                                    ? node->config()->getField(QStringLiteral("RDM_Device_Count"))->getValue().size()
                                    : 0;
        KeltoTest::ArtNetSimNode listed;
        listed.address = sender;
        listed.mac = node->mac();
        artNetClockMs += 250;
        artnet->art_receive_packet(KeltoTest::ArtNetNodeSim::fromNode(KeltoTest::ArtNetNodeSim::pollReply(listed), sender));
        artNetClockMs += 250;
        const QByteArray uid = QByteArray::fromHex("7a7000000000").replace(2, 4, node->mac().right(4));
        artnet->art_receive_packet(KeltoTest::ArtNetNodeSim::fromNode(
            KeltoTest::ArtNetRdmPorts::todData(todPort, 0x0001, { uid }).first(), sender));
        // The counts are written in place, or in a field first grown to 64 bytes.
        const int countAfter = node->config()->hasField(QStringLiteral("RDM_Device_Count"))
                                   ? node->config()->getField(QStringLiteral("RDM_Device_Count"))->getValue().size()
                                   : 0;
        KeltoTest::fuzzRequire(countAfter == countBefore || countAfter == 64, "responder counts written in place");
    }
    network.sent.clear();

    // Every list and the log stay within their bounds. Besides the lines the limiter lets
    // through once a minute, a node may bring a line when it is added and one a minute when
    // its configuration changes.
    const int nodes = zenthra->devices()->size();
    const long long minutes = 1 + running.elapsed() / 60000;
    KeltoTest::fuzzRequire(nodes <= ZenthraController::kMaxDevices, "Zenthra node list bound");
    KeltoTest::fuzzRequire(artnet->devices().size() <= ArtNet::kMaxNodes, "Art-Net node list bound");
    KeltoTest::fuzzRequire(artnet->rdmDevices().size() <= ArtNet::kMaxResponders, "responder list bound");
    KeltoTest::fuzzRequire(zenthraLog->lines() <= (4 + 2LL * nodes) * minutes, "Zenthra log lines per minute");
    KeltoTest::fuzzRequire(artNetLog->lines() <= KeltoTest::ArtNetRdmFuzzRig::kLinesPerMinute * (1 + artNetClockMs / 60000),
                           "Art-Net log lines per minute");
    return 0;
}
