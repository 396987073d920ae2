// netlab: --links 1 --peer-ips 1
#include "ArtNet/ArtNet.h"
#include "ArtNet/Device/ArtRdmDevice.h"
#include "Logging/Logging.h"
#include "Network/I_NetworkAccess.h"
#include "Network/InterfaceController.h"
#include "Network/SocketController.h"
#include "Zenthra/Protocol/ZenthraPackets.h"
#include "Zenthra/Zenthra.h"
#include "common/NetLab.h"
#include "sim/ArtNetNodeSim.h"
#include "sim/ZenthraNodeFarm.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <memory>

using namespace KeltoManager;
using KeltoTest::ArtNetNodeSim;
using KeltoTest::NetLab;
using KeltoTest::ZenthraSimNode;

namespace {

constexpr int kPlainNodes = 100;
constexpr int kResponders = 3;
constexpr int kBlockedMs = 7000;
const QHostAddress kNovaAddress(QStringLiteral("198.18.0.10"));
const QByteArray kNovaMac = QByteArray::fromHex("801f12ab0006");
constexpr quint16 kUniverse = 0x0005;

QByteArray uid(int number) { return KeltoTest::RdmSimResponder::numberedUid(quint32(number)); }

// The simulated devices on a thread of their own: they keep running while the test blocks the
// event loop that the program's controllers run on.
class SimThread {
public:
    SimThread()
    {
        anchor.moveToThread(&thread);
        thread.start();
    }
    ~SimThread()
    {
        run([this] {
            artNet.reset();
            farm.reset();
        });
        thread.quit();
        thread.wait();
    }
    // Runs fn on the simulators' thread and waits for it.
    template <class Fn>
    void run(Fn&& fn)
    {
        QMetaObject::invokeMethod(&anchor, std::forward<Fn>(fn), Qt::BlockingQueuedConnection);
    }

    // Made, used and deleted on the thread.
    std::unique_ptr<KeltoTest::ZenthraNodeFarm> farm;
    std::unique_ptr<ArtNetNodeSim> artNet;

private:
    QThread thread;
    QObject anchor;
};

} // namespace

// The program's Zenthra and Art-Net controllers on real sockets and timers; on the peer side
// Zenthra nodes, among them one of type 6 whose first port carries RDM, and an Art-Net node at
// its address with responders on that port.
class TestStalledLoopLab : public QObject {
    Q_OBJECT

    SimThread sims;
    std::unique_ptr<Zenthra::Zenthra> zenthra;
    std::unique_ptr<ArtNet::ArtNet> artNet;

    int onlineZenthraNodes() const
    {
        int online = 0;
        for (const Zenthra::I_ZenthraDevice* device : *zenthra->devices())
            online += device->isOnline() ? 1 : 0;
        return online;
    }
    ArtNet::ArtRdmDevice* responder(int number) const
    {
        for (ArtNet::ArtRdmDevice* record : artNet->rdmDevices()) {
            if (record->uid() == uid(number))
                return record;
        }
        return nullptr;
    }
    bool respondersOnline() const
    {
        for (int n = 1; n <= kResponders; ++n) {
            if (!responder(n) || !responder(n)->online)
                return false;
        }
        return true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        KELTO_REQUIRE_LAB();
        Logging::initLogging(false);
        qRegisterMetaType<Zenthra::I_ZenthraDevice*>();
        Network::InterfaceController::Init();
        bool opened = false;
        sims.run([&] {
            sims.farm = std::make_unique<KeltoTest::ZenthraNodeFarm>();
            {
                NetLab::PeerScope peer;
                if (!sims.farm->open())
                    return;
            }
            ZenthraSimNode::Options options;
            options.link = NetLab::peerDevice(0);
            for (int n = 1; n <= kPlainNodes; ++n) {
                options.mac = ZenthraSimNode::macOf(n);
                options.typeCode = 3;
                options.layoutKind = 0;
                options.address = QHostAddress(QStringLiteral("198.18.0.%1").arg(100 + n));
                sims.farm->addNode(options);
            }
            options.mac = kNovaMac;
            options.typeCode = 6;
            options.layoutKind = 3;
            options.address = kNovaAddress;
            ZenthraSimNode* nova = sims.farm->addNode(options);
            // Port 1 carries RDM on the universe; the others do not.
            nova->setField(QStringLiteral("Port_State"), QByteArray::fromHex("0201010101010101"));
            nova->setField(QStringLiteral("Port_Universe"), QByteArray::fromHex("0506070809"));

            sims.artNet = std::make_unique<ArtNetNodeSim>();
            KeltoTest::ArtNetSimNode node;
            node.address = kNovaAddress;
            node.mac = QByteArray::fromHex("02aa00000010");
            sims.artNet->addNode(node);
            for (int n = 1; n <= kResponders; ++n)
                sims.artNet->rdm(0).addResponder(kUniverse, uid(n));
            opened = sims.artNet->isBound();
        });
        QVERIFY(opened);

        zenthra = std::make_unique<Zenthra::Zenthra>(Network::systemNetwork());
        // The device scripts give a node its port count; here the test does.
        connect(zenthra.get(), &Zenthra::I_Zenthra::deviceAdded, this, [](Zenthra::I_ZenthraDevice* device) {
            if (device->macEquals(kNovaMac))
                device->config()->getField(QStringLiteral("PORT_COUNT"))->setData(8);
        });
        artNet = std::make_unique<ArtNet::ArtNet>(Network::systemNetwork(), zenthra.get());
    }

