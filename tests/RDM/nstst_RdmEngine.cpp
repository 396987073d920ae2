// netlab: --links 1 --peer-ips 1
#include "ArtNet/Device/ArtRdmDevice.h"
#include "Logging/Logging.h"
#include "Network/InterfaceController.h"
#include "RDM/ParameterDecoding.h"
#include "RDM/ParameterDictionary.h"
#include "RDM/RDMProcessor.h"
#include "common/LogCapture.h"
#include "common/NetLab.h"
#include "sim/RdmLabRig.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace KeltoManager::ArtNet;
using KeltoManager::RDM::DecodedNumber;
using KeltoManager::RDM::DecodedText;
using KeltoManager::RDM::RDMProcessor;
using KeltoManager::RDM::StoredBytes;
using KeltoTest::RdmSimResponder;
namespace E120 = KeltoTest::E120;

namespace {

// The tests give each responder a part: 1 stays unchanged for comparison, 2 is polled and
// identified, 3 is written to.
constexpr int kResponders = 3;

} // namespace

// The RDM engine on the real Art-Net controller and sockets, in front of simulated
// responders behind a Zenthra node's RDM port on the lab's peer side. Everything runs on
// its own timers.
class TestRdmEngineLab : public QObject {
    Q_OBJECT

    KeltoTest::RdmLabRig rig;
    // Holds a reference to the rig's controller. Declared after the rig, it is destroyed before
    // it; cleanupTestCase already drops it earlier.
    std::unique_ptr<RDMProcessor> engine;
    std::unique_ptr<QSignalSpy> newDevices;

    // Counts from 1, while rig.simulated counts from 0: responder(2) is the engine's record of
    // rig.simulated[1].
    ArtRdmDevice* responder(int n) const { return rig.responder(n); }

private Q_SLOTS:
    void initTestCase()
    {
        KELTO_REQUIRE_LAB();
        KeltoManager::Logging::initLogging(false);
        KeltoManager::Network::InterfaceController::Init();
        QVERIFY(rig.open(kResponders));
        KeltoManager::RDM::BuildParameterTables();
        engine = std::make_unique<RDMProcessor>(*rig.controller);
        // Attached before the event loop runs again, so no NewDevice signal is missed by the count
        // in the first test.
        newDevices = std::make_unique<QSignalSpy>(engine.get(), &RDMProcessor::NewDevice);
    }

    void cleanupTestCase() { engine.reset(); }

    // The later tests use the records found here, so this one has to run first.
    void respondersAreFoundAndFetched()
    {
        KeltoTest::LogCapture log("RDM");
        QTRY_VERIFY_WITH_TIMEOUT(!rig.zenthra->devices()->isEmpty(), 5000);
        // Asks at once instead of waiting for the controller's own poll timer.
        rig.controller->sendArtPoll();
        QTRY_COMPARE_WITH_TIMEOUT(newDevices->size(), kResponders, 8000);
        QCOMPARE(log.messages(spdlog::level::info).count(QStringLiteral("NEW RDM DEVICE")), kResponders);

        for (int n = 1; n <= kResponders; ++n) {
            ArtRdmDevice* record = responder(n);
            QVERIFY(record);
            // Once the label is stored, the Device Info checked next must be there as well; it
            // gets no wait of its own.
            QTRY_VERIFY_WITH_TIMEOUT(record->config()->hasField(QStringLiteral("Device Label")), 5000);
            // 19 bytes is the full length of a DEVICE_INFO reply, so a cut or padded one fails.
            QCOMPARE(StoredBytes(*record->config(), QStringLiteral("Device Info")).size(), 19);
            QCOMPARE(DecodedText(*record->config(), QStringLiteral("Device Label")), QStringLiteral("Sim responder"));
        }
        const KeltoManager::RDM::RDMDeviceModel* model = engine->FindDeviceModel(responder(1));
        QVERIFY(model);
        // Responders of the same type share one model object, so the pointers themselves must be
        // equal.
        QCOMPARE(engine->FindDeviceModel(responder(3)), model);
        QTRY_VERIFY_WITH_TIMEOUT(model->personalitiesComplete(), 5000);
        QCOMPARE(model->manufacturerLabel, QStringLiteral("Sim Lighting"));
        QCOMPARE(model->modelDescription, QStringLiteral("Sim Spot 300"));
        // One model: its parameters were asked of one responder, or of a few at most while
        // the first answer was on its way, never of all three each time.
        int labelRequests = 0;
        for (RdmSimResponder* each : qAsConst(rig.simulated))
            labelRequests += each->requestsFor(E120::DmxPersonalityDescription);
        // The sum over all three simulated responders must stay below 3 * 3 = 9.
        QVERIFY2(labelRequests < 3 * kResponders, qPrintable(QString::number(labelRequests)));
    }

    void respondersArePolled()
    {
        // The count is taken first because fetching has already asked for DEVICE_INFO; the poll
        // must add exactly one request.
        const int before = rig.simulated[1]->requestsFor(E120::DeviceInfo);
        engine->PollDevices();
        QTRY_COMPARE_WITH_TIMEOUT(rig.simulated[1]->requestsFor(E120::DeviceInfo), before + 1, 3000);
        // An empty list shows that the engine has matched the replies and has nothing outstanding
        // for this responder.
        QTRY_VERIFY_WITH_TIMEOUT(engine->messagesOf(responder(2))->isEmpty(), 3000);
    }

    void identifyOneResponder()
    {
        engine->RDMIdentifyDevice(responder(2), true);
        QTRY_VERIFY_WITH_TIMEOUT(rig.simulated[1]->identifying(), 3000);
        QVERIFY(!rig.simulated[0]->identifying());
        // The simulator has already changed by now; this asks for the state, so that the engine's
        // record shows it too.
        engine->QueueDeviceIdentifying();
        QTRY_COMPARE_WITH_TIMEOUT(StoredBytes(*responder(2)->config(), QStringLiteral("Identify Device")),
                                  QByteArray(1, '\x01'), 3000);
        // Switched off again, so the responder is left as it was found.
        engine->RDMIdentifyDevice(responder(2), false);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.simulated[1]->identifying(), 3000);
    }

    // Written, then read back from what the responder reports.
    void writeLabelAndStartAddress()
    {
        ArtRdmDevice* record = responder(3);
        // Both writes are queued without waiting for the first to finish, so neither may displace
        // the other.
        engine->SetRDMConfigString(record, E120::DeviceLabel, QStringLiteral("Truss 3 left"));
        engine->SetRDMConfigInt(record, E120::DmxStartAddress, 101);
        QTRY_COMPARE_WITH_TIMEOUT(rig.simulated[2]->label(), QByteArray("Truss 3 left"), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.simulated[2]->startAddress(), quint16(101), 3000);
        // The test sends no GET of its own: after a write the engine has to bring its record up to
        // date by itself.
        QTRY_COMPARE_WITH_TIMEOUT(DecodedNumber(*record->config(), QStringLiteral("DMX Start Address")), 101u, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(DecodedText(*record->config(), QStringLiteral("Device Label")),
                                  QStringLiteral("Truss 3 left"), 3000);
        // Responder 1 still has its first label and start address 1, so the writes reached only
        // the responder they were meant for.
        QCOMPARE(rig.simulated[0]->label(), QByteArray("Sim responder"));
        QCOMPARE(DecodedNumber(*responder(1)->config(), QStringLiteral("DMX Start Address")), 1u);
    }
};

// No GUI is needed, but the sockets and timers need the event loop of the application object made
// here.
QTEST_GUILESS_MAIN(TestRdmEngineLab)
#include "nstst_RdmEngine.moc"
