/*
 * Measures how the Art-Net controller copes with up to 5,000 RDM responders, without a real
 * network or real waiting. A Rig joins the controller to a fake network and simulated nodes: what
 * the controller sends collects in network.sent, and Rig::sendQueueTick() feeds the nodes' answers
 * back through art_receive_packet(). Three benchmarks time one kind of work with QBENCHMARK, after
 * a first delivery has made the responders known. The last one steps a virtual clock by
 * milliseconds and reports waiting times in the send queue instead.
 */
#include "ArtNet/ArtNet.h"
#include "ArtNet/Device/ArtRdmDevice.h"
#include "ArtNet/Device/I_ArtNetDevice.h"
#include "ArtNet/Packets/ArtNetPackets.h"
#include "Logging/Logging.h"
#include "common/FakeNetworkAccess.h"
#include "common/FakeZenthra.h"
#include "sim/ArtNetNodeSim.h"
#include "sim/ArtNetRdmPorts.h"
#include "sim/RdmEngineModel.h"
#include "sim/RdmLiveness.h"
#include "sim/RdmSimResponder.h"

#include <QElapsedTimer>
#include <QtTest>

#include <deque>
#include <memory>
#include <vector>

using namespace KeltoManager::ArtNet;
using KeltoTest::ArtNetNodeSim;
using KeltoTest::ArtNetRdmPorts;
using KeltoTest::ArtNetSimNode;

namespace {

constexpr int kPerPort = ArtNetRdmPorts::kUidsPerTodData;

// The index is added to the whole 32-bit address, so index 256 carries into the third octet and
// addresses stay distinct beyond one byte.
QHostAddress hostAt(int index) { return QHostAddress(quint32(0x0A010000 + index)); }

// `responders` RDM responders, 200 per Art-Net node, each node behind a Zenthra node whose
// first port is RDM-enabled on universe node + 1. The network is instant and the clock is
// virtual: datagrams the controller sends are answered at once by the simulated nodes.
struct Rig {
    // The controller is handed the network and the Zenthra fake, so both are declared before it:
    // members are built in this order and destroyed in reverse.
    KeltoTest::FakeNetworkAccess network;
    KeltoTest::FakeZenthra zenthra;
    qint64 nowMs = 0;
    ArtNet controller{ network, &zenthra };
    std::vector<std::unique_ptr<ArtNetRdmPorts>> nodes;
    std::vector<QByteArray> pollReplies;
    int delivered = 0;

    explicit Rig(int responders)
    {
        // The lambda holds this Rig's address, so a Rig must stay where it was built. Whoever
        // changes nowMs moves the controller's time.
        controller.setClock([this] { return nowMs; });
        // Rounds up: 250 responders at 200 per node give (250 + 199) / 200 = 2 nodes, and 5,000
        // give 25.
        const int nodeCount = (responders + kPerPort - 1) / kPerPort;
        for (int node = 0; node < nodeCount; ++node) {
            const quint16 universe = quint16(node + 1);
            auto ports = std::make_unique<ArtNetRdmPorts>();
            // Numbers run on across nodes, so no UID occurs twice. With 250 responders, node 0
            // takes 0 to 199 and node 1 takes 200 to 249, where qMin cuts the last node short.
            for (int n = node * kPerPort; n < qMin(responders, (node + 1) * kPerPort); ++n) {
                ports->addResponder(universe, KeltoTest::RdmSimResponder::numberedUid(quint32(n)));
            }
            nodes.push_back(std::move(ports));
            KeltoTest::FakeZenthraDevice* zenthraNode = zenthra.addNode(hostAt(node));
            zenthraNode->config()->addField(QStringLiteral("PORT_COUNT"))->setData(1);
            zenthraNode->config()->addField(QStringLiteral("Port_State"))->setData(QByteArray(1, '\x04'));
            // Low byte first: universe 1 is stored as the bytes 1 and 0. It has to be the universe
            // the responders above were added on.
            zenthraNode->config()->addField(QStringLiteral("Port_Universe"))
                ->setData(QByteArray(1, char(universe & 0xFF)) + char(universe >> 8));
            ArtNetSimNode simNode;
            simNode.address = hostAt(node);
            // The node's index fills the last two bytes, so every simulated node has its own MAC
            // address.
            simNode.mac = QByteArray::fromHex("02bb0000") + char(node >> 8) + char(node & 0xFF);
            pollReplies.push_back(ArtNetNodeSim::pollReply(simNode));
            // The controller hears of the node here, before any listing arrives from it. The reply
            // is kept at the node's index, to be sent again for each later poll.
            deliver(pollReplies.back(), hostAt(node));
        }
    }

