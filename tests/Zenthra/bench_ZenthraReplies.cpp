/*
 * Times how long one poll reply takes to handle, with no real network: a simulated node builds the
 * reply bytes, a helper wraps them in a datagram, and the datagram goes straight into
 * zt_receive_packet(). One benchmark times the block decoder alone, while the others go through a
 * controller that sits on a fake network access. Each controller benchmark first feeds untimed
 * replies so that the nodes are already listed, and at its end frees the listed devices itself.
 */
#include "Config/DynamicConfig.h"
#include "Logging/Logging.h"
#include "Zenthra/Layout/ConfigLayouts.h"
#include "Zenthra/Zenthra.h"
#include "common/FakeNetworkAccess.h"
#include "sim/ZenthraNodeLayouts.h"
#include "sim/ZenthraSimNode.h"

#include <QtTest>

using namespace KeltoManager;
using KeltoTest::ZenthraSimNode;

namespace {

ZenthraSimNode::Options nodeOptions(int n, int kind)
{
    ZenthraSimNode::Options options;
    options.mac = ZenthraSimNode::macOf(n);
    options.layoutKind = kind;
    // Derived from the kind, so that the type code and the block layout in a reply belong
    // together.
    options.typeCode = KeltoTest::ZenthraNodeLayouts::typeCodeOf(kind);
    options.address = QHostAddress(QStringLiteral("198.18.0.2"));
    return options;
}

QNetworkDatagram received(const QByteArray& reply)
{
    // Addressed as it would arrive: .2 is the sender, the same address nodeOptions() gives the
    // node, and .1 is the receiving side.
    QNetworkDatagram datagram(reply, QHostAddress(QStringLiteral("198.18.0.1")), 6554);
    datagram.setSender(QHostAddress(QStringLiteral("198.18.0.2")), 6554);
    return datagram;
}

void kinds()
{
    QTest::addColumn<int>("kind");
    for (int kind = 0; kind < 7; ++kind)
        QTest::addRow("kind %d", kind) << kind;
}

} // namespace

// What one poll reply costs on one core.
class BenchZenthraReplies : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        Logging::initLogging(false);
        Logging::getLogger("ZENTHRA")->set_level(spdlog::level::info);
    }

    // The block alone into a record that already has its fields.
    void decodeBlock_data() { kinds(); }
    void decodeBlock()
    {
        QFETCH(int, kind);
        const ZenthraSimNode node(nodeOptions(1, kind));
        Config::DynamicConfig record;
        Zenthra::decodeConfigLayout(kind, node.block(), record);
        QBENCHMARK {
            Zenthra::decodeConfigLayout(kind, node.block(), record);
        }
    }

    // The steady state: a known node's reply that repeats its last one.
    void knownNodeReply_data() { kinds(); }
    void knownNodeReply()
    {
        QFETCH(int, kind);
        KeltoTest::FakeNetworkAccess network;
        Zenthra::Zenthra controller(network);
        const QNetworkDatagram datagram = received(ZenthraSimNode(nodeOptions(1, kind)).reply());
        // Untimed, because this first reply creates the device; the loop then measures repeats
        // only.
        controller.zt_receive_packet(datagram);
        QBENCHMARK {
            controller.zt_receive_packet(datagram);
        }
        QCOMPARE(controller.devices()->size(), 1);
        qDeleteAll(*controller.devices());
    }

    // A known node whose name changes with every reply: decoded, compared and reported.
    void changedNodeReply_data() { kinds(); }
    void changedNodeReply()
    {
        QFETCH(int, kind);
        KeltoTest::FakeNetworkAccess network;
        Zenthra::Zenthra controller(network);
        ZenthraSimNode node(nodeOptions(1, kind));
        node.setText(QStringLiteral("Node_Name"), "first");
        // Both replies are built before the loop, so building them is not timed. They share one
        // MAC and differ in the name.
        const QNetworkDatagram first = received(node.reply());
        node.setText(QStringLiteral("Node_Name"), "second");
        const QNetworkDatagram second = received(node.reply());
        controller.zt_receive_packet(first);
        int changes = 0;
        connect(&controller, &Zenthra::Zenthra::deviceConfigChanged, this, [&changes] { ++changes; });
        // Flipped before each use, so the first timed call sends "second" after the untimed
        // "first", and no reply ever equals the one before it.
        bool even = false;
        QBENCHMARK {
            even = !even;
            controller.zt_receive_packet(even ? second : first);
        }
        // Without a reported change the loop would have timed the unchanged path instead.
        QVERIFY(changes > 0);
        qDeleteAll(*controller.devices());
    }

    // The last of 1000 known nodes answering: the MAC lookup walks the whole list.
    void lastOf1000Nodes()
    {
        KeltoTest::FakeNetworkAccess network;
        Zenthra::Zenthra controller(network);
        QNetworkDatagram last;
        for (int n = 0; n < 1000; ++n) {
            // The kinds rotate through 0 to 6; after the loop, "last" holds the reply of node 999.
            last = received(ZenthraSimNode(nodeOptions(n, n % 7)).reply());
            controller.zt_receive_packet(last);
        }
        QBENCHMARK {
            controller.zt_receive_packet(last);
        }
        // Still 1000: the repeated reply was matched to its device and added no new one.
        QCOMPARE(controller.devices()->size(), 1000);
        qDeleteAll(*controller.devices());
    }
};

QTEST_GUILESS_MAIN(BenchZenthraReplies)
#include "bench_ZenthraReplies.moc"
