// netlab: --links 2 --peer-ips 1
#include "ArtNet/ArtNet.h"
#include "ArtNet/Device/ArtNetDevice.h"
#include "ArtNet/Stream/I_ArtNetStream.h"
#include "Logging/Logging.h"
#include "Network/I_NetworkAccess.h"
#include "Network/InterfaceController.h"
#include "Network/SocketController.h"
#include "common/FakeZenthra.h"
#include "common/NetLab.h"
#include "sim/ArtNetNodeSim.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

// Runs the real controller against two simulated nodes, one on each link, and compares what
// crosses the sockets in both directions. The simulator and the fake Zenthra live for the whole
// run, while init and cleanup give every test its own controller and an empty record of received
// datagrams. Tests trigger polls by hand with sendArtPoll followed by sendQueueTick, then let the
// event loop run until the simulator's records or the controller's signals show the expected
// result. Where a test proves that something did not happen, it first waits for related traffic
// and then a little longer.
Q_DECLARE_METATYPE(QHostAddress)

using namespace KeltoManager::ArtNet;
using KeltoManager::Network::InterfaceController;
using KeltoTest::ArtNetNodeSim;
using KeltoTest::ArtNetSimNode;
using KeltoTest::NetLab;

namespace {

// The peer side's extra address on a link: 198.18.<link>.10.
QHostAddress nodeAddress(int link) { return QHostAddress(QStringLiteral("198.18.%1.10").arg(link)); }

// Levels rise by 5 from 3 and wrap at 256: slots 0, 1 and 2 hold 3, 8 and 13, and slot 51 holds
// 258 - 256 = 2. As 5 and 256 share no factor, 256 slots in a row all differ, so a frame shifted
// by a few slots cannot match.
QByteArray pattern()
{
    QByteArray levels(512, '\0');
    for (int i = 0; i < levels.size(); ++i)
        levels[i] = char(i * 5 + 3);
    return levels;
}

} // namespace

// The Art-Net controller on real sockets, the simulated nodes on the peer side of two links.
class TestArtNetLab : public QObject {
    Q_OBJECT

    KeltoTest::FakeZenthra zenthra;
    std::unique_ptr<ArtNetNodeSim> sim;
    // Null between tests. Device pointers obtained from one controller must not be carried over
    // into the next test.
    std::unique_ptr<ArtNet> controller;

    // One poll, sent at once instead of at the 4000 ms tick. Polls are spaced wider than the
    // repeat filter's window, as the timer spaces them.
    void pollNow()
    {
        QTest::qWait(250);
        controller->sendArtPoll();
        controller->sendQueueTick();
    }

    // Calls the timeout handler directly, so that a test decides when a device's online check
    // happens instead of waiting for its timer.
    void tickAllNodes()
    {
        for (I_ArtNetDevice* device : controller->devices())
            device->deviceOnlineTimerTimeout();
    }

    // Returns null while no device with this address is listed, so callers check the result before
    // using it.
    I_ArtNetDevice* deviceAt(const QHostAddress& address) const
    {
        for (I_ArtNetDevice* device : controller->devices()) {
            if (device->address() == address)
                return device;
        }
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        KELTO_REQUIRE_LAB();
        KeltoManager::Logging::initLogging(false);
        // QSignalSpy keeps signal arguments as QVariant and needs these types registered before a
        // spy on such signals is created.
        qRegisterMetaType<I_ArtNetDevice*>();
        qRegisterMetaType<QHostAddress>();
        InterfaceController::Init();
        sim = std::make_unique<ArtNetNodeSim>();
        QVERIFY(sim->isBound());
        for (int link = 0; link < 2; ++link) {
            ArtNetSimNode node;
            node.address = nodeAddress(link);
            node.mac = QByteArray::fromHex("02aa000000") + char(link + 1);
            node.shortName = QStringLiteral("Rack %1").arg(link + 1);
            node.swOut = { quint8(link) };
            sim->addNode(node);
        }
    }

