// netlab: --links 1 --peer-ips 1
#include "ArtNet/Device/ArtRdmDevice.h"
#include "Logging/Logging.h"
#include "Network/InterfaceController.h"
#include "RDM/ParameterDecoding.h"
#include "RDM/ParameterDictionary.h"
#include "RDM/RDMProcessor.h"
#include "UI/MessageBoxes/MessageBoxes.h"
#include "common/CustomPidForm.h"
#include "common/GuiTestMain.h"
#include "common/NetLab.h"
#include "sim/RdmLabRig.h"

#include <QtTest>

#include <memory>

using KeltoManager::ArtNet::ArtRdmDevice;
using KeltoManager::RDM::RDMProcessor;
using KeltoManager::UI::CustomPID;
using KeltoTest::describeResponseWindows;
using KeltoTest::fillCustomPid;
using KeltoTest::pressCustomPid;
namespace E120 = KeltoTest::E120;

namespace {

const QString kSimLabel = QString::fromLatin1(QByteArray("Sim responder").toHex());

} // namespace

// The custom PID dialog on the real RDM engine and Art-Net controller, in front of simulated
// responders behind an Art-Net node on the lab's peer side.
class TestCustomPIDLab : public QObject {
    Q_OBJECT

    KeltoTest::RdmLabRig rig;
    std::unique_ptr<RDMProcessor> engine;
    QStringList boxes;

    // A dialog for the responder whose request is filled in and sent.
    void send(int responder, int tab, const QString& pid, const QString& value, bool isSet)
    {
        auto* dialog = new CustomPID(rig.responder(responder), *engine);
        dialog->show();
        fillCustomPid(*dialog, tab, pid, value);
        pressCustomPid(*dialog, isSet);
    }

private Q_SLOTS:
    void initTestCase()
    {
        KELTO_REQUIRE_LAB();
        KeltoManager::Logging::initLogging(false);
        KeltoManager::Network::InterfaceController::Init();
        QVERIFY(rig.open(2));
        KeltoManager::RDM::BuildParameterTables();
        engine = std::make_unique<RDMProcessor>(*rig.controller);
        KeltoManager::UI::MessageBoxes::setCriticalHandler(
            [this](const QString& title, const QString& text) { boxes.append(title + " / " + text); });

        QTRY_VERIFY_WITH_TIMEOUT(!rig.zenthra->devices()->isEmpty(), 5000);
        rig.controller->sendArtPoll();
        for (int n = 1; n <= 2; ++n) {
            QTRY_VERIFY_WITH_TIMEOUT(rig.responder(n), 8000);
            QTRY_VERIFY_WITH_TIMEOUT(rig.responder(n)->config()->hasField(QStringLiteral("Device Label")), 5000);
        }
    }

    void cleanupTestCase()
    {
        KeltoManager::UI::MessageBoxes::setCriticalHandler({});
        engine.reset();
    }

    void init() { boxes.clear(); }

    void cleanup() { KeltoTest::closeCustomPidWindows(); }

    void getWithAck()
    {
        send(1, 3, QStringLiteral("0x0082"), QString(), false);
        QTRY_COMPARE_WITH_TIMEOUT(describeResponseWindows(),
                                  QStringList{ "Sim responder | 0x82 | GET RESPONSE | ACK | " + kSimLabel }, 3000);
        QVERIFY(boxes.isEmpty());
    }

    void setWithAck()
    {
        send(2, 1, QStringLiteral("0x00F0"), QStringLiteral("0x0021"), true);
        QTRY_COMPARE_WITH_TIMEOUT(describeResponseWindows(), QStringList{ "Sim responder | 0xf0 | SET RESPONSE | ACK | " }, 3000);
        QCOMPARE(rig.simulated[1]->startAddress(), quint16(0x21));
        QCOMPARE(rig.simulated[0]->startAddress(), quint16(1));
    }

    void nackWithItsReason()
    {
        rig.simulated[0]->nackNext(E120::DmxStartAddress, E120::NrDataOutOfRange);
        send(1, 1, QStringLiteral("0x00F0"), QStringLiteral("600"), true);
        QTRY_COMPARE_WITH_TIMEOUT(describeResponseWindows(),
                                  QStringList{ "Sim responder | 0xf0 | SET RESPONSE | NACK | 0006" }, 3000);
        QCOMPARE(rig.simulated[0]->startAddress(), quint16(1));
    }

    // The node stops answering for a while: the request times out after the engine's 2 s.
    void timeout()
    {
        rig.sim->setSilent(0, true);
        send(1, 0, QStringLiteral("0x1000"), QStringLiteral("1"), true);
        QTRY_COMPARE_WITH_TIMEOUT(boxes,
                                  QStringList{ "Message Timeout - Sim responder / Custom RDM message timeout. PID: 0x1000\nPlease try again." },
                                  5000);
        rig.sim->setSilent(0, false);
        QVERIFY(describeResponseWindows().isEmpty());
    }

    // The same request again while the first waits: refused at once; the first is answered.
    void refusedRequest()
    {
        auto* dialog = new CustomPID(rig.responder(1), *engine);
        dialog->show();
        fillCustomPid(*dialog, 3, QStringLiteral("0x0081"), QString());
        pressCustomPid(*dialog, false);
        pressCustomPid(*dialog, false);
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().startsWith(QStringLiteral("Request Not Sent - Sim responder / ")), qPrintable(boxes.first()));
        const QString manufacturer = QString::fromLatin1(QByteArray("Sim Lighting").toHex());
        QTRY_COMPARE_WITH_TIMEOUT(describeResponseWindows(),
                                  QStringList{ "Sim responder | 0x81 | GET RESPONSE | ACK | " + manufacturer }, 3000);
        QCOMPARE(boxes.size(), 1);
    }
};

KELTO_GUI_TEST_MAIN(TestCustomPIDLab)
#include "nstst_CustomPID.moc"
