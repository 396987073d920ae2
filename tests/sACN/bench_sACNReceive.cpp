/*
 * Times the controller's receive path with prebuilt datagrams, so that packet building and sockets
 * stay outside the measured loops. Each benchmark makes its own controller on a FakeNetworkAccess
 * and calls sacn_receive_packet directly. One measures delivery to a connected listener, one the
 * refresh of entries already listed, and one the making and ageing out of entries. Each ends with
 * a check that the timed path did its work.
 */
#include "Logging/Logging.h"
#include "common/FakeNetworkAccess.h"
#include "sACN/sACN.h"
#include "sim/sACNSource.h"

#include <QtTest>

using KeltoManager::sACN::sACN;
using KeltoTest::sACNSource;

// Receive-side costs on one core: full data packets through sacn_receive_packet to a
// listener of sACNDmxData, and discovery packets listing 512 universes.
class BenchsACNReceive : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        KeltoManager::Logging::initLogging(false);
        // Debug lines are filtered out, so that log output does not weigh on the timings.
        KeltoManager::Logging::getLogger("sACN")->set_level(spdlog::level::info);
    }

    void dataPacketToListener()
    {
        KeltoTest::FakeNetworkAccess network;
        sACN controller(network, QUuid::createUuid());
        quint64 slotSum = 0;
        // Index 512 is the last of 513 bytes, the start code plus 512 levels, so each delivery
        // adds 0x7F.
        connect(&controller, &sACN::sACNDmxData, this,
                [&slotSum](const QByteArray& dmx, ushort, const QByteArray&, const QByteArray&, uchar, uchar,
                           const QHostAddress&) { slotSum += quint8(dmx.at(512)); });
        sACNSource source;
        const QNetworkDatagram datagram =
            sACNSource::received(source.dataPacket(1, 512, 0x7F), QHostAddress(QStringLiteral("239.255.0.1")));
        QBENCHMARK {
            controller.sacn_receive_packet(datagram);
        }
        QVERIFY(slotSum > 0);
    }

    // A source announcing the universes it already has: every entry is found and refreshed.
    void discovery512Refresh()
    {
        KeltoTest::FakeNetworkAccess network;
        sACN controller(network, QUuid::createUuid());
        sACNSource source;
        const QNetworkDatagram datagram =
            sACNSource::received(source.discoveryPacket(sACNSource::universes(1, 512)), QHostAddress(QStringLiteral("239.255.250.214")));
        // The first packet creates the entries before timing starts, leaving only refreshes to the
        // loop.
        controller.sacn_receive_packet(datagram);
        QBENCHMARK {
            controller.sacn_receive_packet(datagram);
        }
        QCOMPARE(controller.activeSources().first()->universes.size(), 512);
    }

    // A first announcement: 512 entries made and signalled, then aged out by 11 ticks.
    void discovery512CreateAndExpire()
    {
        KeltoTest::FakeNetworkAccess network;
        sACN controller(network, QUuid::createUuid());
        int created = 0;
        connect(&controller, &sACN::sACNActiveUni, this, [&created] { ++created; });
        sACNSource source;
        const QNetworkDatagram datagram =
            sACNSource::received(source.discoveryPacket(sACNSource::universes(1, 512)), QHostAddress(QStringLiteral("239.255.250.214")));
        // Each pass has to empty the list again, or the next would only refresh. Ten ticks take
        // the countdown to 0, the eleventh removes the entry.
        QBENCHMARK {
            controller.sacn_receive_packet(datagram);
            for (int tick = 0; tick <= sACN::kUniverseCountdown; ++tick)
                controller.ageUniverses();
        }
        QVERIFY(created >= 512);
    }
};

QTEST_GUILESS_MAIN(BenchsACNReceive)
#include "bench_sACNReceive.moc"
