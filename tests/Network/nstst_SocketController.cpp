// netlab: --links 2
#include "Application/Application.h"
#include "Logging/Logging.h"
#include "Network/InterfaceController.h"
#include "Network/SocketController.h"
#include "common/FakeDialogs.h"
#include "common/LogCapture.h"
#include "common/NetLab.h"
#include "common/PeerSocket.h"

#include <QNetworkInterface>
#include <QTimer>
#include <QUdpSocket>
#include <QtTest>

#include <algorithm>

using namespace KeltoManager::Network;
using KeltoTest::LogCapture;
using KeltoTest::NetLab;
using KeltoTest::PeerSocket;

namespace {

// Looks the entry up on each use instead of keeping a pointer, since UpdateInterfaces() can change
// the list. The result is null while the link is not listed.
InterfaceEntry* entryOf(int link) { return InterfaceController::FindByIndex(NetLab::appInterfaceIndex(link)); }

// Sets neither a sender nor an interface, so choosing both is left to SendDatagram.
QNetworkDatagram datagramTo(const QString& destination, quint16 port, const QByteArray& data = "kelto")
{
    return QNetworkDatagram(data, QHostAddress(destination), port);
}

// What the peer side saw: "sender:port via link", sorted.
QStringList seen(const PeerSocket& peer)
{
    QStringList lines;
    for (const QNetworkDatagram& datagram : peer.received())
        lines.append(QStringLiteral("%1:%2 via %3").arg(datagram.senderAddress().toString()).arg(datagram.senderPort()).arg(peer.linkOf(datagram)));
    // The order in which copies arrive over different links is not fixed, so the lines are sorted
    // to make them comparable.
    lines.sort();
    return lines;
}

// Datagrams the notifier handed out for one destination port, less the PC's own broadcasts
// looped back (the controllers drop those the same way).
class Received {
public:
    explicit Received(quint16 port)
    {
        // Listens on the notifier shared by the ports, which is why the port has to be filtered
        // here. Using the member as context ends the connection together with this object, whose
        // address the lambda holds.
        QObject::connect(&SocketController::Notifier(), &PacketNotifier::ReceivedPacket, &context, [this, port](const QNetworkDatagram& datagram) {
            if (datagram.destinationPort() == port && !InterfaceController::IsLocalAddress(datagram.senderAddress()))
                datagrams.append(datagram);
        });
    }
    QList<QNetworkDatagram> datagrams;

private:
    // Declared after the list, so it is destroyed first and the connection is gone before the list
    // it fills.
    QObject context;
};

} // namespace

// The socket layer on real sockets, with two links to the peer side.
class TestSocketController : public QObject {
    Q_OBJECT

    KeltoTest::FakeDialogs dialogs;
    // The critical boxes shown so far, each as "title / text". It is shared by the tests, so a
    // test that checks it clears it first.
    QStringList boxes;

private Q_SLOTS:
    void initTestCase()
    {
        KELTO_REQUIRE_LAB();
        KeltoManager::Logging::initLogging(false);
        // The fake turns a critical box into a line in the list, which lets the bind failure test
        // read what showBindFailure displays without anyone having to close a box.
        dialogs.onCritical = [this](const QString& title, const QString& text) { boxes.append(title + " / " + text); };
        SocketController::setBindFailureHandler(KeltoManager::showBindFailure);
        InterfaceController::Init();
        // Later tests use entryOf() without a null check and rely on both links being listed from
        // the start.
        QVERIFY(entryOf(0) && entryOf(1));
    }

    // Qt Test runs this before each test and each data row, so tests may disable links without
    // undoing it. Sockets are not reset: they stay in SocketController, which is why most tests
    // use a port of their own.
    void init()
    {
        for (auto it = InterfaceController::InterfacesBegin(); it != InterfaceController::InterfacesEnd(); ++it)
            it->enabled = true;
    }

