// netlab: --links 2
#include "Logging/Logging.h"
#include "Network/I_NetworkAccess.h"
#include "Network/InterfaceController.h"
#include "Network/SocketController.h"
#include "common/NetLab.h"
#include "common/PeerSocket.h"
#include "sACN/I_sACNStream.h"
#include "sACN/sACN.h"
#include "sim/sACNSource.h"

#include <QtTest>

#include <memory>

using KeltoManager::sACN::I_sACNStream;
using KeltoManager::sACN::sACN;
using KeltoTest::NetLab;
using KeltoTest::PeerSocket;
using KeltoTest::sACNSource;

namespace {

// Also the address that universe 64214 would map to: 64214 is 0xFAD6, and 0xFA.0xD6 is 250.214.
const QString kDiscoveryGroup = QStringLiteral("239.255.250.214");
const QList<int> kBothLinks{ 0, 1 };

// What one sACNDmxData carried that the checks need.
struct Seen {
    int universe;
    int dmxSize;
    QHostAddress sender;
};

} // namespace

// The sACN controller on real sockets: a simulated source on the peer side, the controller
// on the app side with two links.
class TestsACNLab : public QObject {
    Q_OBJECT

    std::unique_ptr<sACN> controller;
    sACNSource source;
    QList<Seen> seen;

    // Repeated universes stay in the list, so comparing it with a one-element list also catches a
    // packet that arrived twice.
    QList<int> universesSeen() const
    {
        QList<int> universes;
        for (const Seen& s : seen)
            universes.append(s.universe);
        return universes;
    }

    // Sends one packet to each universe's group, then waits until the first arrives (or not).
    void sendToBoth(int expected)
    {
        seen.clear();
        QVERIFY(source.sendData(5, 512, 0x55));
        QVERIFY(source.sendData(6, 512, 0x66));
        QTRY_VERIFY_WITH_TIMEOUT(universesSeen().contains(expected), 5000);
        QTest::qWait(300); // time for the other group's packet, if it were let in
        QCOMPARE(universesSeen(), QList<int>{ expected });
    }

    // The app-side links on which the group is joined.
    static QList<int> linksJoining(const QString& group)
    {
        // Links are tried in ascending order, so a group joined on both compares equal to
        // kBothLinks.
        QList<int> links;
        for (int link = 0; link < NetLab::links(); ++link) {
            if (NetLab::igmpGroups(NetLab::appDevice(link)).contains(group))
                links.append(link);
        }
        return links;
    }

private Q_SLOTS:
    void initTestCase()
    {
        KELTO_REQUIRE_LAB();
        KeltoManager::Logging::initLogging(false);
        // The interfaces are set up before the controller is made, because making it already joins
        // the discovery group on both links.
        KeltoManager::Network::InterfaceController::Init();
        controller = std::make_unique<sACN>(KeltoManager::Network::systemNetwork(), QUuid::createUuid());
        connect(controller.get(), &sACN::sACNDmxData, this,
                [this](const QByteArray& dmx, ushort universe, const QByteArray&, const QByteArray&, uchar, uchar,
                       const QHostAddress& sender) { seen.append({ universe, dmx.size(), sender }); });
        // Only the opening goes through inPeer; the tests later call the source's send methods
        // directly.
        QVERIFY(NetLab::inPeer([this] { return source.open(); }));
    }

    // One controller serves all the tests, so the watched universe and the listed sources carry
    // over from one test to the next.
    void cleanupTestCase() { controller.reset(); }

    void discoveryGroupJoinedAtStart() { QCOMPARE(linksJoining(kDiscoveryGroup), kBothLinks); }

    void onlyTheWatchedGroupArrives()
    {
        controller->setReceiveUniverse(this, 5);
        QCOMPARE(linksJoining(QStringLiteral("239.255.0.5")), kBothLinks);
        sendToBoth(5);
        QCOMPARE(seen.first().dmxSize, 513);
        QCOMPARE(seen.first().sender, NetLab::peerAddress(0));

        controller->setReceiveUniverse(this, 6);
        QCOMPARE(linksJoining(QStringLiteral("239.255.0.6")), kBothLinks);
        // Moving this requester on to 6 must drop group 5 on both links, not just on the first.
        QCOMPARE(linksJoining(QStringLiteral("239.255.0.5")), QList<int>());
        sendToBoth(6);

        controller->setReceiveUniverse(this, 64214); // refused: discovery must stay joined
        QCOMPARE(linksJoining(kDiscoveryGroup), kBothLinks);
        QCOMPARE(linksJoining(QStringLiteral("239.255.0.6")), kBothLinks);
    }