    // Goes in where a received datagram would, with the node as its sender.
    void deliver(const QByteArray& data, const QHostAddress& from)
    {
        controller.art_receive_packet(ArtNetNodeSim::fromNode(data, from));
        ++delivered;
    }

    // The ArtTodData every node sends for its port: what a second of listings brings.
    std::vector<std::pair<QByteArray, QHostAddress>> listings() const
    {
        std::vector<std::pair<QByteArray, QHostAddress>> all;
        for (size_t node = 0; node < nodes.size(); ++node) {
            for (const ArtNetRdmPorts::Port& port : nodes[node]->ports()) {
                for (const QByteArray& block : ArtNetRdmPorts::todData(port.number, port.portAddress, port.uids))
                    all.emplace_back(block, hostAt(int(node)));
            }
        }
        return all;
    }

    // Sends one datagram from the queue and lets the nodes answer it. Returns its OpCode, 0
    // when the queue was empty.
    quint16 sendQueueTick()
    {
        // Only datagrams added from here on are answered.
        const int before = network.sent.size();
        controller.sendQueueTick();
        quint16 sent = 0;
        // The size is read anew in each round and the loop uses an index, because delivering an
        // answer may make the controller send more, which grows the list. Such datagrams are
        // answered in the same tick.
        for (int i = before; i < network.sent.size(); ++i) {
            const QByteArray data = network.sent[i].data();
            const quint16 opCode = Packets::opCode(data);
            sent = opCode;
            const QHostAddress to = network.sent[i].destinationAddress();
            for (size_t node = 0; node < nodes.size(); ++node) {
                // A broadcast reaches every node, any other datagram just the node with that
                // address.
                const bool addressed = to == QHostAddress(QHostAddress::Broadcast) || to == hostAt(int(node));
                if (!addressed)
                    continue;
                if (opCode == Packets::OpCode::Poll)
                    deliver(pollReplies[node], hostAt(int(node)));
                for (const QByteArray& answer : nodes[node]->answer(data))
                    deliver(answer, hostAt(int(node)));
            }
        }
        // Emptied after each tick, or the list would grow through the whole simulated run.
        network.sent.clear();
        return sent;
    }
};

} // namespace

