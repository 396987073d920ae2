// netlab: --links 2 --peer-ips 3
#include "Logging/Logging.h"
#include "Network/InterfaceController.h"
#include "Network/SocketController.h"
#include "Zenthra/Device/ZenthraDevice.h"
#include "Zenthra/Protocol/ZenthraPackets.h"
#include "Zenthra/Zenthra.h"
#include "common/NetLab.h"
#include "common/PeerSocket.h"
#include "sim/ZenthraNodeFarm.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

using namespace KeltoManager;
using namespace KeltoManager::Zenthra;
using ZenthraController = KeltoManager::Zenthra::Zenthra;
using KeltoTest::NetLab;
using KeltoTest::ZenthraNodeFarm;
using KeltoTest::ZenthraSimNode;

namespace {

// Shorter than the defaults to keep the waits brief. The timeout spans six poll periods, so one
// late reply does not take a node offline.
constexpr int kPollMs = 100;
constexpr int kOnlineTimeoutMs = 600;

// The program's Zenthra controller against simulated nodes on the peer side of the lab.
class TestZenthraLab : public QObject {
    Q_OBJECT

    ZenthraController* controller = nullptr;
    // Shared by all tests, as is the controller: nodes added by one test go on answering in the
    // later ones, so each test uses MAC numbers of its own.
    ZenthraNodeFarm farm;

    // Without an address the node gets the peer address of its link. Several nodes on one link
    // that must be told apart by address need to pass their own.
    ZenthraSimNode* addNode(int n, int typeCode, int kind, int link = 0, const QHostAddress& address = QHostAddress())
    {
        ZenthraSimNode::Options options;
        options.mac = ZenthraSimNode::macOf(n);
        options.typeCode = typeCode;
        options.layoutKind = kind;
        options.address = address.isNull() ? NetLab::peerAddress(link) : address;
        options.link = NetLab::peerDevice(link);
        return farm.addNode(options);
    }

    // Returns null while no reply from this MAC has been taken, which lets the tests poll it
    // inside QTRY_VERIFY. The device stays owned by the controller's list.
    I_ZenthraDevice* listed(const QByteArray& mac) const
    {
        for (I_ZenthraDevice* device : *controller->devices()) {
            if (device->macEquals(mac))
                return device;
        }
        return nullptr;
    }

    // Gives the live entry and not a copy: a test that clears "enabled" on it changes what the
    // controller does.
    static Network::InterfaceEntry* entryOf(int link) { return Network::InterfaceController::FindByIndex(NetLab::appInterfaceIndex(link)); }

    static QString text(I_ZenthraDevice* device, const char* field) { return device->config()->getField(field)->getValueString(); }

private Q_SLOTS:
    void initTestCase()
    {
        KELTO_REQUIRE_LAB();
        Logging::initLogging(false);
        // QSignalSpy stores signal arguments as QVariant, so the pointer type must be registered
        // before the spies on deviceOffline and deviceOnline can record it.
        qRegisterMetaType<I_ZenthraDevice*>();
        Network::InterfaceController::Init();
        QVERIFY(entryOf(0) && entryOf(1));
        // Lives until this function returns, so the farm opens its sockets while the scope is in
        // force.
        NetLab::PeerScope peer;
        QVERIFY(farm.open());
    }

    void init()
    {
        // QtTest calls init() before each test function, but the controller is made only once,
        // after initTestCase() has set up the interfaces. The short times then hold for all tests.
        if (!controller) {
            controller = ZenthraController::instance();
            QCOMPARE(ZenthraController::instance(), controller);
            controller->setPollInterval(kPollMs);
            controller->setOnlineTimeout(kOnlineTimeoutMs);
        }
    }

    // Nodes live until the process ends by design; the test frees them so the leak checker
    // reports only real leaks.
    void cleanupTestCase()
    {
        // Null when initTestCase() stopped early, because then no test function and no init() ran.
        if (controller)
            qDeleteAll(*controller->devices());
    }

