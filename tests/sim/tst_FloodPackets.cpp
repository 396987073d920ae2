/*
 * Feeds generated flood datagrams to the program's Art-Net, sACN and Zenthra controllers through a
 * fake network and checks what comes out as signals or device lists. The fixed kinds must yield
 * one result per datagram, or one device for the whole stream; the random kind is held to bounds
 * on size, mix and number of senders. The pacing test stands apart: it uses no packets and drives
 * FloodPace with made-up clock times, so it needs no real waiting.
 */
#include "ArtNet/ArtNet.h"
#include "Logging/Logging.h"
#include "Zenthra/Device/I_ZenthraDevice.h"
#include "Zenthra/Zenthra.h"
#include "common/FakeNetworkAccess.h"
#include "common/FakeZenthra.h"
#include "sACN/sACN.h"
#include "sim/ArtNetNodeSim.h"
#include "sim/FloodPace.h"
#include "sim/FloodPackets.h"
#include "sim/ZenthraSimNode.h"
#include "sim/sACNSource.h"

#include <QSignalSpy>
#include <QtTest>

Q_DECLARE_METATYPE(QHostAddress)

using KeltoTest::FloodPace;
using KeltoTest::FloodPackets;

namespace {

const QHostAddress kPeer(QStringLiteral("198.18.0.10"));
const QHostAddress kPc(QStringLiteral("198.18.0.1"));
constexpr quint64 kSeed = 20;

QNetworkDatagram toPc(const QByteArray& bytes, quint16 port)
{
    QNetworkDatagram datagram(bytes, kPc, port);
    datagram.setSender(kPeer, 49152);
    return datagram;
}

} // namespace

