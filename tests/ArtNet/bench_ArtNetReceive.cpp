#include "ArtNet/ArtNet.h"
#include "Logging/Logging.h"
#include "common/FakeNetworkAccess.h"
#include "common/FakeZenthra.h"
#include "sim/ArtNetNodeSim.h"

#include <QElapsedTimer>
#include <QtTest>

#include <vector>

using namespace KeltoManager::ArtNet;
using KeltoTest::ArtNetNodeSim;
using KeltoTest::ArtNetSimNode;

namespace {

// The fake network, with the own-address test as the real layer does it: a hash of IPv4
// values built at each interface refresh.
class BenchNetwork : public KeltoTest::FakeNetworkAccess {
public:
    bool isLocalAddress(const QHostAddress& address) const override { return own.contains(address.toIPv4Address()); }
    QSet<quint32> own{ QHostAddress(QStringLiteral("10.0.0.1")).toIPv4Address() };
};

QHostAddress hostAt(int index) { return QHostAddress(quint32(0x0A010000 + index)); }

QByteArray replyOf(int index)
{
    ArtNetSimNode node;
    node.address = hostAt(index);
    node.mac = QByteArray::fromHex("02bb") + QByteArray::number(index).rightJustified(4, '0');
    return ArtNetNodeSim::pollReply(node);
}

// A controller that knows `nodes` Art-Net nodes, each behind one Zenthra node.
struct Listed {
    BenchNetwork network;
    KeltoTest::FakeZenthra zenthra;
    qint64 nowMs = 0;
    ArtNet controller{ network, &zenthra };
    int emitted = 0;

    explicit Listed(int nodes)
    {
        controller.setClock([this] { return nowMs; });
        QObject::connect(&controller, &I_ArtNet::ArtDmxData, [this](const QByteArray&, ushort, const QHostAddress&, uchar) { ++emitted; });
        for (int i = 0; i < nodes; ++i)
            controller.art_receive_packet(ArtNetNodeSim::fromNode(replyOf(i), hostAt(i)));
        zenthra.addNode(hostAt(nodes - 1), QHostAddress(QStringLiteral("10.2.0.1")));
    }
};

} // namespace

// Run by hand: build/tests/ArtNet_bench_ArtNetReceive [-iterations N].
class BenchArtNetReceive : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        KeltoManager::Logging::initLogging(false);
        KeltoManager::Logging::coreLogger()->set_level(spdlog::level::off);
    }

    // ArtDmx datagrams a second through art_receive_packet to a connected ArtDmxData receiver
    // on this one thread. For scale: all 32,768 universes at 44 Hz are 1.44 M a second.
    void artDmxThroughput()
    {
        Listed listed(1);
        std::vector<QNetworkDatagram> datagrams;
        for (int universe = 0; universe < 256; ++universe)
            datagrams.push_back(ArtNetNodeSim::fromNode(ArtNetNodeSim::dmx(quint16(universe * 128), QByteArray(512, char(universe))), hostAt(0)));
        constexpr int kCount = 2000000;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < kCount; ++i)
            listed.controller.art_receive_packet(datagrams[size_t(i & 255)]);
        const qint64 ns = clock.nsecsElapsed();
        QCOMPARE(listed.emitted, kCount);
        qInfo("ArtDmx: %.2f M datagrams/s, %.0f ns each", kCount / (ns / 1e9) / 1e6, double(ns) / kCount);
    }

    // The cost of one datagram must not grow with the number of listed nodes.
    void perDatagramCost_data()
    {
        QTest::addColumn<int>("nodes");
        QTest::addColumn<int>("kind");
        for (int nodes : { 1, 1000 }) {
            QTest::addRow("ArtDmx, %d nodes", nodes) << nodes << 0;
            QTest::addRow("ArtPollReply of a known node, %d nodes", nodes) << nodes << 1;
            QTest::addRow("sending-node lookup, %d nodes", nodes) << nodes << 2;
        }
    }
    void perDatagramCost()
    {
        QFETCH(int, nodes);
        QFETCH(int, kind);
        Listed listed(nodes);
        const QNetworkDatagram dmx = ArtNetNodeSim::fromNode(ArtNetNodeSim::dmx(1, QByteArray(512, '\x10')), hostAt(nodes / 2));
        const QNetworkDatagram reply = ArtNetNodeSim::fromNode(replyOf(nodes / 2), hostAt(nodes / 2));
        const QHostAddress viaZenthra(QStringLiteral("10.2.0.1"));
        QBENCHMARK {
            switch (kind) {
            case 0:
                listed.controller.art_receive_packet(dmx);
                break;
            case 1:
                listed.nowMs += 4000; // one poll cycle: outside the repeat filter's window
                listed.controller.art_receive_packet(reply);
                break;
            default:
                if (!listed.controller.findSendingNode(viaZenthra))
                    QFAIL("no node");
                break;
            }
        }
    }
};

QTEST_GUILESS_MAIN(BenchArtNetReceive)
#include "bench_ArtNetReceive.moc"