    void nodesOfThreeKindsAreListed()
    {
        const QList<QHostAddress> peers = NetLab::peerAddresses();
        QVERIFY(peers.contains(QHostAddress(QStringLiteral("198.18.0.10"))));
        // The arguments are MAC number, type code, layout kind, link and address: this is type 3
        // with kind 0.
        ZenthraSimNode* t4 = addNode(1, 3, 0, 0, QHostAddress(QStringLiteral("198.18.0.10")));
        ZenthraSimNode* nova = addNode(2, 6, 3, 0, QHostAddress(QStringLiteral("198.18.0.11")));
        ZenthraSimNode* belcor = addNode(3, 2, 6, 0, QHostAddress(QStringLiteral("198.18.0.12")));
        t4->setText("Node_Name", "Stage left");
        nova->setText("Config_Name", "Show A");
        nova->setField("IPAddress_Secondary", QByteArray::fromHex("0a000063"));
        belcor->setNumber("PSU_Volts", 2410);

        // The fields are set before this wait, since the checks below read them at once and do not
        // wait for a later reply.
        QTRY_VERIFY_WITH_TIMEOUT(listed(t4->mac()) && listed(nova->mac()) && listed(belcor->mac()), 5000);
        I_ZenthraDevice* t4Device = listed(t4->mac());
        I_ZenthraDevice* novaDevice = listed(nova->mac());
        I_ZenthraDevice* belcorDevice = listed(belcor->mac());

        QCOMPARE(t4Device->address(), QHostAddress(QStringLiteral("198.18.0.10")));
        QCOMPARE(t4Device->deviceType(), 3);
        QCOMPARE(text(t4Device, "Node_Name"), QStringLiteral("Stage left"));
        QCOMPARE(text(t4Device, "DEVICE_CLASS"), QStringLiteral("zenthraT4"));
        QCOMPARE(text(t4Device, "NetworkInterfaceName"), entryOf(0)->interface.humanReadableName);
        // The address is stored as raw bytes with the first octet first: c6 12 00 0a is
        // 198.18.0.10.
        QCOMPARE(t4Device->config()->getField("IPAddress")->value, QByteArray::fromHex("c612000a"));

        QCOMPARE(novaDevice->deviceType(), 6);
        QCOMPARE(text(novaDevice, "Config_Name"), QStringLiteral("Show A"));
        QCOMPARE(novaDevice->secondaryAddress(), QHostAddress(QStringLiteral("10.0.0.99")));
        // The lookup by address also finds a device through its secondary address.
        QCOMPARE(controller->findDeviceByAddress(QHostAddress(QStringLiteral("10.0.0.99"))), novaDevice);
        QVERIFY(novaDevice->config()->hasField("ZNX"));

        // The node was added with type code 2, yet with layout kind 6 the device is listed as type
        // 9.
        QCOMPARE(belcorDevice->deviceType(), 9);
        QCOMPARE(belcorDevice->config()->getField("PSU_Volts")->getValueInt(), 2410);
        QCOMPARE(text(belcorDevice, "DEVICE_CLASS"), QStringLiteral("belcor"));
    }

    void silentNodeGoesOfflineAndComesBack()
    {
        ZenthraSimNode* node = addNode(10, 7, 1);
        QTRY_VERIFY_WITH_TIMEOUT(listed(node->mac()), 5000);
        I_ZenthraDevice* device = listed(node->mac());
        QSignalSpy offline(controller, &I_Zenthra::deviceOffline);
        QSignalSpy online(controller, &I_Zenthra::deviceOnline);

        // At 900 ms the wait is longer than the 600 ms timeout, so the node is online here only
        // because its replies keep renewing the time.
        QTest::qWait(kOnlineTimeoutMs + 300);
        QVERIFY(device->isOnline());
        node->setSilent(true);
        QTRY_VERIFY_WITH_TIMEOUT(!device->isOnline(), 5000);
        // The spy hears the signals of all devices, so a count of one also says that no other
        // listed node dropped out meanwhile.
        QCOMPARE(offline.count(), 1);
        QCOMPARE(offline.first().first().value<I_ZenthraDevice*>(), device);

        node->setSilent(false);
        QTRY_VERIFY_WITH_TIMEOUT(device->isOnline(), 5000);
        QCOMPARE(online.count(), 1);
        QCOMPARE(online.first().first().value<I_ZenthraDevice*>(), device);
    }