    // A fresh controller per test: its own 4000 ms poll never fires within one.
    void init()
    {
        // Undoes what an earlier test may have left behind, a disabled link or a silent node,
        // before the new controller is built.
        for (auto it = InterfaceController::InterfacesBegin(); it != InterfaceController::InterfacesEnd(); ++it)
            it->enabled = true;
        for (int i = 0; i < sim->nodeCount(); ++i)
            sim->setSilent(i, false);
        controller = std::make_unique<ArtNet>(KeltoManager::Network::systemNetwork(), &zenthra);
        // Whatever the simulator recorded up to here is dropped, so the counts in a test start
        // from zero.
        sim->clearReceived();
    }

    void cleanup()
    {
        controller.reset();
        QTest::qWait(50); // let late datagrams go before the next test
    }

    void onePollPerEnabledInterface_data()
    {
        QTest::addColumn<bool>("secondEnabled");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("both links") << true << QStringList{ "198.18.0.1:6454 via 0", "198.18.1.1:6454 via 1" };
        QTest::newRow("second link disabled") << false << QStringList{ "198.18.0.1:6454 via 0" };
    }
    void onePollPerEnabledInterface()
    {
        QFETCH(bool, secondEnabled);
        QFETCH(QStringList, expected);
        InterfaceController::FindByIndex(NetLab::appInterfaceIndex(1))->enabled = secondEnabled;
        controller->sendArtPoll();
        controller->sendQueueTick();
        QTRY_VERIFY_WITH_TIMEOUT(sim->polls().size() >= expected.size(), 5000);
        // The wait above ends as soon as enough polls are in. This extra time gives a surplus
        // poll, such as one on the disabled link, the chance to arrive and fail the comparison.
        QTest::qWait(300);
        QStringList seen;
        for (const KeltoTest::SimReceivedPoll& poll : sim->polls())
            seen.append(QStringLiteral("%1:%2 via %3").arg(poll.from.toString()).arg(poll.fromPort).arg(poll.link));
        // Arrival order across two links is not fixed, so the list is sorted to match the expected
        // strings, which are written in sorted order.
        seen.sort();
        QCOMPARE(seen, expected);
    }

    void nodesAreFoundAndTrackedOfflineAndOnline()
    {
        QSignalSpy added(controller.get(), &I_ArtNet::ArtDeviceAdded);
        QSignalSpy offline(controller.get(), &I_ArtNet::ArtDeviceOffline);
        QSignalSpy online(controller.get(), &I_ArtNet::ArtDeviceOnline);
        pollNow();
        QTRY_COMPARE_WITH_TIMEOUT(added.size(), 2, 5000);
        I_ArtNetDevice* first = deviceAt(nodeAddress(0));
        I_ArtNetDevice* second = deviceAt(nodeAddress(1));
        QVERIFY(first && second);
        QCOMPARE(first->config()->getField(QStringLiteral("ShortName"))->getValueString(), QStringLiteral("Rack 1"));
        // The node was given a single SwOut byte, 1 for the second link; the field holds four
        // bytes, the rest zero.
        QCOMPARE(second->config()->getField(QStringLiteral("SwOut"))->getValue(), QByteArray::fromHex("01000000"));

        // The first node falls silent: two ticks without a reply take it offline, the second
        // node answers in between and stays.
        sim->setSilent(0, true);
        tickAllNodes();
        // Remembered before the poll, because the replies to the first poll would otherwise
        // satisfy the wait at once.
        const int replies = sim->repliesSent();
        pollNow();
        QTRY_VERIFY_WITH_TIMEOUT(sim->repliesSent() > replies, 5000);
        // The simulator's count shows that a reply was sent, not that the controller has handled
        // it. The second node's reply must be handled before the next tick, or that node would go
        // offline too.
        QTest::qWait(200);
        tickAllNodes();
        QCOMPARE(offline.size(), 1);
        QCOMPARE(offline.first().first().value<I_ArtNetDevice*>(), first);

        sim->setSilent(0, false);
        pollNow();
        QTRY_COMPARE_WITH_TIMEOUT(online.size(), 1, 5000);
        QCOMPARE(online.first().first().value<I_ArtNetDevice*>(), first);
        // Still two: the returning node was announced as online with its old record and not added
        // a second time.
        QCOMPARE(added.size(), 2);
    }

