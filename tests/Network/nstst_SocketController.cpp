// netlab: --links 2
#include "Logging/Logging.h"
#include "Network/InterfaceController.h"
#include "Network/SocketController.h"
#include "UI/MessageBoxes/MessageBoxes.h"
#include "common/LogCapture.h"
#include "common/NetLab.h"
#include "common/PeerSocket.h"

#include <QSignalSpy>
#include <QTimer>
#include <QUdpSocket>
#include <QtTest>

#include <algorithm>

using namespace KeltoManager::Network;
using KeltoTest::LogCapture;
using KeltoTest::NetLab;
using KeltoTest::PeerSocket;

namespace {

InterfaceEntry* entryOf(int link) { return InterfaceController::FindByIndex(NetLab::appInterfaceIndex(link)); }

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
    lines.sort();
    return lines;
}

// Datagrams the notifier handed out for one destination port, less the PC's own broadcasts
// looped back (the controllers drop those the same way).
class Received {
public:
    explicit Received(quint16 port)
    {
        QObject::connect(&SocketController::Notifier(), &PacketNotifier::ReceivedPacket, &context, [this, port](const QNetworkDatagram& datagram) {
            if (datagram.destinationPort() == port && !InterfaceController::IsLocalAddress(datagram.senderAddress()))
                datagrams.append(datagram);
        });
    }
    QList<QNetworkDatagram> datagrams;

private:
    QObject context;
};

} // namespace

// The socket layer on real sockets, with two links to the peer side.
class TestSocketController : public QObject {
    Q_OBJECT

    QStringList boxes;

private Q_SLOTS:
    void initTestCase()
    {
        KELTO_REQUIRE_LAB();
        KeltoManager::Logging::initLogging(false);
        KeltoManager::UI::MessageBoxes::setCriticalHandler([this](const QString& title, const QString& text) { boxes.append(title + " / " + text); });
        InterfaceController::Init();
        QVERIFY(entryOf(0) && entryOf(1));
    }

    void init()
    {
        for (auto it = InterfaceController::InterfacesBegin(); it != InterfaceController::InterfacesEnd(); ++it)
            it->enabled = true;
    }

    void broadcastLeavesOncePerEnabledInterface_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::newRow("all hosts") << "255.255.255.255";
        // The kmA0 copy has no route of its own; a static neighbour lets it reach the wire.
        QTest::newRow("second subnet") << "198.18.1.255";
    }

    void broadcastLeavesOncePerEnabledInterface()
    {
        QFETCH(QString, destination);
        QVERIFY(NetLab::run("ip", { "neigh", "replace", "198.18.1.255", "lladdr", "ff:ff:ff:ff:ff:ff", "dev", "kmA0", "nud", "permanent" }) == 0);
        const quint16 port = 6554;
        PeerSocket peer(port);
        QVERIFY(peer.isBound());
        SocketController::CreateSocket(port);

        QNetworkDatagram datagram = datagramTo(destination, port);
        SocketController::SendDatagram(datagram);
        QVERIFY(peer.waitFor(2));
        peer.settle(200);
        QCOMPARE(seen(peer), QStringList({ "198.18.0.1:6554 via 0", "198.18.1.1:6554 via 1" }));
        for (const QNetworkDatagram& received : peer.received())
            QCOMPARE(received.data(), QByteArray("kelto"));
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
        QVERIFY(peer.send("to link 1", NetLab::appAddress(1), port) > 0);
        QVERIFY(peer.send("to link 0", NetLab::appAddress(0), port) > 0);
        QVERIFY(peer.waitFor(1));
        QTRY_COMPARE(received.datagrams.size(), 1);
        peer.settle(300);
        QCOMPARE(seen(peer), QStringList({ "198.18.0.1:6454 via 0" }));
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
        SocketController::CreateSocket(port);
        SocketController::CreateSocket(port);
        QCOMPARE(std::count_if(SocketController::SocketsBegin(), SocketController::SocketsEnd(), [&](const SocketEntry& e) { return e.port == port; }), 1);

        PeerSocket peer(port);
        QVERIFY(peer.send("hello", NetLab::appAddress(0), port) > 0);
        QTRY_COMPARE(received.datagrams.size(), 1);
        QTest::qWait(200);
        QCOMPARE(received.datagrams.size(), 1);
        const QNetworkDatagram& datagram = received.datagrams.first();
        QCOMPARE(datagram.data(), QByteArray("hello"));
        QCOMPARE(datagram.senderAddress(), NetLab::peerAddress(0));
        QCOMPARE(int(datagram.interfaceIndex()), NetLab::appInterfaceIndex(0));
        QCOMPARE(InterfaceController::InterfaceName(int(datagram.interfaceIndex())), NetLab::appDevice(0));
    }

    void bindFailureShowsTheBoxOnce()
    {
        const quint16 port = 6000;
        QUdpSocket taken;
        QVERIFY(taken.bind(QHostAddress::AnyIPv4, port, QUdpSocket::DontShareAddress));
        LogCapture log("NETWORK");
        boxes.clear();
        SocketController::CreateSocket(port);
        SocketController::CreateSocket(port);
        QCOMPARE(boxes, QStringList({ "Manager V2 / Couldn't bind socket 6000" }));
        QCOMPARE(log.messages(spdlog::level::err), QStringList({ "Couldn't bind socket 6000" }));
        const auto entry = std::find_if(SocketController::SocketsBegin(), SocketController::SocketsEnd(), [&](const SocketEntry& e) { return e.port == port; });
        QVERIFY(entry != SocketController::SocketsEnd());
        QVERIFY(!entry->bound);
    }
};

QTEST_GUILESS_MAIN(TestSocketController)
#include "nstst_SocketController.moc"