    void broadcastLeavesOncePerEnabledInterface_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<int>("disabledLink");
        QTest::addColumn<QStringList>("expected");
        // Each copy carries the address of the link it leaves by as its sender. A disabled link of
        // -1 in the rows below means that both stay enabled.
        const QStringList both{ "198.18.0.1:6554 via 0", "198.18.1.1:6554 via 1" };
        QTest::newRow("all hosts") << "255.255.255.255" << -1 << both;
        QTest::newRow("second subnet") << "198.18.1.255" << -1 << both;
        QTest::newRow("multicast") << "239.255.0.77" << -1 << both;
        // For a broadcast the subnet does not choose the link: with link 1 disabled, a datagram
        // for link 1's subnet still leaves by link 0.
        QTest::newRow("second subnet, its link disabled") << "198.18.1.255" << 1 << QStringList{ "198.18.0.1:6554 via 0" };
        QTest::newRow("all hosts, first link disabled") << "255.255.255.255" << 0 << QStringList{ "198.18.1.1:6554 via 1" };
    }

    void broadcastLeavesOncePerEnabledInterface()
    {
        QFETCH(QString, destination);
        QFETCH(int, disabledLink);
        QFETCH(QStringList, expected);
        const quint16 port = 6554;
        PeerSocket peer(port);
        QVERIFY(peer.isBound());
        // The peer has to join on both links, otherwise its system would not deliver the copies
        // sent to the group.
        if (QHostAddress(destination).isMulticast()) {
            QVERIFY(peer.joinGroup(QHostAddress(destination), 0));
            QVERIFY(peer.joinGroup(QHostAddress(destination), 1));
        }
        SocketController::CreateSocket(port);
        if (disabledLink >= 0)
            entryOf(disabledLink)->enabled = false;

        QNetworkDatagram datagram = datagramTo(destination, port);
        SocketController::SendDatagram(datagram);
        // Waits for the expected number first and then a little longer, so that a surplus copy
        // would also be seen.
        QVERIFY(peer.waitFor(expected.size()));
        peer.settle(200);
        QCOMPARE(seen(peer), expected);
        for (const QNetworkDatagram& received : peer.received())
            QCOMPARE(received.data(), QByteArray("kelto"));
    }

    // The peer is reachable over both links: a unicast datagram must reach it once, by the
    // link whose subnet holds it, else by the system's route, else not at all.
    void unicastLeavesOnce_data()
    {
        // Each row has its own port, so nothing the controller remembers about a port in one row
        // can affect the copies or warnings of the next.
        QTest::addColumn<quint16>("port");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<int>("disabledLink");
        QTest::addColumn<QString>("expected");

        QTest::newRow("first link's subnet") << quint16(6470) << "198.18.0.2" << -1 << "198.18.0.1:6470 via 0";
        QTest::newRow("second link's subnet") << quint16(6471) << "198.18.1.2" << -1 << "198.18.1.1:6471 via 1";
        QTest::newRow("no subnet: the default route") << quint16(6472) << "198.18.50.2" << -1 << "198.18.0.1:6472 via 0";
        // The default route leaves by link 0, so disabling link 1 changes nothing for an address
        // outside both subnets.
        QTest::newRow("no subnet, the other link disabled") << quint16(6473) << "198.18.50.2" << 1 << "198.18.0.1:6473 via 0";
        // The subnet decides before the route does. With its link disabled the datagram is
        // dropped, not sent over link 0 by the default route.
        QTest::newRow("subnet's link disabled") << quint16(6474) << "198.18.1.2" << 1 << "";
        QTest::newRow("no subnet, the route's link disabled") << quint16(6475) << "198.18.50.2" << 0 << "";
    }

    // The peer's extra address is set with "addr replace", which also succeeds when an earlier row
    // has already added it; "add" would fail the second time.
    void unicastLeavesOnce()
    {
        QFETCH(quint16, port);
        QFETCH(QString, destination);
        QFETCH(int, disabledLink);
        QFETCH(QString, expected);
        // An address of the peer that no app-side subnet holds; the app's default route leaves by link 0.
        QCOMPARE(NetLab::runInPeer("ip", { "addr", "replace", "198.18.50.2/32", "dev", "kmP0" }), 0);
        PeerSocket peer(port);
        QVERIFY(peer.isBound());
        SocketController::CreateSocket(port);
        if (disabledLink >= 0)
            entryOf(disabledLink)->enabled = false;
        LogCapture log("NETWORK");

        // Three sends tell "once per datagram" from "once in total": a reachable destination gives
        // three copies and no warning, an unreachable one gives no copies and a single warning.
        for (int i = 0; i < 3; ++i) {
            QNetworkDatagram datagram = datagramTo(destination, port);
            SocketController::SendDatagram(datagram);
        }
        // With nothing expected there is no arrival to wait for, so the pause below alone gives a
        // stray copy time to show up.
        if (!expected.isEmpty())
            QVERIFY(peer.waitFor(3));
        peer.settle(300);
        QStringList copies;
        QStringList warnings;
        if (expected.isEmpty()) // not sent at all: said once, not once per datagram
            warnings.append(QStringLiteral("Not sent to %1:%2: no enabled interface reaches it").arg(destination).arg(port));
        else
            copies = QStringList{ expected, expected, expected };
        QCOMPARE(seen(peer), copies);
        QCOMPARE(log.messages(spdlog::level::warn), warnings);
    }

    void disabledInterfaceNeitherSendsNorReceives()
    {
        const quint16 port = 6454;
        PeerSocket peer(port);
        Received received(port);
        SocketController::CreateSocket(port);
        entryOf(1)->enabled = false;

        QNetworkDatagram datagram = datagramTo("255.255.255.255", port);
        SocketController::SendDatagram(datagram);
        // The datagram for the disabled link is sent first. By the time the one for link 0 has
        // arrived, a wrongly accepted one has had its chance too.
        QVERIFY(peer.send("to link 1", NetLab::appAddress(1), port) > 0);
        QVERIFY(peer.send("to link 0", NetLab::appAddress(0), port) > 0);
        QVERIFY(peer.waitFor(1));
        QTRY_COMPARE(received.datagrams.size(), 1);
        peer.settle(300);
        QCOMPARE(seen(peer), QStringList({ "198.18.0.1:6454 via 0" }));
        // Repeated after the pause to catch a late delivery from link 1.
        QCOMPARE(received.datagrams.size(), 1);
        QCOMPARE(received.datagrams.first().data(), QByteArray("to link 0"));

        // Enabling it again takes effect at once, without touching the sockets.
        entryOf(1)->enabled = true;
        QVERIFY(peer.send("to link 1", NetLab::appAddress(1), port) > 0);
        QTRY_COMPARE(received.datagrams.size(), 2);
    }

    void noEnabledInterfaceSendsNothing()
    {
        const quint16 port = 6455;
        PeerSocket peer(port);
        SocketController::CreateSocket(port);
        // Clears just the flags and leaves the socket open, so it is the choice of interface that
        // has to stop the datagram. init() enables the interfaces again for the next test.
        for (auto it = InterfaceController::InterfacesBegin(); it != InterfaceController::InterfacesEnd(); ++it)
            it->enabled = false;
        QNetworkDatagram datagram = datagramTo("255.255.255.255", port);
        SocketController::SendDatagram(datagram);
        peer.settle(300);
        QVERIFY(peer.received().isEmpty());
    }

    void peerDatagramReachesReceivedPacketOnce()
    {
        const quint16 port = 5568;
        Received received(port);
        // Opened before the first CreateSocket() call, whose log line is part of the check. The
        // port must not have been used by an earlier test, or that line would be absent.
        LogCapture log("NETWORK");
        SocketController::CreateSocket(port);
        // The second call must find the existing socket: one log line and one entry for two calls.
        // A second socket could deliver the datagram twice.
        SocketController::CreateSocket(port);
        QCOMPARE(log.lines(), QStringList({ "info: Creating Socket on Port: 5568" }));
        QCOMPARE(std::count_if(SocketController::SocketsBegin(), SocketController::SocketsEnd(), [&](const SocketEntry& e) { return e.port == port; }), 1);

        PeerSocket peer(port);
        QVERIFY(peer.send("hello", NetLab::appAddress(0), port) > 0);
        QTRY_COMPARE(received.datagrams.size(), 1);
        // The count is already 1 here. Running the event loop a little longer shows that no second
        // delivery follows.
        QTest::qWait(200);
        QCOMPARE(received.datagrams.size(), 1);
        const QNetworkDatagram& datagram = received.datagrams.first();
        QCOMPARE(datagram.data(), QByteArray("hello"));
        QCOMPARE(datagram.senderAddress(), NetLab::peerAddress(0));
        QCOMPARE(int(datagram.interfaceIndex()), NetLab::appInterfaceIndex(0));
        // The index that arrives with a datagram must lead back to the device name through the
        // controller's own list.
        QCOMPARE(InterfaceController::InterfaceName(int(datagram.interfaceIndex())), NetLab::appDevice(0));
    }

    void bindFailureShowsTheBoxOnce()
    {
        const quint16 port = 6000;
        QUdpSocket taken;
        // Takes the port without sharing it, so the controller's bind has to fail. The socket
        // lives until the test ends and holds the port through both attempts.
        QVERIFY(taken.bind(QHostAddress::AnyIPv4, port, QUdpSocket::DontShareAddress));
        LogCapture log("NETWORK");
        boxes.clear();
        SocketController::CreateSocket(port);
        // Asking again for the same port must bring neither a second box nor a second error line.
        SocketController::CreateSocket(port);
        QCOMPARE(boxes, QStringList({ "Manager V2 / Couldn't bind socket 6000" }));
        QCOMPARE(log.messages(spdlog::level::err), QStringList({ "Couldn't bind socket 6000" }));
        const auto entry = std::find_if(SocketController::SocketsBegin(), SocketController::SocketsEnd(), [&](const SocketEntry& e) { return e.port == port; });
        // A port that could not be bound keeps its entry, marked as not bound, so code that walks
        // the sockets has to check that flag.
        QVERIFY(entry != SocketController::SocketsEnd());
        QVERIFY(!entry->bound);
    }

    void socketsTakeBurstsAndOnlyTheirOwnGroups()
    {
        const quint16 port = 6458;
        SocketController::CreateSocket(port);
        const auto entry = std::find_if(SocketController::SocketsBegin(), SocketController::SocketsEnd(), [&](const SocketEntry& e) { return e.port == port; });
        // The system may grant more than was asked for (Linux reports twice the requested size),
        // so this checks a lower bound and not equality.
        QVERIFY(entry->socket->socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt() >= SocketController::kReceiveBufferBytes);

        // Another socket of the host on the same port joins a group the controller never joined.
        const QHostAddress ours("239.255.77.10");
        const QHostAddress theirs("239.255.77.11");
        SocketController::JoinMulticastGroup(ours, port);
        QUdpSocket other;
        // Both sockets must allow sharing to be bound to one port. On Linux, a socket bound to any
        // address can by default also receive groups that another socket of the host joined, which
        // is the case tested here.
        QVERIFY(other.bind(QHostAddress::AnyIPv4, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
        QVERIFY(other.joinMulticastGroup(theirs, QNetworkInterface::interfaceFromName(NetLab::appDevice(0))));

        Received received(port);
        PeerSocket peer(port);
        QVERIFY(peer.send("theirs", theirs, port, 0) > 0);
        QVERIFY(peer.send("ours", ours, port, 0) > 0);
        QTRY_COMPARE(received.datagrams.size(), 1);
        // Proves that the foreign group's datagram did reach this host. Its absence from the
        // received list is then due to filtering and not to loss.
        QTRY_VERIFY(other.hasPendingDatagrams());
        QTest::qWait(200);
        QCOMPARE(received.datagrams.size(), 1);
        QCOMPARE(received.datagrams.first().data(), QByteArray("ours"));
        // Takes just the first waiting datagram, which is "theirs" because it was sent first.
        QCOMPARE(other.receiveDatagram().data(), QByteArray("theirs"));
        // Joined groups follow the interface list, and later tests refresh that list, so the group
        // is left here.
        SocketController::LeaveMulticastGroup(ours, port);
    }

    void floodIsReadInTurnsWithTheEventLoop()
    {
        const quint16 port = 6457;
        // More than two full reads, so draining the socket takes at least three turns of the event
        // loop.
        const int flood = 2 * SocketController::kDatagramsPerRead + 500;
        SocketController::CreateSocket(port);
        // A zero timer fires once per pass of the event loop: no more than one batch may run
        // between two of its ticks.
        int total = 0;
        // Counts datagrams since the last timer tick, and longestRun keeps the highest count.
        // Reads of a full batch, a full batch and 500 with ticks between them give one batch as
        // the longest run; reading everything in one go would give the whole flood.
        int sinceTick = 0;
        int longestRun = 0;
        QTimer tick;
        tick.setInterval(0);
        connect(&tick, &QTimer::timeout, this, [&] { sinceTick = 0; });
        // Declared after the counters, so it is destroyed before them and ends the connection to
        // the shared notifier, whose lambda refers to them.
        QObject context;
        connect(&SocketController::Notifier(), &PacketNotifier::ReceivedPacket, &context, [&](const QNetworkDatagram& datagram) {
            if (datagram.destinationPort() != port)
                return;
            ++total;
            longestRun = std::max(longestRun, ++sinceTick);
        });

        PeerSocket peer(port);
        for (int i = 0; i < flood; ++i)
            QVERIFY(peer.send(QByteArray::number(i), NetLab::appAddress(0), port) > 0);
        // Started after the sends, so that the reads begin with the whole flood already waiting.
        tick.start();
        QTRY_COMPARE(total, flood);
        QVERIFY2(longestRun <= SocketController::kDatagramsPerRead, qPrintable(QString::number(longestRun)));
    }

    void failedWritesWarnOncePerInterfaceAndPort()
    {
        const quint16 port = 6456;
        SocketController::CreateSocket(port);
        LogCapture log("NETWORK");
        // Larger than any UDP datagram: every write fails.
        QNetworkDatagram datagram = datagramTo("255.255.255.255", port, QByteArray(70000, 'x'));
        // Two sends over two links make four failed writes, but the expected result is two
        // warnings, one for each interface.
        SocketController::SendDatagram(datagram);
        SocketController::SendDatagram(datagram);
        const QStringList warnings = log.messages(spdlog::level::warn);
        QCOMPARE(warnings.size(), 2);
        // Compares the beginning alone, because the rest of the line is the reason for the failure
        // and its wording may differ between systems.
        QVERIFY2(warnings[0].startsWith("Couldn't send to 255.255.255.255:6456 on kmA0: "), qPrintable(warnings[0]));
        QVERIFY2(warnings[1].startsWith("Couldn't send to 255.255.255.255:6456 on kmA1: "), qPrintable(warnings[1]));
    }

    void addressChangeReachesLocalAddressesAndSources()
    {
        const quint16 port = 6459;
        SocketController::CreateSocket(port);
        QVERIFY(NetLab::addAppAddress(0, "198.18.100.1/24"));
        QCOMPARE(NetLab::runInPeer("ip", { "addr", "add", "198.18.100.2/24", "brd", "+", "dev", "kmP0" }), 0);
        // The system already has the address, but the controller answers from the list it last
        // read. The change counts only after UpdateInterfaces().
        QVERIFY(!InterfaceController::IsLocalAddress(QHostAddress("198.18.100.1")));
        InterfaceController::UpdateInterfaces();
        QVERIFY(InterfaceController::IsLocalAddress(QHostAddress("198.18.100.1")));

        PeerSocket peer(port);
        QNetworkDatagram datagram = datagramTo("198.18.100.255", port);
        SocketController::SendDatagram(datagram);
        // Link 0 now sends from its new address in the destination's subnet.
        QVERIFY(peer.waitFor(2));
        // Link 1 has no address in that subnet and keeps its usual one. The lines are sorted as
        // text, where "198.18.1." comes before "198.18.100".
        QCOMPARE(seen(peer), QStringList({ "198.18.1.1:6459 via 1", "198.18.100.1:6459 via 0" }));

        // With no subnet of the destination, link 0's last address is the source, not the
        // primary one the system would pick by itself.
        QCOMPARE(entryOf(0)->interface.sourceAddressFor(QHostAddress::Broadcast), QHostAddress("198.18.100.1"));
        // Drops the two copies already checked, so that the next comparison sees the second send
        // alone.
        peer.clear();
        QNetworkDatagram broadcast = datagramTo("255.255.255.255", port);
        SocketController::SendDatagram(broadcast);
        QVERIFY(peer.waitFor(2));
        peer.settle(200);
        QCOMPARE(seen(peer), QStringList({ "198.18.1.1:6459 via 1", "198.18.100.1:6459 via 0" }));

        // Takes the address off again and refreshes the list, so that the next test starts with
        // link 0's usual address.
        QVERIFY(NetLab::removeAppAddress(0, "198.18.100.1/24"));
        InterfaceController::UpdateInterfaces();
        QVERIFY(!InterfaceController::IsLocalAddress(QHostAddress("198.18.100.1")));
    }

    // Runs last: it replaces link 1.
    void groupsFollowTheInterfaceList()
    {
        // Qt Test runs the tests in the order they are declared, so a new test belongs above this
        // one.
        const quint16 port = 5668;
        const QHostAddress group("239.255.0.0");
        SocketController::CreateSocket(port);
        entryOf(1)->enabled = false; // listed interfaces join whether enabled or not
        SocketController::JoinMulticastGroup(group, port);
        QVERIFY(NetLab::igmpGroups("kmA0").contains("239.255.0.0"));
        QVERIFY(NetLab::igmpGroups("kmA1").contains("239.255.0.0"));

        // The adapter is unplugged and plugged in again: a new interface for the system.
        QVERIFY(NetLab::removeLink(1));
        InterfaceController::UpdateInterfaces();
        // The list must really lose link 1 in between, otherwise the refresh after its return
        // would have nothing new to join.
        QCOMPARE(std::distance(InterfaceController::InterfacesBegin(), InterfaceController::InterfacesEnd()), 1);
        QVERIFY(NetLab::restoreLink(1));
        InterfaceController::UpdateInterfaces();
        // The link comes back enabled although it was disabled before its removal: the new
        // interface does not inherit the old flag.
        QVERIFY(entryOf(1) && entryOf(1)->enabled);
        // No second JoinMulticastGroup() call was made, so the controller has to remember its
        // groups and join them on an interface that appears later.
        QVERIFY(NetLab::igmpGroups("kmA1").contains("239.255.0.0"));

        Received received(port);
        PeerSocket peer(port);
        // Membership alone does not prove reception, so a datagram is sent to the group over the
        // restored link.
        QVERIFY(peer.send("group via link 1", group, port, 1) > 0);
        QTRY_COMPARE(received.datagrams.size(), 1);
        QCOMPARE(int(received.datagrams.first().interfaceIndex()), NetLab::appInterfaceIndex(1));

        // Cable out: the interface leaves the list but keeps the membership in the system; a
        // leave reaches it all the same, and plugging the cable back in does not join again.
        QVERIFY(NetLab::setLinkUp(1, false));
        InterfaceController::UpdateInterfaces();
        QVERIFY(!entryOf(1));
        SocketController::LeaveMulticastGroup(group, port);
        QVERIFY(NetLab::setLinkUp(1, true));
        InterfaceController::UpdateInterfaces();
        // The link has to be listed again before the checks below mean anything: the refresh that
        // added it was the moment at which a group still remembered would have been joined.
        QVERIFY(entryOf(1));
        QVERIFY(!NetLab::igmpGroups("kmA0").contains("239.255.0.0"));
        QVERIFY(!NetLab::igmpGroups("kmA1").contains("239.255.0.0"));
    }
};

QTEST_GUILESS_MAIN(TestSocketController)
#include "nstst_SocketController.moc"