    // Nodes live until the process ends by design; the test frees them so the leak checker
    // reports only real leaks.
    void cleanupTestCase()
    {
        artNet.reset();
        if (zenthra)
            qDeleteAll(*zenthra->devices());
        zenthra.reset();
    }

    // The event loop is blocked for 7 s (a busy wait here, a window busy for seconds in use).
    // The nodes answer each poll as ever, but no poll goes out and no reply is read meanwhile.
    // Nothing that kept answering is reported offline; a node that really stopped just before
    // is, once it was silent for 5 s of what the program could hear.
    void blockedLoopReportsNothingOffline()
    {
        QTRY_COMPARE_WITH_TIMEOUT(onlineZenthraNodes(), kPlainNodes + 1, 10000);
        artNet->sendArtPoll();
        QTRY_VERIFY_WITH_TIMEOUT(respondersOnline(), 15000);
        QCOMPARE(artNet->devices().size(), 1);

        QSignalSpy nodesOffline(zenthra.get(), &Zenthra::I_Zenthra::deviceOffline);
        QSignalSpy artNetOffline(artNet.get(), &ArtNet::I_ArtNet::ArtDeviceOffline);
        QSignalSpy respondersOffline(artNet.get(), &ArtNet::I_ArtNet::ArtRDMDeviceOffline);
        QElapsedTimer clock;
        clock.start();
        const QByteArray goneMac = ZenthraSimNode::macOf(1);
        qint64 goneLastReplyAt = -1;
        qint64 goneOfflineAt = -1;
        QObject context;
        connect(&Network::SocketController::Notifier(), &Network::PacketNotifier::ReceivedPacket, &context,
                [&](const QNetworkDatagram& datagram) {
                    const auto header = Zenthra::parseReplyHeader(datagram.data());
                    if (datagram.destinationPort() == Zenthra::kZenthraPort && header && header->mac == goneMac)
                        goneLastReplyAt = clock.elapsed();
                });
        connect(zenthra.get(), &Zenthra::I_Zenthra::deviceOffline, &context, [&](Zenthra::I_ZenthraDevice* device) {
            if (device->macEquals(goneMac))
                goneOfflineAt = clock.elapsed();
        });
        QTest::qWait(1500);

        sims.run([&] { sims.farm->node(0)->setSilent(true); });
        QTest::qWait(300); // its last reply, if one was on the way, is read
        const qint64 blockedAt = clock.elapsed();
        while (clock.elapsed() - blockedAt < kBlockedMs) {
        }

        QTRY_VERIFY_WITH_TIMEOUT(goneOfflineAt >= 0, 10000);
        // Time enough for any node or responder aged by the stall to be reported.
        QTest::qWait(5500);
        QCOMPARE(nodesOffline.size(), 1);
        QCOMPARE(artNetOffline.size(), 0);
        QCOMPARE(respondersOffline.size(), 0);
        QCOMPARE(onlineZenthraNodes(), kPlainNodes);
        QVERIFY(respondersOnline());
        // 5 s of silence heard: the 7 s blocked count only until the stall showed (at most 0.5 s).
        const qint64 silence = goneOfflineAt - goneLastReplyAt;
        qInfo("offline %lld ms after its last reply, %d ms of them blocked", silence, kBlockedMs);
        QVERIFY(silence - kBlockedMs >= 4450 && silence - kBlockedMs <= 5150);

        // A responder that really went away is still reported, 4 s after it was last listed.
        sims.run([&] { sims.artNet->rdm(0).unlist(kUniverse, uid(2)); });
        QTRY_VERIFY_WITH_TIMEOUT(!responder(2)->online, 8000);
        QVERIFY(responder(1)->online);
        QVERIFY(responder(3)->online);
        QCOMPARE(artNetOffline.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestStalledLoopLab)
#include "nstst_StalledLoop.moc"
