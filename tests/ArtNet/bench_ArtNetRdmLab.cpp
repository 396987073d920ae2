// netlab: --links 1 --peer-ips 25
#include "ArtNet/ArtNet.h"
#include "ArtNet/Packets/ArtNetPackets.h"
#include "Logging/Logging.h"
#include "Network/I_NetworkAccess.h"
#include "Network/InterfaceController.h"
#include "Network/SocketController.h"
#include "common/FakeZenthra.h"
#include "common/NetLab.h"
#include "sim/ArtNetNodeSim.h"
#include "sim/RdmEngineModel.h"
#include "sim/RdmLiveness.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace KeltoManager::ArtNet;
using KeltoTest::ArtNetNodeSim;
using KeltoTest::NetLab;

// The RDM road on real sockets and timers, run by hand inside the lab (it needs 25 peer
// addresses, one simulated node each, up to 200 responders behind each):
//   tests/netns/netlab-run --links 1 --peer-ips 25 -- build/tests/ArtNet_bench_ArtNetRdmLab
// Reports the time art_receive_packet spends on ArtTodData, the responder signals, how long
// ArtTodRequests take from their timer tick to the node, and flaps, with and without the RDM
// engine's traffic.
class BenchArtNetRdmLab : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        KELTO_REQUIRE_LAB();
        KeltoManager::Logging::initLogging(false);
        // Logging is turned off so that writing log lines does not count in the measured handling
        // times.
        KeltoManager::Logging::coreLogger()->set_level(spdlog::level::off);
        KeltoManager::Logging::getLogger("ARTNET")->set_level(spdlog::level::off);
        KeltoManager::Network::InterfaceController::Init();
        QVERIFY(NetLab::peerAddresses().size() >= 25);
    }

    // The rows go from listings alone to the same 5000 responders under RDM traffic, with smaller
    // loads between. At 200 responders a node, 5000 takes exactly the 25 peer addresses that
    // initTestCase demands, so a bigger row also needs more addresses in the lab line and in that
    // check.
    void liveRun_data()
    {
        QTest::addColumn<int>("responders");
        QTest::addColumn<bool>("rdmTraffic");
        QTest::addColumn<int>("seconds");
        QTest::newRow("5000, listings only") << 5000 << false << 20;
        QTest::newRow("250 with RDM traffic") << 250 << true << 60;
        QTest::newRow("1000 with RDM traffic") << 1000 << true << 60;
        QTest::newRow("5000 with RDM traffic") << 5000 << true << 60;
    }
    // Each row gets a fresh simulator, fake Zenthra and controller. Apart from the check that the
    // simulator is bound, nothing here is compared, so a slow run still passes and its figures
    // have to be read from the qInfo line.
    void liveRun()
    {
        QFETCH(int, responders);
        QFETCH(bool, rdmTraffic);
        QFETCH(int, seconds);
        constexpr int kPerNode = KeltoTest::ArtNetRdmPorts::kUidsPerTodData;
        // Rounds up so that a partly filled node still counts: 250 responders give (250 + 199) /
        // 200 = 2 nodes, the second holding numbers 200 to 249.
        const int nodes = (responders + kPerNode - 1) / kPerNode;
        const QList<QHostAddress> peers = NetLab::peerAddresses();

        ArtNetNodeSim sim;
        QVERIFY(sim.isBound());
        KeltoTest::FakeZenthra zenthra;
        for (int node = 0; node < nodes; ++node) {
            KeltoTest::ArtNetSimNode simNode;
            simNode.address = peers[node];
            simNode.mac = QByteArray::fromHex("02cc0000") + char(node >> 8) + char(node & 0xFF);
            const int index = sim.addNode(simNode);
            // Universes start at 1 and differ per node, so the last of 25 nodes has universe 25.
            // Port_Universe below is written as this number in one byte followed by a zero byte,
            // which holds only while it stays below 256.
            const quint16 universe = quint16(node + 1);
            for (int n = node * kPerNode; n < qMin(responders, (node + 1) * kPerNode); ++n) {
                sim.rdm(index).addResponder(universe, KeltoTest::RdmSimResponder::numberedUid(quint32(n)));
            }
            KeltoTest::FakeZenthraDevice* zenthraNode = zenthra.addNode(peers[node]);
            zenthraNode->config()->addField(QStringLiteral("PORT_COUNT"))->setData(1);
            zenthraNode->config()->addField(QStringLiteral("Port_State"))->setData(QByteArray(1, '\x04'));
            zenthraNode->config()->addField(QStringLiteral("Port_Universe"))->setData(QByteArray(1, char(universe)) + '\0');
        }

        // Around the controller's own handling of every ArtTodData: connected before and
        // after it, these run just before and just after it.
        QObject context;
        QElapsedTimer handling;
        qint64 todNs = 0;
        int todDatagrams = 0;
        auto isTodData = [](const QNetworkDatagram& datagram) {
            return Packets::opCode(datagram.data()) == Packets::OpCode::TodData;
        };
        // The port's own notifier: what is connected before the controller runs before it.
        auto& notifier = *KeltoManager::Network::SocketController::CreateSocket(Packets::kPort);
        connect(&notifier, &KeltoManager::Network::PacketNotifier::ReceivedPacket, &context, [&](const QNetworkDatagram& datagram) {
            if (isTodData(datagram))
                handling.start();
        });
        // Must stay between the two connects: Qt calls directly connected slots in the order of
        // connection, and that order is what brackets the controller's work.
        auto controller = std::make_unique<ArtNet>(KeltoManager::Network::systemNetwork(), &zenthra);
        // Taken from the simulator's clock because the arrival times of the requests are compared
        // with it below, and right after construction so that it is close to the start of the
        // controller's request timer.
        const qint64 startedAt = sim.clockMs();
        connect(&notifier, &KeltoManager::Network::PacketNotifier::ReceivedPacket, &context, [&](const QNetworkDatagram& datagram) {
            if (isTodData(datagram)) {
                todNs += handling.nsecsElapsed();
                ++todDatagrams;
            }
        });

        KeltoTest::RdmLiveness liveness;
        liveness.connectTo(controller.get(), &context);
        std::unique_ptr<KeltoTest::RdmEngineModel> engine;
        QTimer engineTick;
        QTimer enginePoll;
        // Without traffic, engine stays null and neither timer starts, hence the null check where
        // the answers are printed.
        if (rdmTraffic) {
            engine = std::make_unique<KeltoTest::RdmEngineModel>(controller.get());
            connect(&engineTick, &QTimer::timeout, &context, [&] { engine->timeoutTick(); });
            connect(&enginePoll, &QTimer::timeout, &context, [&] { engine->poll(); });
            engineTick.start(100);
            enginePoll.start(8000);
        }
        controller->sendArtPoll();
        // Runs the event loop for the whole measuring time; the timers and the lambdas above do
        // their work inside this call.
        QTest::qWait(seconds * 1000);

        // The k-th request was queued at the k-th tick of the 1000 ms timer.
        qint64 waitMax = 0;
        qint64 waitSum = 0;
        const QList<KeltoTest::SimReceivedTodRequest>& requests = sim.todRequests();
        for (int k = 0; k < requests.size(); ++k) {
            // Requests are paired with ticks by position: with k = 0, an arrival 1035 ms after
            // startedAt has waited 35 ms. If a tick brings no request, later ones are matched with
            // an earlier tick and their waits grow by 1000 ms.
            const qint64 wait = requests[k].atMs - (startedAt + (k + 1) * ArtNet::kTodRequestIntervalMs);
            waitMax = qMax(waitMax, wait);
            waitSum += wait;
        }
        // The tick count is simply the number of seconds, as the ticks are 1000 ms apart. An
        // average of -1 means that no request arrived, which a zero would hide.
        qInfo("%d responders, %s, %d s: %d responders listed; ArtTodData: %d handled in %.2f ms (%.3f ms a second); "
              "online signals %.0f a second; ArtTodRequests reached the node %d times (of %d ticks), waited "
              "%.0f ms on average, %lld at most; flaps %d (%d responders); offline signals %d; RDM answers %d",
              responders, rdmTraffic ? "RDM traffic" : "listings only", seconds, int(controller->rdmDevices().size()),
              todDatagrams, todNs / 1e6, todNs / 1e6 / seconds, double(liveness.onlineSignals) / seconds,
              int(requests.size()), seconds, requests.isEmpty() ? -1.0 : double(waitSum) / requests.size(), waitMax,
              liveness.flaps, int(liveness.everOffline.size()), liveness.offlineSignals, engine ? engine->answers : 0);
        // Destroys the controller while the objects attached to it still exist; in plain scope
        // order the engine and liveness would go first.
        controller.reset();
    }
};

QTEST_GUILESS_MAIN(BenchArtNetRdmLab)
#include "bench_ArtNetRdmLab.moc"
