#include "Logging/Logging.h"
#include "Network/InterfaceController.h"
#include "Network/SocketController.h"
#include "common/NetLab.h"
#include "common/PeerSocket.h"

#include <QEventLoop>
#include <QTimer>
#include <QtTest>

using namespace KeltoManager::Network;
using KeltoTest::NetLab;
using KeltoTest::PeerSocket;

namespace {

// The datagrams a notifier hands out, less the PC's own broadcasts looped back.
class Heard {
public:
    explicit Heard(PacketNotifier* notifier)
    {
        QObject::connect(notifier, &PacketNotifier::ReceivedPacket, &context, [this](const QNetworkDatagram& datagram) {
            if (!InterfaceController::IsLocalAddress(datagram.senderAddress()))
                datagrams.append(datagram);
        });
    }
    QList<QByteArray> data() const
    {
        QList<QByteArray> all;
        for (const QNetworkDatagram& datagram : datagrams)
            all.append(datagram.data());
        return all;
    }
    QList<QNetworkDatagram> datagrams;
    QObject context;
};

QByteArray pattern(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 7 % 251);
    return bytes;
}

} // namespace

// Receiving on real sockets: every datagram whole and with its addresses, only to the
// listeners of its port, and in order even while a listener runs a nested event loop.
class TestDatagramReceive : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        KELTO_REQUIRE_LAB();
        KeltoManager::Logging::initLogging(false);
        InterfaceController::Init();
    }

    void arrivesWholeWithItsAddresses_data()
    {
        QTest::addColumn<quint16>("port");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("destination");
        const QString unicast = NetLab::appAddress(0).toString();
        QTest::newRow("empty") << quint16(6601) << 0 << unicast;
        QTest::newRow("one byte") << quint16(6602) << 1 << unicast;
        QTest::newRow("a full frame") << quint16(6603) << 1472 << unicast;
        QTest::newRow("fragmented") << quint16(6604) << 9000 << unicast;
        QTest::newRow("the largest") << quint16(6605) << 65507 << unicast;
        QTest::newRow("broadcast") << quint16(6606) << 530 << "255.255.255.255";
        QTest::newRow("subnet broadcast") << quint16(6607) << 530 << "198.18.0.255";
        QTest::newRow("group") << quint16(6608) << 638 << "239.255.1.2";
    }
    void arrivesWholeWithItsAddresses()
    {
        QFETCH(quint16, port);
        QFETCH(int, size);
        QFETCH(QString, destination);
        const QHostAddress to(destination);
        Heard heard(SocketController::CreateSocket(port));
        if (to.isMulticast())
            SocketController::JoinMulticastGroup(to, port);
        PeerSocket peer(port);
        QVERIFY(peer.isBound());

        const QByteArray payload = pattern(size);
        QCOMPARE(peer.send(payload, to, port, 0), qint64(size));
        QTRY_COMPARE(heard.datagrams.size(), 1);
        const QNetworkDatagram& datagram = heard.datagrams.first();
        QVERIFY(datagram.isValid());
        QCOMPARE(datagram.data(), payload);
        QCOMPARE(datagram.senderAddress(), NetLab::peerAddress(0));
        QCOMPARE(datagram.senderPort(), int(port));
        QCOMPARE(datagram.destinationAddress(), to);
        QCOMPARE(datagram.destinationPort(), int(port));
        QCOMPARE(int(datagram.interfaceIndex()), NetLab::appInterfaceIndex(0));
        QVERIFY(datagram.hopLimit() > 0);
    }

    void eachPortHearsOnlyItsOwn()
    {
        const quint16 first = 6611;
        const quint16 second = 6612;
        Heard firstHeard(SocketController::CreateSocket(first));
        Heard secondHeard(SocketController::CreateSocket(second));
        Heard everyPort(&SocketController::Notifier());
        QCOMPARE(SocketController::CreateSocket(first), SocketController::CreateSocket(first));
        QVERIFY(SocketController::CreateSocket(first) != SocketController::CreateSocket(second));

        PeerSocket firstPeer(first);
        PeerSocket secondPeer(second);
        QVERIFY(firstPeer.send("to the first", NetLab::appAddress(0), first) > 0);
        QVERIFY(secondPeer.send("to the second", NetLab::appAddress(0), second) > 0);
        QVERIFY(firstPeer.send("broadcast to the first", QHostAddress::Broadcast, first, 0) > 0);
        QTRY_COMPARE(everyPort.datagrams.size(), 3);
        QTest::qWait(200);
        QCOMPARE(firstHeard.data(), QList<QByteArray>({ "to the first", "broadcast to the first" }));
        QCOMPARE(secondHeard.data(), QList<QByteArray>({ "to the second" }));
        QCOMPARE(everyPort.datagrams.size(), 3);
    }

    // A listener may run a nested event loop (a modal box does): the datagrams read before it
    // and those that wait meanwhile must each arrive once, whole and in order.
    void nestedEventLoopInAListener()
    {
        const quint16 port = 6613;
        const int count = 150; // more than two batches, well inside the receive buffer
        PacketNotifier* notifier = SocketController::CreateSocket(port);
        QList<QByteArray> got;
        bool nested = false;
        QObject context;
        connect(notifier, &PacketNotifier::ReceivedPacket, &context, [&](const QNetworkDatagram& datagram) {
            if (InterfaceController::IsLocalAddress(datagram.senderAddress()))
                return;
            const QByteArray data = datagram.data();
            if (!nested && got.size() == 1) {
                nested = true;
                QEventLoop loop;
                QTimer::singleShot(150, &loop, &QEventLoop::quit);
                loop.exec();
            }
            // The datagram this call was given, not one read by a later call meanwhile.
            QCOMPARE(datagram.data(), data);
            got.append(data);
        });

        PeerSocket peer(port);
        for (int i = 0; i < count; ++i)
            QVERIFY(peer.send(QByteArray::number(i).leftJustified(64, '.'), NetLab::appAddress(0), port) > 0);
        QTRY_COMPARE(got.size(), count);
        QTest::qWait(100);
        QCOMPARE(got.size(), count);
        for (int i = 0; i < count; ++i)
            QCOMPARE(got[i], QByteArray::number(i).leftJustified(64, '.'));
        QVERIFY(nested);
    }

    // A listener runs a nested event loop on the last datagram one read may hand out, while
    // more wait: the read ends at its limit right after the loop, and the rest must still come.
    void nestedEventLoopOnTheLastDatagramOfARead()
    {
        const quint16 port = 6614;
        const int first = SocketController::kDatagramsPerRead;
        const int later = 50;
        PacketNotifier* notifier = SocketController::CreateSocket(port);
        PeerSocket peer(port);
        QList<QByteArray> got;
        bool nested = false;
        QObject context;
        connect(notifier, &PacketNotifier::ReceivedPacket, &context, [&](const QNetworkDatagram& datagram) {
            if (InterfaceController::IsLocalAddress(datagram.senderAddress()))
                return;
            got.append(datagram.data());
            if (nested || got.size() != first)
                return;
            nested = true;
            for (int i = first; i < first + later; ++i)
                QVERIFY(peer.send(QByteArray::number(i), NetLab::appAddress(0), port) > 0);
            QEventLoop loop;
            QTimer::singleShot(150, &loop, &QEventLoop::quit);
            loop.exec();
        });

        // Sent before the event loop runs, so that one read finds them all waiting.
        for (int i = 0; i < first; ++i)
            QVERIFY(peer.send(QByteArray::number(i), NetLab::appAddress(0), port) > 0);
        QTRY_COMPARE(got.size(), first + later);
        QVERIFY(nested);
        for (int i = 0; i < first + later; ++i)
            QCOMPARE(got[i], QByteArray::number(i));
    }
};

QTEST_GUILESS_MAIN(TestDatagramReceive)
#include "nstst_DatagramReceive.moc"
