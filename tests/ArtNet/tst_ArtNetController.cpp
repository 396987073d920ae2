#include "ArtNet/ArtNet.h"
#include "ArtNet/Device/ArtNetDevice.h"
#include "ArtNet/Device/ArtRdmDevice.h"
#include "ArtNet/Packets/ArtNetPackets.h"
#include "ArtNet/RepeatFilter.h"
#include "Logging/Logging.h"
#include "common/ArtNetBench.h"
#include "common/FakeLoopTime.h"
#include "common/FakeNetworkAccess.h"
#include "common/FakeUsbRdmInterface.h"
#include "common/FakeZenthra.h"
#include "common/LogCapture.h"
#include "sim/ArtNetNodeSim.h"
#include "sim/ArtNetRdmPorts.h"

#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

Q_DECLARE_METATYPE(QHostAddress)

using namespace KeltoManager::ArtNet;
using KeltoTest::ArtNetNodeSim;
using KeltoTest::ArtNetSimNode;

namespace {

QHostAddress ip(const char* text) { return QHostAddress(QString::fromLatin1(text)); }

ArtNetSimNode simNode(const char* address, const QByteArray& mac)
{
    ArtNetSimNode node;
    node.address = ip(address);
    node.mac = mac;
    return node;
}

QByteArray reply(const char* address, const QByteArray& mac) { return ArtNetNodeSim::pollReply(simNode(address, mac)); }

const QByteArray kMacA = QByteArray::fromHex("02aa00000001");

QTimer* onlineTimerOf(I_ArtNetDevice* device) { return device->findChild<QTimer*>(QStringLiteral("onlineTimer")); }

// A timer's timeout, at once, as its event would deliver it.
void fire(QTimer* timer) { QVERIFY(QMetaObject::invokeMethod(timer, "timeout")); }
const QByteArray kMacB = QByteArray::fromHex("02aa00000002");

// The shared bench, with the network's listening clock on the bench's clock too.
struct Bench : KeltoTest::ArtNetBench {
    QSignalSpy added{ &controller, &I_ArtNet::ArtDeviceAdded };
    QSignalSpy online{ &controller, &I_ArtNet::ArtDeviceOnline };
    QSignalSpy offline{ &controller, &I_ArtNet::ArtDeviceOffline };
    QSignalSpy dmx{ &controller, &I_ArtNet::ArtDmxData };

    Bench() { network.listeningClock = [this] { return nowMs; }; }

    void receive(const QByteArray& data, const QHostAddress& sender, quint16 destinationPort = Packets::kPort)
    {
        deliver(data, sender, destinationPort);
    }
    // A poll cycle later: far outside the repeat filter's window.
    void later() { nowMs += 4000; }
    ArtNetDevice* node(int index) { return qobject_cast<ArtNetDevice*>(controller.devices().value(index)); }
};

} // namespace