    // A node is offline 5.0 s after its last reply, measured twice: a timer of the default
    // kind may fire anywhere from 4.75 to 5.25 s.
    void offlineFiveSecondsAfterTheLastReply()
    {
        ZenthraSimNode* node = addNode(11, 7, 1);
        QTRY_VERIFY_WITH_TIMEOUT(listed(node->mac()), 5000);
        auto* device = qobject_cast<ZenthraDevice*>(listed(node->mac()));
        QVERIFY(device);
        // Set on this one device; the other nodes keep the short timeout.
        device->setOnlineTimeout(5000);

        QElapsedTimer clock;
        clock.start();
        // -1 means "not seen yet" for both times.
        qint64 lastReplyAt = -1;
        qint64 offlineAt = -1;
        // Declared after the variables the lambdas capture by reference, so it is destroyed first
        // and its connections end before those variables do.
        QObject context;
        // Connected after the controller: this runs just after it took the reply.
        connect(&Network::SocketController::Notifier(), &Network::PacketNotifier::ReceivedPacket, &context,
                [&](const QNetworkDatagram& datagram) {
                    const auto header = parseReplyHeader(datagram.data());
                    // The other nodes keep answering too; the MAC check keeps their replies from
                    // moving the time.
                    if (datagram.destinationPort() == kZenthraPort && header && header->mac == node->mac())
                        lastReplyAt = clock.elapsed();
                });
        connect(controller, &I_Zenthra::deviceOffline, &context, [&](I_ZenthraDevice* gone) {
            if (gone == device)
                offlineAt = clock.elapsed();
        });

        for (int round = 0; round < 2; ++round) {
            // Waits for a reply seen in this round, so that the silence is measured from a fresh
            // time.
            QTRY_VERIFY_WITH_TIMEOUT(device->isOnline() && lastReplyAt >= 0, 5000);
            node->setSilent(true);
            QTRY_VERIFY_WITH_TIMEOUT(!device->isOnline(), 8000);
            const qint64 silence = offlineAt - lastReplyAt;
            // Narrower than the spread of a default timer: going offline after 5120 ms would fail
            // here, although such a timer may fire that late.
            QVERIFY2(silence >= 4990 && silence <= 5080, qPrintable(QStringLiteral("offline %1 ms after the last reply").arg(silence)));
            // Cleared before the node speaks again. With the old time left in place, the next
            // round could start from a reply of the round before.
            lastReplyAt = -1;
            node->setSilent(false);
        }
        // Put back because the device stays listed for the tests that follow.
        device->setOnlineTimeout(kOnlineTimeoutMs);
    }

    void setConfigReachesTheNode_data()
    {
        QTest::addColumn<int>("typeCode");
        QTest::addColumn<int>("kind");
        QTest::newRow("kind 2") << 4 << 2;
        QTest::newRow("kind 3") << 6 << 3;
    }

    void setConfigReachesTheNode()
    {
        QFETCH(int, typeCode);
        QFETCH(int, kind);
        // The rows use MAC numbers 22 and 23, so the second row does not meet the device of the
        // first.
        ZenthraSimNode* node = addNode(20 + kind, typeCode, kind);
        QTRY_VERIFY_WITH_TIMEOUT(listed(node->mac()), 5000);
        I_ZenthraDevice* device = listed(node->mac());
        // Taken before the edits are sent, because the node applies what it receives to its own
        // block.
        const QByteArray before = node->block();

        device->config()->getField("Node_Name")->setData(QStringLiteral("Edited"));
        // Given as text, but the slot holds an integer, so the byte 3 goes out and not the
        // character '3'.
        device->config()->getField("DMX_Source")->setData(QStringLiteral("3"));
        controller->sendDeviceConfig(device);
        QTRY_COMPARE_WITH_TIMEOUT(node->setConfigs.size(), 1, 5000);

        // What the node received: header, then its own block with the two edits.
        QByteArray expected = QByteArray::fromHex("5a656e7468726100 0130 0400 000000000000") + node->mac()
                              + QByteArray::fromHex("0002") + QByteArray(1, char(typeCode)) + QByteArray(1, '\0');
        // The packet carries exactly 512 block bytes: a longer block is cut there and a shorter
        // one is filled up with zeros.
        QByteArray block = before.left(512) + QByteArray(qMax(0, 512 - before.size()), '\0');
        // Kind 3 has a 16-byte name at 18, while kind 2 has a 32-byte name at 4. "Edited" is
        // followed by 10 zeros in the first and 26 in the second, so nothing of the old name
        // remains.
        const int nameAt = kind == 3 ? 18 : 4;
        const int nameWidth = kind == 3 ? 16 : 32;
        block.replace(nameAt, nameWidth, QByteArray("Edited").leftJustified(nameWidth, '\0'));
        block[kind == 3 ? 66 : 116] = 3;
        expected += block;
        // Compared as spaced hex, so that a failure shows readable bytes.
        QCOMPARE(node->setConfigs.first().toHex(' '), expected.toHex(' '));
        QCOMPARE(node->appliedConfigs, 1);
        QTRY_COMPARE_WITH_TIMEOUT(text(device, "Node_Name"), QStringLiteral("Edited"), 5000);
    }

