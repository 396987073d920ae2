// netlab: --links 1 --peer-ips 1
#include "ArtNet/Device/ArtRdmDevice.h"
#include "Logging/Logging.h"
#include "Network/InterfaceController.h"
#include "RDM/ParameterDictionary.h"
#include "RDM/RDMProcessor.h"
#include "USB/USBNode.h"
#include "USB/USBNodeMode.h"
#include "common/CustomPidForm.h"
#include "common/FakeDialogs.h"
#include "common/GuiTestMain.h"
#include "common/NetLab.h"
#include "common/UsbInterfaceRig.h"
#include "sim/RdmLabRig.h"

#include <QtTest>

#include <functional>
#include <memory>

using KeltoManager::ArtNet::ArtRdmDevice;
using KeltoManager::RDM::RDMProcessor;
using KeltoManager::UI::CustomPID;
using KeltoTest::describeResponseWindows;
using KeltoTest::fillCustomPid;
using KeltoTest::pressCustomPid;
using KeltoTest::RdmSimResponder;
namespace E120 = KeltoTest::E120;

namespace {

// Response windows show the answer's data as hex digits, so the expected text is converted the
// same way.
const QString kSimLabel = QString::fromLatin1(QByteArray("Sim responder").toHex());
constexpr int kResponders = 2;

// One way to the simulated responders: its engine, its records and its simulators.
struct Road {
    // Not owned. The engines belong to the test class and must outlive each use of the road.
    RDMProcessor* engine = nullptr;
    // Numbers count from 1. The result is null until the responder has been discovered, which
    // initTestCase waits for.
    std::function<ArtRdmDevice*(int number)> responder;
    // Hands the numbered simulator to the callback, so a test can read or change it without
    // knowing which road it sits on.
    std::function<void(int number, const std::function<void(RdmSimResponder&)>& change)> withSim;
    // Responder 1 stops answering, or answers again.
    std::function<void(bool silent)> silence;
};

} // namespace

// The custom PID dialog on the real RDM engine, in front of simulated responders on both of
// the program's roads: behind an Art-Net node on the lab's peer side, and behind a USB
// interface on a simulated line.
class TestCustomPIDLab : public QObject {
    Q_OBJECT

    KeltoTest::RdmLabRig artnetRig;
    // Declared after the rig whose controller it refers to. Members are destroyed in reverse
    // order, so the engine goes first.
    std::unique_ptr<RDMProcessor> artnetEngine;
    std::unique_ptr<KeltoTest::UsbInterfaceRig> usbRig;
    // Points to an interface added to usbRig and is not to be used once that rig is reset.
    KeltoTest::UsbInterfaceSim* usbSim = nullptr;
    std::unique_ptr<RDMProcessor> usbEngine;
    // The keys are the strings that addRoads puts in its "road" column; the two must stay the
    // same.
    QHash<QString, Road> roads;
    KeltoTest::FakeDialogs dialogs;
    // Each critical message as "title / text", in the order shown. Emptied before each test row.
    QStringList boxes;

    static void addRoads()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("Art-Net") << "Art-Net";
        QTest::newRow("USB") << "USB";
    }

    // Gives the road of the current data row. An unknown name would yield a default Road with a
    // null engine and empty functions, so each name in addRoads needs an entry in roads.
    Road road()
    {
        QFETCH(QString, road);
        return roads.value(road);
    }

    // A dialog for the responder whose request is filled in and sent.
    static CustomPID* send(const Road& road, int responder, int tab, const QString& pid, const QString& value, bool isSet)
    {
        // Created without a parent; cleanup closes whatever dialogs and response windows a test
        // leaves open.
        auto* dialog = new CustomPID(road.responder(responder), *road.engine);
        dialog->show();
        fillCustomPid(*dialog, tab, pid, value);
        pressCustomPid(*dialog, isSet);
        return dialog;
    }

    // Reads the address from the simulator itself, not from the program's record of the device.
    // The callback writes to a local variable, so withSim has to run it before returning.
    static quint16 startAddress(const Road& road, int responder)
    {
        quint16 address = 0;
        road.withSim(responder, [&address](RdmSimResponder& sim) { address = sim.startAddress(); });
        return address;
    }

