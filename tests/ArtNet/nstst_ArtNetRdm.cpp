// netlab: --links 1 --peer-ips 1
#include "ArtNet/ArtNet.h"
#include "ArtNet/Device/ArtRdmDevice.h"
#include "Logging/Logging.h"
#include "Network/InterfaceController.h"
#include "Zenthra/Zenthra.h"
#include "common/NetLab.h"
#include "sim/RdmLabRig.h"

#include <QSignalSpy>
#include <QtEndian>
#include <QtTest>

using namespace KeltoManager::ArtNet;
using KeltoTest::ArtNetNodeSim;
namespace E120 = KeltoTest::E120;

namespace {

const QHostAddress kNodeAddress = KeltoTest::RdmLabRig::kNodeAddress;
constexpr quint16 kUniverse = KeltoTest::RdmLabRig::kUniverse;

QByteArray uid(int n) { return KeltoTest::RdmLabRig::uid(n); }

} // namespace

// The RDM road on real sockets: a Zenthra node of type 6 with one RDM port, and the Art-Net
// node at the same address with three simulated responders on that port, both on the peer
// side. The controllers run on their own timers.
class TestArtNetRdmLab : public QObject {
    Q_OBJECT

    KeltoTest::RdmLabRig rig;
    // These three pointers are borrowed from rig, which owns the objects. They stay null until
    // initTestCase has opened the rig.
    ArtNetNodeSim* sim = nullptr;
    KeltoManager::Zenthra::Zenthra* zenthra = nullptr;
    ArtNet* controller = nullptr;

    // Finds a record by its UID and returns null when the controller lists no such responder.
    ArtRdmDevice* responder(const QByteArray& id) const
    {
        for (ArtRdmDevice* record : controller->rdmDevices()) {
            if (record->uid() == id)
                return record;
        }
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        KELTO_REQUIRE_LAB();
        KeltoManager::Logging::initLogging(false);
        KeltoManager::Network::InterfaceController::Init();
        QVERIFY(rig.open(3));
        sim = rig.sim.get();
        zenthra = rig.zenthra.get();
        controller = rig.controller.get();
    }

    // Has to stay the first test: Qt Test runs the slots in declaration order, all of them share
    // one rig, and the later tests use the responders whose listing is awaited here.
    void respondersAreFoundThroughTheTableOfDevices()
    {
        QSignalSpy added(controller, &I_ArtNet::ArtRDMDeviceAdded);
        QSignalSpy configChanged(zenthra, &KeltoManager::Zenthra::I_Zenthra::deviceConfigChanged);
        QTRY_VERIFY_WITH_TIMEOUT(!zenthra->devices()->isEmpty(), 5000);
        controller->sendArtPoll();
        QTRY_COMPARE_WITH_TIMEOUT(added.size(), 3, 8000);

        for (int n = 1; n <= 3; ++n) {
            ArtRdmDevice* record = responder(uid(n));
            QVERIFY(record);
            QCOMPARE(record->portAddress, kUniverse);
            QCOMPARE(record->parentDevice, controller->devices().first());
        }
        QVERIFY(!sim->todRequests().isEmpty());
        // Art-Net splits the Port-Address into a Net and a low byte, so Net 0 with address byte 5
        // asks for universe 5.
        const KeltoTest::SimReceivedTodRequest request = sim->todRequests().last();
        QCOMPARE(request.net, quint8(0));
        QCOMPARE(request.addresses, QByteArray(1, '\x05'));
        // The node's first port now counts three responders.
        QVERIFY(!configChanged.isEmpty());
        const QByteArray counts = zenthra->devices()->first()->config()->getField(QStringLiteral("RDM_Device_Count"))->getValue();
        QCOMPARE(counts.size(), 64);
        // The first four bytes of the field are the first port's count, a little-endian 32-bit
        // number.
        QCOMPARE(qFromLittleEndian<qint32>(counts.constData()), 3);
    }