    void streamReachesTheNode()
    {
        I_ArtNetStream* stream = controller->createStream(nodeAddress(0), 6454, 0x0203, 25, pattern());
        stream->start();
        QTRY_VERIFY_WITH_TIMEOUT(sim->dmxFrames().size() >= 3, 5000);
        stream->stop();
        for (const KeltoTest::SimReceivedDmx& frame : sim->dmxFrames()) {
            QCOMPARE(frame.to, nodeAddress(0));
            QCOMPARE(frame.fromPort, quint16(6454));
            // An ArtDmx packet has an 18-byte header, and 18 + 512 levels make 530.
            QCOMPARE(frame.datagramSize, 530);
            QCOMPARE(frame.portAddress, quint16(0x0203));
            QCOMPARE(frame.length, quint16(512));
            QCOMPARE(frame.levels, pattern());
        }
        controller->removeStream(stream);
    }

    // The program's own broadcasts come back to its socket; none of them reaches a handler,
    // while a node's ArtDmx does.
    void ownOutputNeverReachesTheHandlers()
    {
        // Counts the program's own datagrams that really came back. Without this proof, an empty
        // dmx spy could just mean that nothing was looped back.
        int ownLoopedBack = 0;
        QObject context;
        connect(&KeltoManager::Network::SocketController::Notifier(), &KeltoManager::Network::PacketNotifier::ReceivedPacket,
                &context, [&](const QNetworkDatagram& datagram) {
                    if (datagram.destinationPort() == 6454 && InterfaceController::IsLocalAddress(datagram.senderAddress()))
                        ++ownLoopedBack;
                });
        QSignalSpy dmx(controller.get(), &I_ArtNet::ArtDmxData);
        QSignalSpy added(controller.get(), &I_ArtNet::ArtDeviceAdded);

        I_ArtNetStream* stream = controller->createStream(QHostAddress(QHostAddress::Broadcast), 6454, 7, 20, pattern());
        stream->start();
        controller->sendArtPoll();
        controller->sendQueueTick();
        QTRY_VERIFY_WITH_TIMEOUT(ownLoopedBack >= 4 && sim->dmxFrames().size() >= 2, 5000);
        stream->stop();
        // Gives a late looped-back frame time to reach a handler before the spy is required to be
        // empty.
        QTest::qWait(100);
        QCOMPARE(dmx.size(), 0);

        sim->sendDmx(1, NetLab::appAddress(1), 0x0010, pattern().left(100), 9);
        QTRY_COMPARE_WITH_TIMEOUT(dmx.size(), 1, 5000);
        QCOMPARE(dmx.first()[1].value<ushort>(), ushort(0x0010));
        QCOMPARE(dmx.first()[2].value<QHostAddress>(), nodeAddress(1));
        QCOMPARE(dmx.first()[3].value<uchar>(), uchar(9));
        // The node sent 100 levels; the signal delivers a full universe of 512, with the remaining
        // 412 filled with zeros.
        QCOMPARE(dmx.first()[0].toByteArray(), pattern().left(100) + QByteArray(412, '\0'));
        QTRY_COMPARE_WITH_TIMEOUT(added.size(), 2, 5000); // the poll's answers, not the PC's own
        controller->removeStream(stream);
    }
};

QTEST_GUILESS_MAIN(TestArtNetLab)
#include "nstst_ArtNet.moc"