// Run by hand: build/tests/ArtNet_bench_ArtNetRdm [-iterations N]. Release build for figures.
class BenchArtNetRdm : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The loggers are created first and then silenced, so that writing log lines does not
        // count in the timings.
        KeltoManager::Logging::initLogging(false);
        KeltoManager::Logging::coreLogger()->set_level(spdlog::level::off);
        KeltoManager::Logging::getLogger("ARTNET")->set_level(spdlog::level::off);
    }

    // One second of listings at 5,000 responders (25 nodes, 200 each): the time TODProcessor
    // takes for all of them, once they are known. The signals go to a connected receiver.
    void todProcessorPerSecond_data()
    {
        QTest::addColumn<int>("responders");
        QTest::newRow("250") << 250;
        QTest::newRow("1000") << 1000;
        QTest::newRow("5000") << 5000;
    }
    void todProcessorPerSecond()
    {
        QFETCH(int, responders);
        Rig rig(responders);
        QObject context;
        KeltoTest::RdmLiveness liveness;
        liveness.connectTo(&rig.controller, &context);
        const auto listings = rig.listings();
        // Senders are looked up once beforehand, which keeps the lookup out of this measurement;
        // receivePathPerSecond() includes it.
        std::vector<std::pair<QByteArray, I_ArtNetDevice*>> fromNodes;
        for (const auto& [data, sender] : listings)
            fromNodes.emplace_back(data, rig.controller.findSendingNode(sender));
        // The first pass makes the responders known. What follows then measures repeated listings,
        // not the creation of records.
        for (const auto& [data, node] : fromNodes)
            rig.controller.TODProcessor(data, node);
        QCOMPARE(rig.controller.rdmDevices().size(), responders);

        // Counts the signals of one repeated pass, which stands for one second of listings.
        const int signalsBefore = liveness.onlineSignals;
        for (const auto& [data, node] : fromNodes)
            rig.controller.TODProcessor(data, node);
        // QBENCHMARK runs the function more than once; the figures are the same each time.
        static QSet<int> reported;
        // The set is static because it has to survive the repeated calls of this function; each
        // responder count is reported once.
        if (!reported.contains(responders)) {
            reported.insert(responders);
            qInfo("%d ArtTodData a second, %d online signals a second", int(fromNodes.size()),
                  liveness.onlineSignals - signalsBefore);
        }
        QBENCHMARK {
            for (const auto& [data, node] : fromNodes)
                rig.controller.TODProcessor(data, node);
        }
    }

    // The same second through art_receive_packet: repeat filter, sender lookup, TODProcessor.
    void receivePathPerSecond()
    {
        Rig rig(5000);
        const auto listings = rig.listings();
        for (const auto& [data, sender] : listings)
            rig.deliver(data, sender);
        // The datagrams are the same in every round, so the clock moves on by a second to have
        // them arrive as the next second's listings instead of as repeats at one instant.
        QBENCHMARK {
            rig.nowMs += 1000;
            for (const auto& [data, sender] : listings)
                rig.deliver(data, sender);
        }
    }

    // The 100 ms ageing tick over 5,000 responders, all online.
    void ageingTick()
    {
        Rig rig(5000);
        for (const auto& [data, sender] : rig.listings())
            rig.deliver(data, sender);
        // Each tick counts the records down, so they are refilled first; otherwise later
        // iterations would time responders going offline. The refill is part of the measured time.
        QBENCHMARK {
            for (ArtRdmDevice* record : rig.controller.rdmDevices())
                record->countdown = ArtRdmDevice::kArtNetCountdown;
            rig.controller.rdmDeviceTimeoutTick();
        }
    }

    // The send queue under the RDM engine's traffic, on a virtual clock: every 16 ms one
    // datagram leaves, ArtTodRequest is queued every second and ArtPoll every 4 s, the ticks
    // run every 100 ms and the engine polls every 8 s (background requests); every second the
    // user sets IDENTIFY_DEVICE of another responder (a user request). Reports, for each 30 s:
    // how long ArtTodRequests and the user's SETs waited in the queue, the queue's length, and
    // how many responders were reported offline after being online (flaps).
    void sendQueueUnderRdmLoad_data()
    {
        QTest::addColumn<int>("responders");
        QTest::newRow("250") << 250;
        QTest::newRow("1000") << 1000;
        QTest::newRow("5000") << 5000;
    }
    void sendQueueUnderRdmLoad()
    {
        QFETCH(int, responders);
        // Four simulated minutes, which make eight windows of 30 seconds.
        constexpr qint64 kRunMs = 240000;
        constexpr qint64 kWindowMs = 30000;
        Rig rig(responders);
        KeltoTest::RdmEngineModel engine(&rig.controller);
        QObject context;
        KeltoTest::RdmLiveness liveness;
        liveness.connectTo(&rig.controller, &context);

        struct Waits {
            qint64 max = 0;
            qint64 sum = 0;
            int count = 0;
            void add(qint64 wait)
            {
                max = qMax(max, wait);
                sum += wait;
                ++count;
            }
            // -1 marks a window in which nothing was sent, to tell it from a mean wait of 0, and
            // avoids dividing by zero.
            double mean() const { return count ? double(sum) / count : -1.0; }
        };
        // ArtTodRequests are matched by order alone: the oldest time belongs to the next one that
        // leaves. This holds while they leave the queue in the order they entered it.
        std::deque<qint64> todQueuedAt;
        // SETs are matched by their send ID, so it does not matter what else leaves before them.
        QHash<int, qint64> setQueuedAt;
        Waits todWaits;
        Waits setWaits;
        Waits allTod;
        Waits allSet;
        // SentPacket also reports sends that are not the user's SETs; their IDs are not in the
        // table and are passed over.
        connect(&rig.controller, &I_ArtNet::SentPacket, &context, [&](int sendID) {
            const auto queued = setQueuedAt.constFind(sendID);
            if (queued == setQueuedAt.constEnd())
                return;
            setWaits.add(rig.nowMs - queued.value());
            allSet.add(rig.nowMs - queued.value());
            setQueuedAt.erase(queued);
        });
        int windowQueueMax = 0;
        int flapsBefore = 0;
        int answersBefore = 0;
        int setsAsked = 0;
        qint64 fetchedAt = -1;

        qInfo("%d responders; window: TodRequest wait mean/max, user SET wait mean/max (sent/asked), queue max, "
              "RDM answers, flaps (responders ever offline)",
              responders);
        QElapsedTimer cpu;
        cpu.start();
        // The loop counter is the controller's clock itself. Within one millisecond requests are
        // queued first, then the ticks run, then one datagram may leave, so a request can leave in
        // the millisecond it was queued.
        for (rig.nowMs = 0; rig.nowMs <= kRunMs; ++rig.nowMs) {
            const qint64 now = rig.nowMs;
            if (now % 1000 == 0) {
                // The growth of the queue tells how many requests were added, and each gets its
                // own time. One time per call would put the matching out of step if a call queued
                // several.
                const int before = rig.controller.sendQueue().size();
                rig.controller.sendTodRequest();
                for (int i = before; i < rig.controller.sendQueue().size(); ++i)
                    todQueuedAt.push_back(now);
            }
            // Half a second away from the ArtTodRequests, so the two are not queued in the same
            // millisecond.
            if (now % 1000 == 500) {
                // 37 shares no factor with 250, 1,000 or 5,000, so the 240 SETs of a run go to
                // different responders. At 10.5 s with 250 responders: 10 * 37 = 370, and 370 %
                // 250 = 120.
                const int which = int((now / 1000) * 37 % responders);
                const int sendID = engine.userSet(which, KeltoTest::E120::IdentifyDevice, QByteArray(1, char((now / 1000) % 2)));
                // A negative ID gives nothing to wait for, so it does not count as asked.
                if (sendID >= 0) {
                    setQueuedAt.insert(sendID, now);
                    ++setsAsked;
                }
            }
            if (now % 4000 == 0)
                rig.controller.sendArtPoll();
            if (now % 8000 == 0 && now > 0)
                engine.poll();
            if (now % 100 == 0) {
                rig.controller.ackTimerTick();
                rig.controller.rdmDeviceTimeoutTick();
                engine.timeoutTick();
            }
            // The left side has to come first: sendQueueTick() really sends, and may run only when
            // an interval is up. A request queued at 1000 ms that leaves at the next multiple of
            // 16, 1008 ms, has waited 8 ms.
            if (now % ArtNet::kSendQueueIntervalMs == 0 && rig.sendQueueTick() == Packets::OpCode::TodRequest) {
                todWaits.add(now - todQueuedAt.front());
                allTod.add(now - todQueuedAt.front());
                todQueuedAt.pop_front();
            }
            windowQueueMax = qMax(windowQueueMax, rig.controller.sendQueue().size());
            // Set once, at the first millisecond at which the engine has fetched every responder.
            if (fetchedAt < 0 && engine.fetched() == responders)
                fetchedAt = now;
            // The report comes after the work of its millisecond, so what happens at exactly 30000
            // ms still belongs to the first window.
            if (now % kWindowMs == 0 && now > 0) {
                qInfo("  %3llds-%3llds: TOD %5.0f / %5lld ms, SET %6.0f / %6lld ms (%2d/%2d), queue %5d, answers %6d, "
                      "flaps %5d (%d)",
                      (now - kWindowMs) / 1000, now / 1000, todWaits.mean(), todWaits.max, setWaits.mean(), setWaits.max,
                      setWaits.count, setsAsked, windowQueueMax, engine.answers - answersBefore, liveness.flaps - flapsBefore,
                      int(liveness.everOffline.size()));
                // The window's figures start afresh, but the queued times stay. A SET asked in one
                // window and sent in the next counts as sent there, so a window can show more sent
                // than asked.
                todWaits = Waits();
                setWaits = Waits();
                windowQueueMax = setsAsked = 0;
                flapsBefore = liveness.flaps;
                answersBefore = engine.answers;
            }
        }
        // Whatever is left in setQueuedAt was asked but never sent, and its wait is in none of the
        // means.
        qInfo("  over %lld s: TOD wait %.1f ms mean, %lld ms max; user SET wait %.1f ms mean, %lld ms max, %d still "
              "waiting; every responder's DEVICE_INFO and DEVICE_LABEL answered after %s; %d timeouts; %d offline "
              "signals; %lld ms of CPU",
              kRunMs / 1000, allTod.mean(), allTod.max, allSet.mean(), allSet.max, int(setQueuedAt.size()),
              fetchedAt < 0 ? "never" : qPrintable(QStringLiteral("%1 s").arg(fetchedAt / 1000.0)), engine.timeouts,
              liveness.offlineSignals, cpu.elapsed());
    }
};

QTEST_GUILESS_MAIN(BenchArtNetRdm)
#include "bench_ArtNetRdm.moc"
