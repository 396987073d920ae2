// netlab: --links 1 --peer-ips 1
#include "ArtNet/ArtNet.h"
#include "ArtNet/Device/ArtRdmDevice.h"
#include "Logging/Logging.h"
#include "Network/I_NetworkAccess.h"
#include "Network/InterfaceController.h"
#include "RDM/ParameterDecoding.h"
#include "RDM/ParameterDictionary.h"
#include "RDM/RDMProcessor.h"
#include "Zenthra/Zenthra.h"
#include "common/LogCapture.h"
#include "common/NetLab.h"
#include "sim/ArtNetNodeSim.h"
#include "sim/ZenthraNodeFarm.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace KeltoManager::ArtNet;
using KeltoManager::RDM::DecodedNumber;
using KeltoManager::RDM::DecodedText;
using KeltoManager::RDM::RDMProcessor;
using KeltoManager::RDM::StoredBytes;
using KeltoManager::Zenthra::I_ZenthraDevice;
using KeltoTest::ArtNetNodeSim;
using KeltoTest::ArtNetSimNode;
using KeltoTest::NetLab;
using KeltoTest::RdmSimResponder;
using KeltoTest::ZenthraNodeFarm;
using KeltoTest::ZenthraSimNode;
namespace E120 = KeltoTest::E120;

namespace {

const QHostAddress kNodeAddress(QStringLiteral("198.18.0.10"));
constexpr quint16 kUniverse = 0x0005;
constexpr int kResponders = 3;

QByteArray uid(int n) { return RdmSimResponder::numberedUid(quint32(n)); }

} // namespace

// The RDM engine on the real Art-Net controller and sockets: a Zenthra node of type 6 with
// one RDM port, and the Art-Net node at the same address with simulated responders on it,
// both on the lab's peer side. Everything runs on its own timers.
class TestRdmEngineLab : public QObject {
    Q_OBJECT

    ZenthraNodeFarm farm;
    std::unique_ptr<ArtNetNodeSim> sim;
    QList<RdmSimResponder*> simulated;
    std::unique_ptr<KeltoManager::Zenthra::Zenthra> zenthra;
    std::unique_ptr<ArtNet> controller;
    std::unique_ptr<RDMProcessor> engine;
    std::unique_ptr<QSignalSpy> newDevices;

