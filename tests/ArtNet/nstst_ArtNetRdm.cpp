// netlab: --links 1 --peer-ips 1
#include "ArtNet/ArtNet.h"
#include "ArtNet/Device/ArtRdmDevice.h"
#include "Logging/Logging.h"
#include "Network/I_NetworkAccess.h"
#include "Network/InterfaceController.h"
#include "Zenthra/Zenthra.h"
#include "common/NetLab.h"
#include "sim/ArtNetNodeSim.h"
#include "sim/ZenthraNodeFarm.h"

#include <QSignalSpy>
#include <QtEndian>
#include <QtTest>

#include <memory>

using namespace KeltoManager::ArtNet;
using KeltoManager::Zenthra::I_ZenthraDevice;
using KeltoTest::ArtNetNodeSim;
using KeltoTest::ArtNetSimNode;
using KeltoTest::NetLab;
using KeltoTest::ZenthraNodeFarm;
using KeltoTest::ZenthraSimNode;
namespace E120 = KeltoTest::E120;

namespace {

const QHostAddress kNodeAddress(QStringLiteral("198.18.0.10"));
constexpr quint16 kUniverse = 0x0005;

QByteArray uid(int n) { return KeltoTest::RdmSimResponder::numberedUid(quint32(n)); }

} // namespace

// The RDM road on real sockets: a Zenthra node of type 6 with one RDM port, and the Art-Net
// node at the same address with three simulated responders on that port, both on the peer
// side. The controllers run on their own timers.
class TestArtNetRdmLab : public QObject {
    Q_OBJECT

    ZenthraNodeFarm farm;
    std::unique_ptr<ArtNetNodeSim> sim;
    std::unique_ptr<KeltoManager::Zenthra::Zenthra> zenthra;
    std::unique_ptr<ArtNet> controller;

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
        {
            NetLab::PeerScope peer;
            QVERIFY(farm.open());
        }
        ZenthraSimNode::Options options;
        options.mac = QByteArray::fromHex("801f12ab0006");
        options.typeCode = 6;
        options.layoutKind = 3;
        options.address = kNodeAddress;
        options.link = NetLab::peerDevice(0);
        ZenthraSimNode* nova = farm.addNode(options);
        // Port 1 carries RDM on universe 5; the others do not.
        nova->setField(QStringLiteral("Port_State"), QByteArray::fromHex("0201010101010101"));
        nova->setField(QStringLiteral("Port_Universe"), QByteArray::fromHex("0506070809"));

        sim = std::make_unique<ArtNetNodeSim>();
        QVERIFY(sim->isBound());
        ArtNetSimNode node;
        node.address = kNodeAddress;
        node.mac = QByteArray::fromHex("02aa00000010");
        sim->addNode(node);
        for (int n = 1; n <= 3; ++n)
            sim->rdm(0).addResponder(kUniverse, uid(n));

        zenthra = std::make_unique<KeltoManager::Zenthra::Zenthra>(KeltoManager::Network::systemNetwork());
        zenthra->setPollInterval(200);
        // The device scripts give every node its port count; here the test does.
        connect(zenthra.get(), &KeltoManager::Zenthra::I_Zenthra::deviceAdded, this,
                [](I_ZenthraDevice* device) { device->config()->getField(QStringLiteral("PORT_COUNT"))->setData(8); });
        controller = std::make_unique<ArtNet>(KeltoManager::Network::systemNetwork(), zenthra.get());
    }

    void cleanupTestCase()
    {
        controller.reset();
        if (zenthra)
            qDeleteAll(*zenthra->devices());
        zenthra.reset();
    }

    void respondersAreFoundThroughTheTableOfDevices()
    {
        QSignalSpy added(controller.get(), &I_ArtNet::ArtRDMDeviceAdded);
        QSignalSpy configChanged(zenthra.get(), &KeltoManager::Zenthra::I_Zenthra::deviceConfigChanged);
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
        const KeltoTest::SimReceivedTodRequest request = sim->todRequests().last();
        QCOMPARE(request.net, quint8(0));
        QCOMPARE(request.addresses, QByteArray(1, '\x05'));
        // The node's first port now counts three responders.
        QVERIFY(!configChanged.isEmpty());
        const QByteArray counts = zenthra->devices()->first()->config()->getField(QStringLiteral("RDM_Device_Count"))->getValue();
        QCOMPARE(counts.size(), 64);
        QCOMPARE(qFromLittleEndian<qint32>(counts.constData()), 3);
    }

    // A GET goes to the node alone, and the queue lets one datagram out per 16 ms.
    void getDeviceInfoPacedAsUnicast()
    {
        QSignalSpy replies(controller.get(), &I_ArtNet::RDM_REQUEST_REPLY);
        sim->clearReceived();
        constexpr int kRequests = 12;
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
        QVERIFY2(span >= (kRequests - 1) * 16 * 8 / 10, qPrintable(QStringLiteral("%1 ms").arg(span)));

        bool sawDeviceInfo = false;
        for (const QList<QVariant>& reply : qAsConst(replies)) {
            if (reply[1].value<ushort>() != qbswap(E120::DeviceInfo))
                continue;
            sawDeviceInfo = true;
            QVERIFY(reply[3].toBool());
            QCOMPARE(reply[2].toByteArray().size(), 19);
        }
        QVERIFY(sawDeviceInfo);
    }

    void unlistedResponderGoesOffline()
    {
        QSignalSpy offline(controller.get(), &I_ArtNet::ArtRDMDeviceOffline);
        QSignalSpy online(controller.get(), &I_ArtNet::ArtRDMDeviceOnline);
        sim->rdm(0).unlist(kUniverse, uid(2));
        ArtRdmDevice* gone = responder(uid(2));
        QTRY_VERIFY_WITH_TIMEOUT(!offline.isEmpty(), 8000);
        for (const QList<QVariant>& signal : qAsConst(offline))
            QCOMPARE(signal[0].value<ArtRdmDevice*>(), gone);
        QVERIFY(!gone->online);
        QVERIFY(responder(uid(1))->online);
        QVERIFY(responder(uid(3))->online);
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