    void identifyReachesTheNodeMeant()
    {
        // Both nodes have the same type and kind, so only the MAC can tell them apart.
        ZenthraSimNode* meant = addNode(30, 8, 4);
        ZenthraSimNode* other = addNode(31, 8, 4);
        QTRY_VERIFY_WITH_TIMEOUT(listed(meant->mac()) && listed(other->mac()), 5000);
        controller->sendIdentify(meant->mac());
        QTRY_COMPARE_WITH_TIMEOUT(meant->identifies, 1, 5000);
        // Leaves time for a second or misdirected identify to arrive before the counts are
        // checked.
        QTest::qWait(200);
        QCOMPARE(meant->identifies, 1);
        QCOMPARE(other->identifies, 0);

        controller->sendCommand(other->mac(), 4, 0);
        QTRY_COMPARE_WITH_TIMEOUT(other->resets, 1, 5000);
        // The whole list is compared, so an extra command would show. The identify sent before is
        // counted apart and leaves the command list of its node empty.
        QCOMPARE(other->commands, (QList<QPair<quint16, quint16>>{ { 4, 0 } }));
        QCOMPARE(meant->commands.size(), 0);
    }

    void replyThroughTheGroupIsReadFromByte44()
    {
        ZenthraSimNode* node = addNode(40, 11, 5);
        node->setReplyViaGroup(true);
        node->setText("Node_Name", "Pixel bar");
        QTRY_VERIFY_WITH_TIMEOUT(listed(node->mac()), 5000);
        // The name matches only if the block was read from the right start; a start shifted by a
        // few bytes would give other text.
        QCOMPARE(text(listed(node->mac()), "Node_Name"), QStringLiteral("Pixel bar"));
        QVERIFY(listed(node->mac())->config()->hasField("LED_NODE"));
    }

    void ownTrafficCreatesNoNode()
    {
        // The PC's own polls come back to it...
        QList<QNetworkDatagram> ownPolls;
        QObject context;
        connect(&Network::SocketController::Notifier(), &Network::PacketNotifier::ReceivedPacket, &context,
                [&](const QNetworkDatagram& datagram) {
                    if (Network::InterfaceController::IsLocalAddress(datagram.senderAddress()) && datagram.data() == buildPoll())
                        ownPolls.append(datagram);
                });
        // Proves that the PC's own polls really came in; without it, finding no node would say
        // nothing.
        QTRY_VERIFY_WITH_TIMEOUT(!ownPolls.isEmpty(), 5000);

        // ...and even a well-formed reply sent from the PC's own address is no node.
        ZenthraSimNode::Options options;
        options.mac = ZenthraSimNode::macOf(50);
        options.layoutKind = 0;
        QUdpSocket socket;
        // Port 0 lets the system choose a free port. Binding to the app address makes the sender a
        // local one.
        QVERIFY(socket.bind(NetLab::appAddress(0), 0));
        QVERIFY(socket.writeDatagram(ZenthraSimNode(options).reply(), NetLab::appAddress(0), kZenthraPort) > 0);
        // An absence cannot be waited for, so the reply gets a fixed time to be handled.
        QTest::qWait(300);
        QVERIFY(!listed(options.mac));
        QVERIFY(!listed(QByteArray(6, '\0')));
    }

    void disabledInterfaceCarriesNothing()
    {
        Network::InterfaceEntry* second = entryOf(1);
        // Cleared before the node is added, so that no poll can reach it first.
        second->enabled = false;
        ZenthraSimNode* node = addNode(60, 3, 0, 1);
        const int pollsBefore = farm.pollsOn(NetLab::peerDevice(1));
        const int firstLinkBefore = farm.pollsOn(NetLab::peerDevice(0));
        // Three more polls on the first link show that polling went on, which gives the unchanged
        // count on the second link its meaning.
        QTRY_VERIFY_WITH_TIMEOUT(farm.pollsOn(NetLab::peerDevice(0)) >= firstLinkBefore + 3, 5000);
        // A reply that arrives on it unasked is dropped too.
        KeltoTest::PeerSocket peer(0, NetLab::peerAddress(1));
        QVERIFY(peer.send(node->reply(), NetLab::appAddress(1), kZenthraPort, 1) > 0);
        QTest::qWait(300);
        QCOMPARE(farm.pollsOn(NetLab::peerDevice(1)), pollsBefore);
        QVERIFY(!listed(node->mac()));

        // The same node is listed once its link is back, so it was the switch that kept it out.
        // This also restores the shared entry.
        second->enabled = true;
        QTRY_VERIFY_WITH_TIMEOUT(listed(node->mac()), 5000);
        QCOMPARE(text(listed(node->mac()), "NetworkInterfaceName"), second->interface.humanReadableName);
    }
};

} // namespace

QTEST_GUILESS_MAIN(TestZenthraLab)
#include "nstst_ZenthraController.moc"