    ArtRdmDevice* responder(int n) const
    {
        for (ArtRdmDevice* record : controller->rdmDevices()) {
            if (record->uid() == uid(n))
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
        nova->setField(QStringLiteral("Port_State"), QByteArray::fromHex("0201010101010101"));
        nova->setField(QStringLiteral("Port_Universe"), QByteArray::fromHex("0506070809"));

        sim = std::make_unique<ArtNetNodeSim>();
        QVERIFY(sim->isBound());
        ArtNetSimNode node;
        node.address = kNodeAddress;
        node.mac = QByteArray::fromHex("02aa00000010");
        sim->addNode(node);
        for (int n = 1; n <= kResponders; ++n)
            simulated.append(sim->rdm(0).addResponder(kUniverse, uid(n)));

        zenthra = std::make_unique<KeltoManager::Zenthra::Zenthra>(KeltoManager::Network::systemNetwork());
        zenthra->setPollInterval(200);
        connect(zenthra.get(), &KeltoManager::Zenthra::I_Zenthra::deviceAdded, this,
                [](I_ZenthraDevice* device) { device->config()->getField(QStringLiteral("PORT_COUNT"))->setData(8); });
        controller = std::make_unique<ArtNet>(KeltoManager::Network::systemNetwork(), zenthra.get());
        KeltoManager::RDM::BuildParameterTables();
        engine = std::make_unique<RDMProcessor>(*controller);
        newDevices = std::make_unique<QSignalSpy>(engine.get(), &RDMProcessor::NewDevice);
    }

    void cleanupTestCase()
    {
        engine.reset();
        controller.reset();
        if (zenthra)
            qDeleteAll(*zenthra->devices());
        zenthra.reset();
    }

    void respondersAreFoundAndFetched()
    {
        KeltoTest::LogCapture log("RDM");
        QTRY_VERIFY_WITH_TIMEOUT(!zenthra->devices()->isEmpty(), 5000);
        controller->sendArtPoll();
        QTRY_COMPARE_WITH_TIMEOUT(newDevices->size(), kResponders, 8000);
        QCOMPARE(log.messages(spdlog::level::info).count(QStringLiteral("NEW RDM DEVICE")), kResponders);

        for (int n = 1; n <= kResponders; ++n) {
            ArtRdmDevice* record = responder(n);
            QVERIFY(record);
            QTRY_VERIFY_WITH_TIMEOUT(record->config()->hasField(QStringLiteral("Device Label")), 5000);
            QCOMPARE(StoredBytes(*record->config(), QStringLiteral("Device Info")).size(), 19);
            QCOMPARE(DecodedText(*record->config(), QStringLiteral("Device Label")), QStringLiteral("Sim responder"));
        }
        const KeltoManager::RDM::RDMDeviceModel* model = engine->FindDeviceModel(responder(1));
        QVERIFY(model);
        QCOMPARE(engine->FindDeviceModel(responder(3)), model);
        QTRY_VERIFY_WITH_TIMEOUT(model->personalitiesComplete(), 5000);
        QCOMPARE(model->manufacturerLabel, QStringLiteral("Sim Lighting"));
        QCOMPARE(model->modelDescription, QStringLiteral("Sim Spot 300"));
        // One model: its parameters were asked of one responder, or of a few at most while
        // the first answer was on its way, never of all three each time.
        int labelRequests = 0;
        for (RdmSimResponder* each : qAsConst(simulated))
            labelRequests += each->requestsFor(E120::DmxPersonalityDescription);
        QVERIFY2(labelRequests < 3 * kResponders, qPrintable(QString::number(labelRequests)));
    }

    void respondersArePolled()
    {
        const int before = simulated[1]->requestsFor(E120::DeviceInfo);
        engine->PollDevices();
        QTRY_COMPARE_WITH_TIMEOUT(simulated[1]->requestsFor(E120::DeviceInfo), before + 1, 3000);
        QTRY_VERIFY_WITH_TIMEOUT(engine->messagesOf(responder(2))->isEmpty(), 3000);
    }

    void identifyOneResponder()
    {
        engine->RDMIdentifyDevice(responder(2), true);
        QTRY_VERIFY_WITH_TIMEOUT(simulated[1]->identifying(), 3000);
        QVERIFY(!simulated[0]->identifying());
        engine->QueueDeviceIdentifying();
        QTRY_COMPARE_WITH_TIMEOUT(StoredBytes(*responder(2)->config(), QStringLiteral("Identify Device")),
                                  QByteArray(1, '\x01'), 3000);
        engine->RDMIdentifyDevice(responder(2), false);
        QTRY_VERIFY_WITH_TIMEOUT(!simulated[1]->identifying(), 3000);
    }

    // Written, then read back from what the responder reports.
    void writeLabelAndStartAddress()
    {
        ArtRdmDevice* record = responder(3);
        engine->SetRDMConfigString(record, E120::DeviceLabel, QStringLiteral("Truss 3 left"));
        engine->SetRDMConfigInt(record, E120::DmxStartAddress, 101);
        QTRY_COMPARE_WITH_TIMEOUT(simulated[2]->label(), QByteArray("Truss 3 left"), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(simulated[2]->startAddress(), quint16(101), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(DecodedNumber(*record->config(), QStringLiteral("DMX Start Address")), 101u, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(DecodedText(*record->config(), QStringLiteral("Device Label")),
                                  QStringLiteral("Truss 3 left"), 3000);
        QCOMPARE(simulated[0]->label(), QByteArray("Sim responder"));
        QCOMPARE(DecodedNumber(*responder(1)->config(), QStringLiteral("DMX Start Address")), 1u);
    }
};

QTEST_GUILESS_MAIN(TestRdmEngineLab)
#include "nstst_RdmEngine.moc"