    void unicastArrivesWhateverIsWatched()
    {
        seen.clear();
        // Sent to the app's own address, so no group membership is involved: universe 6 is still
        // watched from the test before, yet 9 arrives. The 24 levels come out as 25 bytes because
        // the start code is included.
        QVERIFY(source.sendData(9, 24, 0x01, NetLab::appAddress(0)));
        QTRY_COMPARE(seen.size(), 1);
        QCOMPARE(seen.first().universe, 9);
        QCOMPARE(seen.first().dmxSize, 25);
    }

    void discoveryListsAndAgesOut()
    {
        QVERIFY(source.sendDiscovery({ 1, 2 }));
        QTRY_COMPARE(controller->activeSources().size(), 1);
        QCOMPARE(controller->activeSources().first()->CID, source.cid);
        // The entries live for only about 1.1 s, so they are checked as soon as the source shows
        // up.
        QCOMPARE(controller->activeSources().first()->universes.size(), 2);
        // About 1.1 s on the controller's own ageing timer.
        QTRY_VERIFY_WITH_TIMEOUT(controller->activeSources().first()->universes.isEmpty(), 3000);
        // Losing the last entry must not end the discovery membership, or later announcements
        // would go unheard.
        QCOMPARE(linksJoining(kDiscoveryGroup), kBothLinks);
    }

    // Once per enabled interface, from port 5568, to the universe's group; the copies looped
    // back to the program itself are never taken as received data.
    void streamReachesThePeerButNotItself()
    {
        PeerSocket peer(5568);
        QVERIFY(peer.isBound());
        for (int link = 0; link < NetLab::links(); ++link)
            QVERIFY(peer.joinGroup(QHostAddress(QStringLiteral("239.255.0.7")), link));

        int loopedBack = 0;
        // The lambda below holds a reference to loopedBack. Being declared after it, this object
        // is destroyed first and takes the connection with it, so no later packet can write to a
        // dead variable.
        QObject context;
        connect(&KeltoManager::Network::SocketController::Notifier(), &KeltoManager::Network::PacketNotifier::ReceivedPacket,
                &context, [&loopedBack](const QNetworkDatagram& datagram) {
                    if (datagram.destinationPort() == 5568
                        && KeltoManager::Network::InterfaceController::IsLocalAddress(datagram.senderAddress()))
                        ++loopedBack;
                });

        // The controller joins the very group it is about to send to, so its own packets can come
        // back to it.
        controller->setReceiveUniverse(this, 7);
        seen.clear();
        I_sACNStream* stream = controller->createStream(QHostAddress(QStringLiteral("239.255.0.7")), 7, 20, QByteArray(512, '\x3c'));
        QVERIFY(stream);
        stream->start();
        QVERIFY(peer.waitFor(6));
        stream->stop();
        controller->removeStream(stream);
        // Lets the last packets arrive after the stop, so that both links' lists end on the same
        // tick when they are compared.
        peer.settle(200);

        QMap<int, QList<int>> sequencesByLink;
        for (const QNetworkDatagram& datagram : peer.received()) {
            const int link = peer.linkOf(datagram);
            QVERIFY(link == 0 || link == 1);
            QCOMPARE(datagram.senderAddress(), NetLab::appAddress(link));
            QCOMPARE(datagram.senderPort(), 5568);
            QCOMPARE(datagram.destinationAddress(), QHostAddress(QStringLiteral("239.255.0.7")));
            // 125 bytes of header, the start code and 512 levels make 638. The universe is at
            // offset 113 and the sequence number at 111.
            QCOMPARE(datagram.data().size(), 638);
            QCOMPARE(datagram.data().mid(113, 2), QByteArray::fromHex("0007"));
            sequencesByLink[link].append(quint8(datagram.data().at(111)));
        }
        // Every tick left on both links, with the same sequence number.
        QCOMPARE(sequencesByLink.keys(), (QList<int>{ 0, 1 }));
        QCOMPARE(sequencesByLink[0], sequencesByLink[1]);
        // A new stream starts at sequence 0 and rises by one per tick; a lost, repeated or
        // reordered packet would break the match with the index.
        for (int i = 0; i < sequencesByLink[0].size(); ++i)
            QCOMPARE(sequencesByLink[0][i], i);

        // Without looped-back packets an empty list of received data would prove nothing, so their
        // presence is checked first.
        QVERIFY2(loopedBack > 0, "the test needs the own output looped back to the program");
        QVERIFY(seen.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestsACNLab)
#include "nstst_sACN.moc"