    // A GET goes to the node alone, and the queue lets one datagram out per 16 ms.
    void getDeviceInfoPacedAsUnicast()
    {
        QSignalSpy replies(controller, &I_ArtNet::RDM_REQUEST_REPLY);
        // Drops requests recorded earlier, so that the exact count below covers this test's twelve
        // alone.
        sim->clearReceived();
        constexpr int kRequests = 12;
        // The target cycles through UIDs 1, 2 and 3, four requests each. The first three ask for
        // DeviceInfo, one per responder, and the other nine for DeviceLabel.
        for (int i = 0; i < kRequests; ++i)
            controller->rdmGet(uid(1 + i % 3), i < 3 ? E120::DeviceInfo : E120::DeviceLabel, QByteArray(), nullptr, uchar(i + 1));
        QTRY_COMPARE_WITH_TIMEOUT(replies.size(), kRequests, 5000);

        const QList<KeltoTest::SimReceivedRdm> requests = sim->rdmRequests();
        QCOMPARE(requests.size(), kRequests);
        for (const KeltoTest::SimReceivedRdm& each : qAsConst(requests)) {
            QCOMPARE(each.to, kNodeAddress);
            QCOMPARE(each.portAddress, kUniverse);
        }
        // Timers never fire early by more than a small margin; late ones only stretch this.
        const qint64 span = requests.last().atMs - requests.first().atMs;
        // Twelve datagrams have eleven gaps: 11 * 16 = 176 ms, and eight tenths of that in integer
        // arithmetic is 140 ms. There is no upper limit, so a busy machine does not fail the test.
        QVERIFY2(span >= (kRequests - 1) * 16 * 8 / 10, qPrintable(QStringLiteral("%1 ms").arg(span)));

        bool sawDeviceInfo = false;
        for (const QList<QVariant>& reply : qAsConst(replies)) {
            // The signal carries the parameter ID with its bytes swapped: E1.20 numbers
            // DEVICE_INFO 0x0060, which appears here as 0x6000.
            if (reply[1].value<ushort>() != qbswap(E120::DeviceInfo))
                continue;
            sawDeviceInfo = true;
            QVERIFY(reply[3].toBool());
            // The parameter data of a DEVICE_INFO response has a fixed length of 19 bytes in
            // E1.20.
            QCOMPARE(reply[2].toByteArray().size(), 19);
        }
        // Without this, the loop would also pass if it had skipped every reply.
        QVERIFY(sawDeviceInfo);
    }

    void unlistedResponderGoesOffline()
    {
        QSignalSpy offline(controller, &I_ArtNet::ArtRDMDeviceOffline);
        QSignalSpy online(controller, &I_ArtNet::ArtRDMDeviceOnline);
        // The responder disappears from the node's table and nothing else is triggered by hand;
        // the controller has to notice through its own periodic requests.
        sim->rdm(0).unlist(kUniverse, uid(2));
        // Fetched before the wait and still used after it: going offline clears the record's
        // online flag but leaves the record in place.
        ArtRdmDevice* gone = responder(uid(2));
        QTRY_VERIFY_WITH_TIMEOUT(!offline.isEmpty(), 8000);
        for (const QList<QVariant>& signal : qAsConst(offline))
            QCOMPARE(signal[0].value<ArtRdmDevice*>(), gone);
        QVERIFY(!gone->online);
        QVERIFY(responder(uid(1))->online);
        QVERIFY(responder(uid(3))->online);
        // The online signal is also sent for responders that were online already. At least one
        // must be seen, or the loop would prove nothing about the missing responder.
        bool othersRefreshed = false;
        for (const QList<QVariant>& signal : qAsConst(online)) {
            QVERIFY(signal[0].value<ArtRdmDevice*>() != gone);
            othersRefreshed = true;
        }
        QVERIFY(othersRefreshed);
    }
};

QTEST_GUILESS_MAIN(TestArtNetRdmLab)
#include "nstst_ArtNetRdm.moc"