// The flood's datagrams as the program takes them: the fixed kinds must be valid streams
// (a throughput run that the program silently drops measures nothing), and the random kind
// must reach past the header checks without outgrowing its pool of senders.
class TestFloodPackets : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        KeltoManager::Logging::initLogging(false);
        // QSignalSpy can only record arguments whose types are known to the meta-type system, so
        // this runs before the first spy is made.
        qRegisterMetaType<QHostAddress>();
    }

    void artDmxIsAStreamOfChangingFrames()
    {
        KeltoTest::FakeNetworkAccess network;
        KeltoTest::FakeZenthra zenthra;
        // The controller has to exist before the first emit, since it takes its datagrams from the
        // notifier's signal.
        KeltoManager::ArtNet::ArtNet controller(network, &zenthra);
        QSignalSpy dmx(&controller, &KeltoManager::ArtNet::I_ArtNet::ArtDmxData);
        FloodPackets packets(FloodPackets::Kind::ArtDmx, 6454, kSeed, FloodPackets::kDefaultIdentities, 0x0123);
        QCOMPARE(packets.uniformSize(), 18 + 512);
        for (int i = 0; i < 300; ++i)
            emit network.notifier.ReceivedPacket(toPc(packets.next(), 6454));

        // One signal per datagram: a single frame dropped by the controller fails the count, and
        // the loop below can then match signal i to datagram i.
        QCOMPARE(dmx.size(), 300);
        for (int i = 0; i < dmx.size(); ++i) {
            QCOMPARE(dmx[i][0].toByteArray().size(), 512);
            QCOMPARE(dmx[i][1].value<ushort>(), ushort(0x0123));
            // The Art-Net sequence runs from 1 to 255 and skips 0, which the protocol reserves for
            // "not in use". Frame 254 carries 255 and frame 255 carries 1 again, so 300 frames
            // cross the wrap.
            QCOMPARE(int(dmx[i][3].value<uchar>()), i % 255 + 1);
            if (i > 0)
                QVERIFY(dmx[i][0].toByteArray() != dmx[i - 1][0].toByteArray());
        }
    }

    void sacnIsAStreamOfChangingFrames()
    {
        KeltoTest::FakeNetworkAccess network;
        KeltoManager::sACN::sACN controller(network, QUuid::createUuid());
        QSignalSpy dmx(&controller, &KeltoManager::sACN::I_sACN::sACNDmxData);
        FloodPackets packets(FloodPackets::Kind::Sacn, 5568, kSeed, FloodPackets::kDefaultIdentities, 7);
        QVERIFY(packets.uniformSize() > 0);
        // Handed straight to the controller, without going through the notifier as the Art-Net
        // test does.
        for (int i = 0; i < 300; ++i)
            controller.sacn_receive_packet(toPc(packets.next(), 5568));

        QCOMPARE(dmx.size(), 300);
        for (int i = 0; i < dmx.size(); ++i) {
            QCOMPARE(dmx[i][0].toByteArray().size(), 1 + 512); // start code 0 first
            QCOMPARE(dmx[i][0].toByteArray().at(0), '\0');
            QCOMPARE(dmx[i][1].value<ushort>(), ushort(7));
            // Unlike Art-Net, the sACN sequence uses 0 too: frame 255 carries 255 and frame 256
            // carries 0.
            QCOMPARE(int(dmx[i][4].value<uchar>()), i % 256);
            if (i > 0)
                QVERIFY(dmx[i][0].toByteArray() != dmx[i - 1][0].toByteArray());
        }
    }

    // One node, and not the one the node simulator starts with, so both can run at once.
    void zenthraReplyIsOneNodeOfItsOwn()
    {
        KeltoTest::FakeNetworkAccess network;
        KeltoManager::Zenthra::Zenthra controller(network);
        FloodPackets packets(FloodPackets::Kind::ZenthraReply, 6554, kSeed);
        QVERIFY(packets.uniformSize() > 0);
        for (int i = 0; i < 50; ++i)
            emit network.notifier.ReceivedPacket(toPc(packets.next(), 6554));

        // Fifty replies must merge into one device. A failed QCOMPARE returns from the test, so
        // first() below is never called on an empty list.
        QCOMPARE(controller.devices()->size(), 1);
        const auto* node = controller.devices()->first();
        QVERIFY(node->isOnline());
        QVERIFY(node->mac() != KeltoTest::ZenthraSimNode::macOf(0));
        // Comes last because `node` points at one of the deleted devices.
        qDeleteAll(*controller.devices());
    }

    void randomFloodStaysWithinItsBounds_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<QByteArray>("identifier"); // how the port's valid packets start
        // The explicit length of 8 keeps the closing NUL as part of the identifier; without it the
        // array would end after seven characters.
        QTest::newRow("Art-Net") << 6454 << QByteArray("Art-Net\0", 8);
        QTest::newRow("E1.31") << 5568 << QByteArray::fromHex("001000004153432d45312e3137000000");
        QTest::newRow("Zenthra") << 6554 << QByteArray("Zenthra\0", 8);
        QTest::newRow("Zenthra events") << 5668 << QByteArray("Zenthra\0", 8);
        QTest::newRow("other port") << 9000 << QByteArray();
    }

    void randomFloodStaysWithinItsBounds()
    {
        QFETCH(int, port);
        QFETCH(QByteArray, identifier);
        FloodPackets packets(FloodPackets::Kind::Random, quint16(port), kSeed);
        // A size of 0 says that the datagrams have no common length, where the fixed kinds report
        // theirs.
        QCOMPARE(packets.uniformSize(), 0);
        int templated = 0;
        int shortOnes = 0;
        for (int i = 0; i < 4000; ++i) {
            const QByteArray datagram = packets.next();
            QVERIFY(datagram.size() <= FloodPackets::kMaxPayload);
            // Every array starts with an empty one, so without the first check the "other port"
            // row would count all 4000 datagrams as templated.
            if (!identifier.isEmpty() && datagram.startsWith(identifier))
                ++templated;
            if (datagram.size() < 64)
                ++shortOnes;
        }
        // About half are built on a valid packet; some of those have their head flipped or cut.
        if (identifier.isEmpty())
            QCOMPARE(templated, 0);
        else
            QVERIFY2(templated > 1200 && templated < 2400, qPrintable(QString::number(templated)));
        // More than a tenth of the 4000 datagrams must be shorter than 64 bytes, so that truncated
        // input is well represented.
        QVERIFY(shortOnes > 400);
    }

    // Valid-looking senders reach the lists, but never more of them than the pool holds.
    void randomFloodNamesOnlyItsPoolOfSenders()
    {
        constexpr int kIdentities = 40;
        KeltoTest::FakeNetworkAccess network;
        KeltoTest::FakeZenthra zenthraFake;
        KeltoManager::Zenthra::Zenthra zenthra(network);
        KeltoManager::ArtNet::ArtNet artNet(network, &zenthraFake);
        FloodPackets zenthraPackets(FloodPackets::Kind::Random, 6554, kSeed, kIdentities);
        FloodPackets artNetPackets(FloodPackets::Kind::Random, 6454, kSeed, kIdentities);
        // Far more datagrams than the 40 identities, so a list that grew with the traffic would
        // pass its limit clearly.
        for (int i = 0; i < 20000; ++i) {
            emit network.notifier.ReceivedPacket(toPc(zenthraPackets.next(), 6554));
            emit network.notifier.ReceivedPacket(toPc(artNetPackets.next(), 6454));
        }

        // The count is taken and the devices are deleted before the checks, because a failing
        // QVERIFY2 returns at once and would leave them allocated.
        const int zenthraNodes = zenthra.devices()->size();
        qDeleteAll(*zenthra.devices());
        // More than 20 shows that random packets do get through the parser; at most 40 shows that
        // the pool limits them. The Art-Net list below is held to the same range.
        QVERIFY2(zenthraNodes > kIdentities / 2 && zenthraNodes <= kIdentities, qPrintable(QString::number(zenthraNodes)));
        QVERIFY2(artNet.devices().size() > kIdentities / 2 && artNet.devices().size() <= kIdentities,
                 qPrintable(QString::number(artNet.devices().size())));
        // Only the upper limit is checked here, so an empty RDM list passes.
        QVERIFY(artNet.rdmDevices().size() <= kIdentities);
    }

    // The datagrams due at each tick, summed, against the rate; a stall's debt is given up.
    void paceKeepsTheRate_data()
    {
        QTest::addColumn<quint64>("rate");
        QTest::addColumn<QList<qint64>>("ticksMs"); // the moments the sender asks
        QTest::addColumn<quint64>("sent");
        QTest::addColumn<quint64>("missed");
        QList<qint64> everyMs;
        for (qint64 ms = 1; ms <= 1000; ++ms)
            everyMs << ms;
        // 1500 a second is 1.5 per 1 ms tick, so the sum comes out right only if the fraction is
        // carried from tick to tick.
        QTest::newRow("fraction per tick") << quint64(1500) << everyMs << quint64(1500) << quint64(0);
        QTest::newRow("fewer than one per tick") << quint64(7) << everyMs << quint64(7) << quint64(0);
        QTest::newRow("400,000 a second") << quint64(400000) << everyMs << quint64(400000) << quint64(0);
        // The first 100 ms send 1000. At 600 ms 5000 are due, but one tick gives out at most 10
        // ms' worth, here 100, and the other 4900 count as missed. The tick at 601 ms sends the
        // usual 10, with no catching up.
        QTest::newRow("stall of 500 ms") << quint64(10000) << (everyMs.mid(0, 100) << 600 << 601)
                                         << quint64(1000 + 100 + 10) << quint64(4900);
        // One tick after a whole day: 4000 are sent and the rest is missed. Multiplying the day's
        // nanoseconds by the rate gives about 3.5e19, more than 64 bits hold, so this row also
        // catches an overflow in the pacing arithmetic.
        QTest::newRow("a day at 400,000") << quint64(400000) << QList<qint64>{ 86400000 } << quint64(4000)
                                          << quint64(400000) * 86400 - 4000;
    }

    void paceKeepsTheRate()
    {
        QFETCH(quint64, rate);
        QFETCH(QList<qint64>, ticksMs);
        QFETCH(quint64, sent);
        QFETCH(quint64, missed);
        FloodPace pace(rate);
        quint64 total = 0;
        // The rows give milliseconds and dueAt() takes nanoseconds. Time counts from 0, so the
        // tick at 1 ms already has a full millisecond's share due.
        for (const qint64 ms : ticksMs)
            total += pace.dueAt(ms * 1000000);
        QCOMPARE(total, sent);
        QCOMPARE(pace.missed(), missed);
    }
};

// Runs with a QCoreApplication, so no display is needed. The .moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestFloodPackets)
#include "tst_FloodPackets.moc"