class TestArtNetController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        KeltoManager::Logging::initLogging(false);
        qRegisterMetaType<I_ArtNetDevice*>();
        qRegisterMetaType<QHostAddress>();
    }

    void opensItsPort()
    {
        Bench bench;
        QCOMPARE(bench.network.openedPorts, QList<quint16>{ 6454 });
    }

    void receiveFilters_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("devices");
        QTest::newRow("a node") << "10.0.0.5" << 6454 << 1;
        QTest::newRow("the PC itself") << "10.0.0.1" << 6454 << 0;
        QTest::newRow("another port") << "10.0.0.5" << 6455 << 0;
    }
    void receiveFilters()
    {
        QFETCH(QString, sender);
        QFETCH(int, port);
        QFETCH(int, devices);
        Bench bench;
        bench.network.localAddresses.insert(QStringLiteral("10.0.0.1"));
        bench.receive(reply("10.0.0.5", kMacA), QHostAddress(sender), quint16(port));
        QCOMPARE(bench.controller.devices().size(), devices);
        QCOMPARE(bench.added.size(), devices);
    }

    void newNodeIsListedWithItsFields()
    {
        Bench bench;
        ArtNetSimNode node = simNode("10.0.0.5", kMacA);
        node.shortName = QStringLiteral("Dimmer rack");
        bench.receive(ArtNetNodeSim::pollReply(node), ip("10.0.0.5"));
        QCOMPARE(bench.added.size(), 1);
        ArtNetDevice* device = bench.node(0);
        QVERIFY(device);
        QCOMPARE(bench.added.first().first().value<I_ArtNetDevice*>(), device);
        QCOMPARE(device->kind(), I_ArtNetDevice::NetworkNode);
        QCOMPARE(device->address(), ip("10.0.0.5"));
        QCOMPARE(device->config()->getField(QStringLiteral("ShortName"))->getValueString(), QStringLiteral("Dimmer rack"));
        QCOMPARE(device->config()->getField(QStringLiteral("MAC"))->getValue(), kMacA);
    }

    void controllerRepliesAreIgnored()
    {
        Bench bench;
        bench.receive(reply("10.0.0.5", kMacA), ip("10.0.0.5"));
        ArtNetSimNode controller = simNode("10.0.0.6", kMacB);
        controller.style = 1;
        bench.receive(ArtNetNodeSim::pollReply(controller), ip("10.0.0.6"));
        QCOMPARE(bench.controller.devices().size(), 1);
        // Nor does a Style 1 reply refresh a listed node.
        bench.node(0)->deviceOnlineTimerTimeout();
        bench.later();
        ArtNetSimNode asController = simNode("10.0.0.5", kMacA);
        asController.style = 1;
        bench.receive(ArtNetNodeSim::pollReply(asController), ip("10.0.0.5"));
        bench.node(0)->deviceOnlineTimerTimeout();
        QCOMPARE(bench.offline.size(), 1);
    }

    void offlineOnceAtTheSecondSilentTickThenOnlineAgain()
    {
        Bench bench;
        bench.receive(reply("10.0.0.5", kMacA), ip("10.0.0.5"));
        ArtNetDevice* device = bench.node(0);
        device->deviceOnlineTimerTimeout();
        QCOMPARE(bench.offline.size(), 0);
        device->deviceOnlineTimerTimeout();
        QCOMPARE(bench.offline.size(), 1);
        QCOMPARE(bench.offline.first().first().value<I_ArtNetDevice*>(), device);
        QVERIFY(!device->isOnline());
        device->deviceOnlineTimerTimeout();
        device->deviceOnlineTimerTimeout();
        QCOMPARE(bench.offline.size(), 1);

        bench.later();
        bench.receive(reply("10.0.0.5", kMacA), ip("10.0.0.5"));
        QCOMPARE(bench.online.size(), 1);
        QCOMPARE(bench.added.size(), 1);
        QVERIFY(device->isOnline());
        // The timer runs again: a node that falls silent again goes offline again.
        device->deviceOnlineTimerTimeout();
        device->deviceOnlineTimerTimeout();
        QCOMPARE(bench.offline.size(), 2);
        QCOMPARE(bench.online.size(), 1);
    }

    // The online timer's own path, on the controller's clock: a tick that comes early (a
    // reply came since it was started) is moved to 6000 ms after that reply, and the node
    // goes offline at the second tick without a reply, 12000 ms after the last one.
    void onlineTimerCountsFromTheLatestReply()
    {
        Bench bench;
        const qint64 start = bench.nowMs;
        bench.receive(reply("10.0.0.5", kMacA), ip("10.0.0.5"));
        ArtNetDevice* device = bench.node(0);
        QTimer* timer = onlineTimerOf(device);
        QCOMPARE(timer->interval(), 6000);
        QCOMPARE(timer->timerType(), Qt::PreciseTimer);

        auto fireAt = [&](qint64 atMs) {
            bench.nowMs = start + atMs;
            fire(timer);
        };
        fireAt(6000); // first tick without a reply since: nothing yet
        bench.nowMs = start + 8000;
        bench.receive(reply("10.0.0.5", kMacA), ip("10.0.0.5"));
        fireAt(12000); // early: the reply came 4000 ms ago
        QCOMPARE(timer->interval(), 2000);
        QVERIFY(timer->isActive());
        fireAt(14000); // the first tick after the reply
        QCOMPARE(timer->interval(), 6000);
        QCOMPARE(bench.offline.size(), 0);
        fireAt(20000); // the second: 12000 ms after the last reply
        QCOMPARE(bench.offline.size(), 1);
        QVERIFY(!timer->isActive());
        fireAt(26000);
        QCOMPARE(bench.offline.size(), 1);

        bench.receive(reply("10.0.0.5", kMacA), ip("10.0.0.5"));
        QCOMPARE(bench.online.size(), 1);
        QVERIFY(timer->isActive());
    }

    // A node's reply was lost, so its first silent tick came on time; then the event loop was
    // blocked for `stallMs`, and the second tick fires right after, before the answer to the
    // next ArtPoll is read. Only 7 s of that silence could be heard: the node stays online,
    // and goes offline only once it was silent for 12 s of what could be heard.
    void stalledLoopIsNoSilence_data() { KeltoTest::addStallRows(); }
    void stalledLoopIsNoSilence()
    {
        QFETCH(int, stallMs);
        KeltoTest::FakeLoopTime time;
        Bench bench;
        bench.controller.setClock(time.clock());
        bench.network.listeningClock = time.listeningClock();
        bench.receive(reply("10.0.0.5", kMacA), ip("10.0.0.5"));
        QTimer* timer = onlineTimerOf(bench.node(0));

        time.run(6000); // the reply to the ArtPoll at 4 s was lost
        fire(timer);
        time.run(500);
        time.stall(stallMs);
        const qint64 stallEndMs = time.nowMs;
        fire(timer);
        QCOMPARE(bench.offline.size(), 0);
        bench.receive(reply("10.0.0.5", kMacA), ip("10.0.0.5"));

        // The node falls silent now. Timers fire at every step, early or not: only silence decides.
        qint64 offlineAtMs = -1;
        time.run(13000, [&] {
            fire(timer);
            if (offlineAtMs < 0 && !bench.offline.isEmpty())
                offlineAtMs = time.nowMs;
        });
        QCOMPARE(bench.offline.size(), 1);
        QCOMPARE(offlineAtMs - stallEndMs, qint64(12000));
        QCOMPARE(bench.online.size(), 0);
    }

    // A USB interface's online timer runs the same path, and never reports it offline.
    void usbInterfaceOnlineTimer()
    {
        Bench bench;
        KeltoTest::FakeUsbRdmInterface usb;
        std::unique_ptr<I_ArtNetDevice> line(bench.controller.addUSBDevice(&usb));
        QTimer* timer = onlineTimerOf(line.get());
        QVERIFY(timer->isActive());
        for (int tick = 1; tick <= 4; ++tick) {
            bench.nowMs += 6000;
            fire(timer);
        }
        QCOMPARE(bench.offline.size(), 0);
        QVERIFY(timer->isActive());
        bench.controller.removeUSBDevice(line.get());
    }

    // Each timer runs its tick at its interval; the first ArtPoll leaves a whole interval
    // after the start, not at once. The timers with nothing to do (an empty send queue, no
    // announced answer, no responder) stay quiet until there is.
    void timersAreWiredToTheirTicks_data()
    {
        QTest::addColumn<QString>("timer");
        QTest::addColumn<int>("interval");
        QTest::addColumn<bool>("precise");
        QTest::addColumn<bool>("quietWhenIdle");
        QTest::newRow("ArtPoll") << "pollTimer" << 4000 << false << false;
        QTest::newRow("ArtTodRequest") << "todRequestTimer" << 1000 << false << false;
        QTest::newRow("send queue") << "sendQueueTimer" << 16 << true << true;
        QTest::newRow("ACK_TIMER fetches") << "ackTimer" << 100 << false << true;
        QTest::newRow("responder countdown") << "responderTimer" << 100 << true << true;
    }
    void timersAreWiredToTheirTicks()
    {
        QFETCH(QString, timer);
        QFETCH(int, interval);
        QFETCH(bool, precise);
        QFETCH(bool, quietWhenIdle);
        Bench bench;
        auto* found = bench.controller.findChild<QTimer*>(timer);
        QVERIFY(found);
        QCOMPARE(found->isActive(), !quietWhenIdle);
        QCOMPARE(found->timerType() == Qt::PreciseTimer, precise);
        QVERIFY(bench.controller.sendQueue().empty());

        // What each tick does, seen from outside.
        bench.zenthra.addNode(ip("10.0.0.5"));
        auto* ports = bench.zenthra.nodes.first()->config();
        ports->addField(QStringLiteral("PORT_COUNT"))->setData(1);
        ports->addField(QStringLiteral("Port_State"))->setData(QByteArray(1, '\x04'));
        ports->addField(QStringLiteral("Port_Universe"))->setData(QByteArray::fromHex("0300"));
        bench.receive(reply("10.0.0.5", kMacA), ip("10.0.0.5"));
        bench.receive(KeltoTest::ArtNetRdmPorts::todData(1, 0x0003, { QByteArray::fromHex("7a7000000001") }).first(),
                      ip("10.0.0.5"));
        ArtRdmDevice* responder = bench.controller.rdmDevices().first();
        bench.later();
        bench.receive(KeltoTest::ArtNetRdmPorts::artRdm(
                          0x0003, KeltoTest::RdmSimResponder::responseMessage(
                                      QByteArray::fromHex("7ff04b4d0001"), responder->uid(), 1, 1, 0, 0x21, 0x0082, QByteArray(2, '\0'))),
                      ip("10.0.0.5"));
        // Something waits in the send queue; not an ArtPoll where the tick queues one itself,
        // since a waiting ArtPoll is not queued twice.
        if (timer == "pollTimer")
            bench.controller.sendTodRequest();
        else
            bench.controller.sendArtPoll();
        if (timer == "sendQueueTimer")
            bench.controller.sendTodRequest();
        const int countdown = responder->countdown;
        QVERIFY(found->isActive());
        // The send queue's first datagram leaves at once, the next one waits out the gap.
        QCOMPARE(found->interval(), timer == "sendQueueTimer" ? 0 : interval);
        fire(found);
        if (timer == "sendQueueTimer")
            QCOMPARE(found->interval(), interval);

        QList<quint16> queued;
        while (!bench.controller.sendQueue().empty()) {
            bench.controller.sendQueueTick();
            queued.append(Packets::opCode(bench.network.sent.last().data()));
        }
        const QMap<QString, QList<quint16>> expected{
            { "pollTimer", { Packets::OpCode::TodRequest, Packets::OpCode::Poll } },
            { "todRequestTimer", { Packets::OpCode::Poll, Packets::OpCode::TodRequest } },
            { "sendQueueTimer", { Packets::OpCode::TodRequest } }, // what waited behind the poll
            { "ackTimer", { Packets::OpCode::Poll, Packets::OpCode::Rdm } },
            { "responderTimer", { Packets::OpCode::Poll } },
        };
        QCOMPARE(queued, expected.value(timer));
        QCOMPARE(bench.network.sent.size(), timer == "sendQueueTimer" ? 2 : queued.size());
        QCOMPARE(responder->countdown, timer == "responderTimer" ? countdown - 1 : countdown);
        // The fetch emptied the list of announced answers: its tick is quiet again.
        if (timer == "ackTimer")
            QVERIFY(!found->isActive());
    }

    // Scripts read the node in the handlers of these signals: its fields and address are
    // the reply's by then.
    void replyIsStoredBeforeItIsAnnounced()
    {
        Bench bench;
        QStringList seen;
        auto look = [&](I_ArtNetDevice* device) {
            seen.append(device->config()->getField(QStringLiteral("ShortName"))->getValueString() + '@'
                        + device->address().toString());
        };
        connect(&bench.controller, &I_ArtNet::ArtDeviceAdded, this, look);
        connect(&bench.controller, &I_ArtNet::ArtDeviceOnline, this, look);
        ArtNetSimNode node = simNode("10.0.0.5", kMacA);
        node.shortName = QStringLiteral("First");
        bench.receive(ArtNetNodeSim::pollReply(node), node.address);
        bench.node(0)->deviceOnlineTimerTimeout();
        bench.node(0)->deviceOnlineTimerTimeout();
        node.shortName = QStringLiteral("Renamed");
        node.address = ip("10.0.0.6");
        bench.later();
        bench.receive(ArtNetNodeSim::pollReply(node), node.address);
        QCOMPARE(seen, (QStringList{ "First@10.0.0.5", "Renamed@10.0.0.6" }));
    }

    // Nodes are kept for the run: beyond the bound a new one is logged once and ignored,
    // and the nodes listed are still refreshed.
    void nodeListIsBounded()
    {
        Bench bench;
        KeltoTest::LogCapture log("ARTNET");
        for (int n = 0; n < ArtNet::kMaxNodes + 3; ++n) {
            const QHostAddress address(quint32(0x0A000000 + n));
            ArtNetSimNode node = simNode("10.0.0.1", QByteArray::fromHex("02aa0000") + char(n >> 8) + char(n & 0xFF));
            node.address = address;
            bench.receive(ArtNetNodeSim::pollReply(node), address);
        }
        QCOMPARE(bench.controller.devices().size(), ArtNet::kMaxNodes);
        QCOMPARE(bench.added.size(), ArtNet::kMaxNodes);
        QCOMPARE(log.messages(spdlog::level::warn).size(), 1);
        // A USB interface is not a node found on the network: it is still listed.
        KeltoTest::FakeUsbRdmInterface usb;
        std::unique_ptr<I_ArtNetDevice> line(bench.controller.addUSBDevice(&usb));
        QCOMPARE(bench.controller.devices().size(), ArtNet::kMaxNodes + 1);

        ArtNetDevice* first = bench.node(0);
        first->deviceOnlineTimerTimeout();
        first->deviceOnlineTimerTimeout();
        bench.later();
        ArtNetSimNode again = simNode("10.0.0.1", QByteArray::fromHex("02aa00000000"));
        again.address = QHostAddress(quint32(0x0A000000));
        bench.receive(ArtNetNodeSim::pollReply(again), again.address);
        QCOMPARE(bench.online.size(), 1);
        bench.controller.removeUSBDevice(line.get());
    }

    void aReplyInEveryCycleKeepsTheNodeOnline()
    {
        Bench bench;
        const QByteArray unchanged = reply("10.0.0.5", kMacA);
        bench.receive(unchanged, ip("10.0.0.5"));
        for (int cycle = 0; cycle < 5; ++cycle) {
            bench.node(0)->deviceOnlineTimerTimeout();
            bench.later();
            bench.receive(unchanged, ip("10.0.0.5")); // the same bytes, one poll later
        }
        QCOMPARE(bench.offline.size(), 0);
        QCOMPARE(bench.online.size(), 0);
    }

    // A copy that arrives within the window (the same reply heard on two interfaces) is
    // dropped; the same bytes a poll cycle later are the node's next answer.
    void repeatFilterWindow()
    {
        Bench bench;
        const QByteArray unchanged = reply("10.0.0.5", kMacA);
        bench.receive(unchanged, ip("10.0.0.5"));
        ArtNetDevice* device = bench.node(0);
        device->deviceOnlineTimerTimeout();
        bench.nowMs += 150;
        bench.receive(unchanged, ip("10.0.0.5")); // dropped: no refresh
        device->deviceOnlineTimerTimeout();
        QCOMPARE(bench.offline.size(), 1);
        bench.nowMs += 4000;
        bench.receive(unchanged, ip("10.0.0.5"));
        QCOMPARE(bench.online.size(), 1);
    }

    void repeatFilterKeys_data()
    {
        QTest::addColumn<QString>("secondSender");
        QTest::addColumn<int>("secondPort");
        QTest::addColumn<QByteArray>("secondBytes");
        QTest::addColumn<int>("afterMs");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("copy within the window") << "10.0.0.5" << 6454 << QByteArray("reply") << 199 << false;
        QTest::newRow("copy at once") << "10.0.0.5" << 6454 << QByteArray("reply") << 0 << false;
        QTest::newRow("at the window's end") << "10.0.0.5" << 6454 << QByteArray("reply") << 200 << true;
        QTest::newRow("other bytes") << "10.0.0.5" << 6454 << QByteArray("replY") << 10 << true;
        QTest::newRow("other sender") << "10.0.0.6" << 6454 << QByteArray("reply") << 10 << true;
        QTest::newRow("other source port") << "10.0.0.5" << 6455 << QByteArray("reply") << 10 << true;
    }
    void repeatFilterKeys()
    {
        QFETCH(QString, secondSender);
        QFETCH(int, secondPort);
        QFETCH(QByteArray, secondBytes);
        QFETCH(int, afterMs);
        QFETCH(bool, accepted);
        RepeatFilter filter;
        QVERIFY(filter.accept(ip("10.0.0.5"), 6454, QByteArray("reply"), 1000));
        QCOMPARE(filter.accept(QHostAddress(secondSender), quint16(secondPort), secondBytes, 1000 + afterMs), accepted);
    }

    // A dropped copy does not extend the window: the copy is measured from the accepted one.
    void repeatFilterMeasuresFromTheAcceptedCopy()
    {
        RepeatFilter filter;
        QVERIFY(filter.accept(ip("10.0.0.5"), 6454, "x", 0));
        QVERIFY(!filter.accept(ip("10.0.0.5"), 6454, "x", 150));
        QVERIFY(filter.accept(ip("10.0.0.5"), 6454, "x", 250));
        QVERIFY(!filter.accept(ip("10.0.0.5"), 6454, "x", 300));
    }

    void repeatFilterMemoryIsBounded()
    {
        RepeatFilter filter;
        for (int i = 0; i < RepeatFilter::kMaxRemembered * 2; ++i)
            QVERIFY(filter.accept(ip("10.0.0.5"), 6454, QByteArray::number(i), 0));
        // The newest are still remembered; the oldest were forgotten to make room, though
        // still within the window.
        QVERIFY(!filter.accept(ip("10.0.0.5"), 6454, QByteArray::number(RepeatFilter::kMaxRemembered * 2 - 1), 1));
        QVERIFY(filter.accept(ip("10.0.0.5"), 6454, QByteArray::number(0), 1));
    }

    void knownMacFromANewAddress()
    {
        Bench bench;
        bench.receive(reply("10.0.0.5", kMacA), ip("10.0.0.5"));
        bench.later();
        bench.receive(reply("10.0.0.77", kMacA), ip("10.0.0.77"));
        QCOMPARE(bench.controller.devices().size(), 1);
        QCOMPARE(bench.added.size(), 1);
        QCOMPARE(bench.node(0)->address(), ip("10.0.0.77"));
        QCOMPARE(bench.controller.findSendingNode(ip("10.0.0.77")), bench.node(0));
        QCOMPARE(bench.controller.findSendingNode(ip("10.0.0.5")), nullptr);
    }

    // Nodes that report no MAC are told apart by their address, not merged into one.
    void zeroMacNodes()
    {
        Bench bench;
        const QByteArray none(6, '\0');
        bench.receive(reply("10.0.0.7", none), ip("10.0.0.7"));
        bench.receive(reply("10.0.0.8", none), ip("10.0.0.8"));
        QCOMPARE(bench.controller.devices().size(), 2);
        QCOMPARE(bench.node(0)->address(), ip("10.0.0.7"));
        QCOMPARE(bench.node(1)->address(), ip("10.0.0.8"));
        bench.node(0)->deviceOnlineTimerTimeout();
        bench.later();
        bench.receive(reply("10.0.0.7", none), ip("10.0.0.7"));
        QCOMPARE(bench.controller.devices().size(), 2);
        bench.node(0)->deviceOnlineTimerTimeout();
        QCOMPARE(bench.offline.size(), 0);
    }

    void nodeAddress_data()
    {
        QTest::addColumn<QString>("reported");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unicast, as sent") << "10.0.0.9" << "10.0.0.9";
        QTest::newRow("unicast, other than the sender") << "10.0.0.50" << "10.0.0.50";
        QTest::newRow("limited broadcast") << "255.255.255.255" << "10.0.0.9";
        QTest::newRow("multicast") << "239.1.2.3" << "10.0.0.9";
        QTest::newRow("this network") << "0.1.2.3" << "10.0.0.9";
        QTest::newRow("loopback") << "127.0.0.1" << "10.0.0.9";
        QTest::newRow("reserved") << "240.0.0.1" << "10.0.0.9";
    }
    void nodeAddress()
    {
        QFETCH(QString, reported);
        QFETCH(QString, expected);
        Bench bench;
        ArtNetSimNode node = simNode("10.0.0.9", kMacA);
        node.reportedAddress = QHostAddress(reported);
        bench.receive(ArtNetNodeSim::pollReply(node), ip("10.0.0.9"));
        QCOMPARE(bench.node(0)->address(), QHostAddress(expected));
        QCOMPARE(bench.node(0)->config()->getField(QStringLiteral("IPAddress"))->getValueInt(),
                 qint32(QHostAddress(reported).toIPv4Address()));
    }

    void artDmxFromAnySenderEveryTime()
    {
        Bench bench;
        QByteArray levels(512, '\0');
        levels[0] = char(0xFF);
        levels[511] = char(0x11);
        const QByteArray datagram = ArtNetNodeSim::dmx(0x0123, levels, 0x42);
        bench.receive(datagram, ip("10.0.0.44"));
        bench.receive(datagram, ip("10.0.0.44"));
        QCOMPARE(bench.dmx.size(), 2);
        for (const QList<QVariant>& signal : qAsConst(bench.dmx)) {
            QCOMPARE(signal[0].toByteArray(), levels);
            QCOMPARE(signal[1].value<ushort>(), ushort(0x0123));
            QCOMPARE(signal[2].value<QHostAddress>(), ip("10.0.0.44"));
            QCOMPARE(signal[3].value<uchar>(), uchar(0x42));
        }
        QCOMPARE(bench.controller.devices().size(), 0);
    }

    void usbInterface()
    {
        KeltoTest::FakeUsbRdmInterface usb;
        QPointer<I_ArtNetDevice> device;
        {
            Bench bench;
            device = bench.controller.addUSBDevice(&usb);
            QVERIFY(device);
            QCOMPARE(usb.attached, device.data());
            QCOMPARE(bench.controller.devices(), QList<I_ArtNetDevice*>{ device.data() });
            QCOMPARE(device->kind(), I_ArtNetDevice::UsbInterface);
            QCOMPARE(device->address(), ip("1.2.3.4"));
            QCOMPARE(device->controller(), &bench.controller);
            QCOMPARE(bench.added.size(), 0);
            device->deviceOnlineTimerTimeout();
            device->deviceOnlineTimerTimeout();
            device->deviceOnlineTimerTimeout();
            QCOMPARE(bench.offline.size(), 0);

            // A host that sends from the placeholder address is not the interface.
            QCOMPARE(bench.controller.findSendingNode(ip("1.2.3.4")), nullptr);
            bench.receive(reply("1.2.3.4", kMacA), ip("1.2.3.4"));
            QCOMPARE(bench.controller.devices().size(), 2);
            QCOMPARE(bench.controller.findSendingNode(ip("1.2.3.4")), bench.node(1));
        }
        // The controller deleted its own node only; the interface belongs to the USB side.
        QVERIFY(device);
        delete device.data();
    }

    void removeUsbInterface()
    {
        Bench bench;
        KeltoTest::FakeUsbRdmInterface usb;
        bench.receive(reply("10.0.0.5", kMacA), ip("10.0.0.5"));
        I_ArtNetDevice* device = bench.controller.addUSBDevice(&usb);
        bench.controller.removeUSBDevice(bench.node(0)); // a network node is not removed
        QCOMPARE(bench.controller.devices().size(), 2);
        bench.controller.removeUSBDevice(device);
        QCOMPARE(bench.controller.devices().size(), 1);
        delete device;
    }

    // The sender may be the node's own address or one of the addresses of the Zenthra node
    // behind it; the node listed first wins.
    void sendingNodeLookup()
    {
        Bench bench;
        bench.zenthra.addNode(ip("10.0.0.20"), ip("10.0.1.20"));
        bench.receive(reply("10.0.0.20", kMacA), ip("10.0.0.20"));
        bench.receive(reply("10.0.1.20", kMacB), ip("10.0.1.20"));
        I_ArtNetDevice* first = bench.node(0);
        QCOMPARE(bench.controller.findSendingNode(ip("10.0.0.20")), first);
        QCOMPARE(bench.controller.findSendingNode(ip("10.0.1.20")), first);
        QCOMPARE(bench.controller.findSendingNode(ip("10.0.2.20")), nullptr);

        // The first node moves away: the second now answers for its own address alone.
        bench.later();
        bench.receive(reply("10.0.3.20", kMacA), ip("10.0.3.20"));
        QCOMPARE(bench.controller.findSendingNode(ip("10.0.1.20")), bench.node(1));
        QCOMPARE(bench.controller.findSendingNode(ip("10.0.0.20")), bench.node(1));
        QCOMPARE(bench.controller.findSendingNode(ip("10.0.3.20")), first);
    }

    void sendQueuePacesOneDatagramPerTick()
    {
        Bench bench;
        QList<int> sentBeforeSignal;
        connect(&bench.controller, &I_ArtNet::SentPacket, this, [&](int id) {
            QCOMPARE(id, -1);
            sentBeforeSignal.append(bench.network.sent.size());
        });
        // A second ArtPoll while the first still waits asks nothing new.
        bench.controller.sendArtPoll();
        bench.controller.sendArtPoll();
        QCOMPARE(bench.controller.sendQueue().size(), 1);
        QCOMPARE(bench.network.sent.size(), 0);
        bench.controller.sendQueueTick();
        QCOMPARE(bench.network.sent.size(), 1);
        bench.controller.sendArtPoll();
        bench.controller.sendQueueTick();
        bench.controller.sendQueueTick();
        QCOMPARE(bench.network.sent.size(), 2);
        QCOMPARE(sentBeforeSignal, (QList<int>{ 0, 1 }));
        for (const QNetworkDatagram& poll : qAsConst(bench.network.sent)) {
            QCOMPARE(poll.data(), Packets::buildPoll());
            QCOMPARE(poll.destinationAddress(), QHostAddress(QHostAddress::Broadcast));
            QCOMPARE(poll.destinationPort(), 6454);
        }
    }
};

QTEST_GUILESS_MAIN(TestArtNetController)
#include "tst_ArtNetController.moc"