private Q_SLOTS:
    void initTestCase()
    {
        KELTO_REQUIRE_LAB();
        KeltoTest::UsbInterfaceRig::quietLogs();
        KeltoManager::Network::InterfaceController::Init();
        KeltoManager::RDM::BuildParameterTables();
        // Critical messages are collected instead of shown; a real modal box would stop the test
        // until someone closed it.
        dialogs.onCritical = [this](const QString& title, const QString& text) { boxes.append(title + " / " + text); };

        QVERIFY(artnetRig.open(kResponders));
        artnetEngine = std::make_unique<RDMProcessor>(*artnetRig.controller);
        // Responder numbers start at 1 while the simulator list starts at 0, hence n - 1;
        // silencing index 0 therefore silences responder 1.
        roads.insert(QStringLiteral("Art-Net"),
                     Road{ artnetEngine.get(), [this](int n) { return artnetRig.responder(n); },
                           [this](int n, const std::function<void(RdmSimResponder&)>& change) { change(*artnetRig.simulated[n - 1]); },
                           [this](bool silent) { artnetRig.sim->setSilent(0, silent); } });

        usbRig = std::make_unique<KeltoTest::UsbInterfaceRig>();
        usbSim = &usbRig->addInterface(QStringLiteral("A1"));
        QVERIFY(!usbSim->portPath().isEmpty());
        // The uids come from the same helper that the lookups below use, so number n finds its
        // record by uid.
        for (int n = 1; n <= kResponders; ++n)
            usbSim->line().addResponder(KeltoTest::RdmLabRig::uid(n));
        usbEngine = std::make_unique<RDMProcessor>(usbRig->controller);
        QVERIFY(KeltoTest::UsbInterfaceRig::open(usbRig->node(QStringLiteral("A1")), KeltoManager::USB::RdmOnly));
        roads.insert(QStringLiteral("USB"),
                     Road{ usbEngine.get(), [this](int n) { return usbRig->responder(KeltoTest::RdmLabRig::uid(n)); },
                           [this](int n, const std::function<void(RdmSimResponder&)>& change) {
                               usbSim->line().withResponder(KeltoTest::RdmLabRig::uid(n), change);
                           },
                           // Off the line and back: the worker keeps it listed meanwhile.
                           [this](bool silent) {
                               const QByteArray uid = KeltoTest::RdmLabRig::uid(1);
                               if (silent)
                                   usbSim->line().removeResponder(uid);
                               else
                                   usbSim->line().addResponder(uid);
                           } });

        QTRY_VERIFY_WITH_TIMEOUT(!artnetRig.zenthra->devices()->isEmpty(), 5000);
        artnetRig.controller->sendArtPoll();
        // Both roads must be complete before the first test. The record alone is not enough:
        // window and message titles contain the device label, so its field must have been read
        // too.
        for (const Road& each : qAsConst(roads)) {
            for (int n = 1; n <= kResponders; ++n) {
                QTRY_VERIFY_WITH_TIMEOUT(each.responder(n), KeltoTest::UsbInterfaceRig::kWaitMs);
                QTRY_VERIFY_WITH_TIMEOUT(each.responder(n)->config()->hasField(QStringLiteral("Device Label")), 5000);
            }
        }
    }

    void cleanupTestCase()
    {
        // Each engine goes before the rig whose controller it refers to. From here on the engine
        // pointers held in roads are no longer valid.
        usbEngine.reset();
        usbRig.reset();
        artnetEngine.reset();
    }

    void init() { boxes.clear(); }

    void cleanup() { KeltoTest::closeCustomPidWindows(); }

    void getWithAck_data() { addRoads(); }
    void getWithAck()
    {
        // Tab 3 is the raw one; with no value given, the GET carries no data.
        send(road(), 1, 3, QStringLiteral("0x0082"), QString(), false);
        QTRY_COMPARE_WITH_TIMEOUT(describeResponseWindows(),
                                  QStringList{ "Sim responder | 0x82 | GET RESPONSE | ACK | " + kSimLabel }, 3000);
        QVERIFY(boxes.isEmpty());
    }

    void setWithAck_data() { addRoads(); }
    void setWithAck()
    {
        // Responder 2 is the one changed, because the rigs live through all tests and others
        // expect responder 1 to stay at start address 1.
        const Road each = road();
        send(each, 2, 1, QStringLiteral("0x00F0"), QStringLiteral("0x0021"), true);
        QTRY_COMPARE_WITH_TIMEOUT(describeResponseWindows(), QStringList{ "Sim responder | 0xf0 | SET RESPONSE | ACK | " }, 3000);
        QCOMPARE(startAddress(each, 2), quint16(0x21));
        // The neighbour's address is checked as well, so a request that reached the wrong
        // responder does not pass.
        QCOMPARE(startAddress(each, 1), quint16(1));
    }

    void nackWithItsReason_data() { addRoads(); }
    void nackWithItsReason()
    {
        const Road each = road();
        // Arranged before sending, so that the refusal is already in place when the SET arrives.
        // The reason comes back as two bytes, high byte first, and is shown as 0006.
        each.withSim(1, [](RdmSimResponder& sim) { sim.nackNext(E120::DmxStartAddress, E120::NrDataOutOfRange); });
        send(each, 1, 1, QStringLiteral("0x00F0"), QStringLiteral("600"), true);
        QTRY_COMPARE_WITH_TIMEOUT(describeResponseWindows(),
                                  QStringList{ "Sim responder | 0xf0 | SET RESPONSE | NACK | 0006" }, 3000);
        // A refused SET must leave the simulator's address as it was.
        QCOMPARE(startAddress(each, 1), quint16(1));
    }

    // The responder stops answering for a while: the request times out after the engine's 2 s.
    void timeout_data() { addRoads(); }
    void timeout()
    {
        // The silence has to begin before the request goes out. The 5 s allowed below leave room
        // for the engine's 2 s, and the responder is brought back because later rows and tests
        // need its answers.
        const Road each = road();
        each.silence(true);
        send(each, 1, 0, QStringLiteral("0x1000"), QStringLiteral("1"), true);
        QTRY_COMPARE_WITH_TIMEOUT(boxes,
                                  QStringList{ "Message Timeout - Sim responder / Custom RDM message timeout. PID: 0x1000\nPlease try again." },
                                  5000);
        each.silence(false);
        QVERIFY(describeResponseWindows().isEmpty());
    }

    // The same request again while the first waits: refused at once; the first is answered.
    void refusedRequest_data() { addRoads(); }
    void refusedRequest()
    {
        // No events are processed between this request and the second press, so the first is
        // certain to be still unanswered when the same one is tried again.
        CustomPID* dialog = send(road(), 1, 3, QStringLiteral("0x0081"), QString(), false);
        pressCustomPid(*dialog, false);
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().startsWith(QStringLiteral("Request Not Sent - Sim responder / ")), qPrintable(boxes.first()));
        const QString manufacturer = QString::fromLatin1(QByteArray("Sim Lighting").toHex());
        QTRY_COMPARE_WITH_TIMEOUT(describeResponseWindows(),
                                  QStringList{ "Sim responder | 0x81 | GET RESPONSE | ACK | " + manufacturer }, 3000);
        // Counted again after the answer: the refusal stays the only box, so the first request
        // neither failed nor timed out.
        QCOMPARE(boxes.size(), 1);
    }
};

KELTO_GUI_TEST_MAIN(TestCustomPIDLab)
#include "nstst_CustomPID.moc"
