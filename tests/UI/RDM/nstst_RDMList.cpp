// netlab: --links 1 --peer-ips 1
#include "ArtNet/Device/ArtRdmDevice.h"
#include "Logging/Logging.h"
#include "Network/InterfaceController.h"
#include "UI/ModularList/UIModularList.h"
#include "UI/Painting/TintedPixmaps.h"
#include "UI/RDM/RDMList.h"
#include "common/GuiTestMain.h"
#include "common/NetLab.h"
#include "common/RdmListFixture.h"
#include "sim/RdmLabRig.h"

#include <QComboBox>
#include <QLabel>
#include <QTreeWidget>

#include <memory>

using KeltoManager::ArtNet::ArtRdmDevice;
using KeltoManager::UI::RDMList;
using KeltoTest::RdmListFixture;
namespace Col = KeltoTest::RdmColumn;
namespace E120 = KeltoTest::E120;

namespace {

// Responders are numbered from 1 in these tests, while rig.simulated counts from 0, so row(2) and
// responder(2) belong to rig.simulated[1].
constexpr int kResponders = 3;
// Responder 3 refuses every write.
constexpr int kRefusing = 3;
// An upper limit and not a delay: the QTRY macros go on as soon as their condition holds.
constexpr int kWaitMs = 6000;

} // namespace

// The RDM tab's list on the real Art-Net controller and sockets, in front of the project's
// Art-Net node simulator with responders behind a Zenthra node's RDM port, on the lab's peer
// side. Everything runs on its own timers; the lists are shown offscreen.
class TestRDMListLab : public QObject {
    Q_OBJECT

    KeltoTest::RdmLabRig rig;
    std::unique_ptr<RdmListFixture> fx;

    ArtRdmDevice* responder(int n) const { return rig.responder(n); }
    QTreeWidgetItem* row(int n) const { return fx->rowOf(responder(n)); }
    // Gives a placeholder while the responder or its row does not exist yet, so a QTRY comparison
    // can keep polling during discovery without touching a null row.
    QString shown(int n, int column) const
    {
        return responder(n) && row(n) ? fx->shown(responder(n), column) : QStringLiteral("<no row>");
    }
    // A mismatch in QCOMPARE returns from this helper and not from the test that called it; the
    // test goes on with the failure recorded.
    void select(int n)
    {
        fx->press(responder(n));
        QCOMPARE(fx->list->selectedDevice(), responder(n));
    }

private Q_SLOTS:
    void initTestCase()
    {
        KELTO_REQUIRE_LAB();
        Q_INIT_RESOURCE(keltoresources);
        KeltoManager::Logging::initLogging(false);
        KeltoManager::Network::InterfaceController::Init();
        QVERIFY(rig.open(kResponders));
        // Set before the list exists, so each write a later test makes to this responder meets the
        // refusal.
        rig.simulated[kRefusing - 1]->refuseSets(E120::NrWriteProtect);
        // One fixture serves the whole class. Values written in one test are still there in the
        // next, which is why the tests work on different responders.
        fx = std::make_unique<RdmListFixture>(*rig.controller);
    }

    // Drops the lists while the controller they were built on is still alive in the rig.
    void cleanupTestCase() { fx.reset(); }

    // Has to stay the first test. Qt Test runs the slots in the order they are declared, and the
    // later ones use row(n) without waiting for discovery.
    void listFills()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!rig.zenthra->devices()->isEmpty(), 5000);
        rig.controller->sendArtPoll();
        for (int n = 1; n <= kResponders; ++n) {
            QTRY_COMPARE_WITH_TIMEOUT(shown(n, Col::Label), QStringLiteral("Sim responder (editable)"), kWaitMs);
            QTRY_COMPARE_WITH_TIMEOUT(shown(n, Col::Mode), QStringLiteral("Standard (editable)"), kWaitMs);
            QTRY_COMPARE_WITH_TIMEOUT(shown(n, Col::Address), QStringLiteral("1 (editable)"), kWaitMs);
            // Read without waiting, so these columns must be filled by the time label, mode and
            // address are editable. The range is start to start + footprint - 1: 1 + 16 - 1 = 16.
            QCOMPARE(row(n)->text(Col::Footprint), QStringLiteral("16 [1-16]"));
            QCOMPARE(row(n)->text(Col::Manufacturer), QStringLiteral("Sim Lighting"));
            QCOMPARE(row(n)->text(Col::Model), QStringLiteral("Sim Spot 300"));
        }
        QCOMPARE(row(2)->text(Col::Uid), QStringLiteral("7A:70:00:00:00:02"));
    }

    // Each change reaches the responder and comes back from it into the row.
    void labelPersonalityAndStartAddress()
    {
        select(1);
        // A panel value coming in shows that the requests made by the selection are being answered
        // before the edits begin.
        QTRY_COMPARE_WITH_TIMEOUT(fx->panelRow("Lamp Hours")->text(1), QStringLiteral("567"), kWaitMs);

        RdmListFixture::edit(*fx->devices, row(1), Col::Label, QStringLiteral("Truss 1 left"));
        // The wait is on the responder because the row shows the typed text at once, which proves
        // nothing about the write.
        QTRY_COMPARE_WITH_TIMEOUT(rig.simulated[0]->label(), QByteArray("Truss 1 left"), kWaitMs);

        QComboBox* combo = RdmListFixture::openCombo(*fx->devices, row(1), Col::Mode);
        QVERIFY(combo);
        RdmListFixture::choose(combo, QStringLiteral("Extended"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.simulated[0]->personality(), quint8(2), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(row(1)->text(Col::Mode), QStringLiteral("Extended"), kWaitMs);
        // The second personality takes 24 slots, so from address 1 the range ends at 1 + 24 - 1 =
        // 24. The new footprint can only come from a fresh read after the write.
        QTRY_COMPARE_WITH_TIMEOUT(row(1)->text(Col::Footprint), QStringLiteral("24 [1-24]"), kWaitMs);

        RdmListFixture::edit(*fx->devices, row(1), Col::Address, QStringLiteral("101"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.simulated[0]->startAddress(), quint16(101), kWaitMs);
        // 101 + 24 - 1 = 124: the range follows the new address and keeps the footprint of the
        // personality chosen before.
        QTRY_COMPARE_WITH_TIMEOUT(row(1)->text(Col::Footprint), QStringLiteral("24 [101-124]"), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(row(1)->text(Col::Label), QStringLiteral("Truss 1 left"), kWaitMs);
        QCOMPARE(row(1)->text(Col::Address), QStringLiteral("101"));

        // The other responders kept their settings.
        QCOMPARE(rig.simulated[1]->label(), QByteArray("Sim responder"));
        QCOMPARE(rig.simulated[1]->startAddress(), quint16(1));
        QCOMPARE(rig.simulated[1]->personality(), quint8(1));
    }

    void panelValueIsWritten()
    {
        select(2);
        QTRY_COMPARE_WITH_TIMEOUT(fx->panelRow("Lamp Strikes")->text(1), QStringLiteral("89"), kWaitMs);
        // 4294967280 is 2^32 - 16. Held in a signed 32-bit number anywhere on the way it would
        // turn into -16.
        RdmListFixture::edit(*fx->panel, fx->panelRow("Lamp Strikes"), 1, QStringLiteral("4294967280"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.simulated[1]->number(E120::LampStrikes), 4294967280u, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(fx->panelRow("Lamp Strikes")->text(1), QStringLiteral("4294967280"), kWaitMs);
    }

    void identifyBlinksTheRow()
    {
        auto& pictures = fx->devices->pictureCache();
        // Copies of a QPixmap share one cache key, so comparing keys tells which cached picture a
        // lamp shows without comparing pixels.
        const qint64 on = pictures.tinted(QStringLiteral(":/img/LAMPON.png"), QColor(255, 0, 0)).cacheKey();
        const qint64 off = pictures.original(QStringLiteral(":/img/LAMPOFF.png")).cacheKey();
        auto lamp = [&](int n) {
            auto* label = qobject_cast<QLabel*>(fx->devices->tree()->itemWidget(row(n), Col::Lamp));
            const qint64 key = label ? label->pixmap(Qt::ReturnByValue).cacheKey() : 0;
            return key == on ? QStringLiteral("on") : key == off ? QStringLiteral("off") : QStringLiteral("?");
        };
        RdmListFixture::pressButton(*fx->devices, row(2), Col::Identify);
        QTRY_VERIFY_WITH_TIMEOUT(rig.simulated[1]->identifying(), kWaitMs);
        // On, off and on again takes a running blink; a lamp merely switched on would stop at the
        // second wait.
        QTRY_COMPARE_WITH_TIMEOUT(lamp(2), QStringLiteral("on"), 1000);
        QTRY_COMPARE_WITH_TIMEOUT(lamp(2), QStringLiteral("off"), 1000);
        QTRY_COMPARE_WITH_TIMEOUT(lamp(2), QStringLiteral("on"), 1000);
        QCOMPARE(lamp(1), QStringLiteral("off"));
        QVERIFY(!rig.simulated[0]->identifying());

        RdmListFixture::pressButton(*fx->devices, row(2), Col::Identify);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.simulated[1]->identifying(), kWaitMs);
        QCOMPARE(lamp(2), QStringLiteral("off"));
        // Two blink intervals are long enough for a timer that still blinked this row to light it
        // again.
        QTest::qWait(2 * RDMList::kBlinkIntervalMs);
        QCOMPARE(lamp(2), QStringLiteral("off"));
    }

    // A responder that refuses every write: each cell shows the typed value until the
    // responder's own value is read back.
    void refusedWritesShowTheDevicesValue()
    {
        select(kRefusing);
        QTRY_COMPARE_WITH_TIMEOUT(fx->panelRow("Lamp Hours")->text(1), QStringLiteral("567"), kWaitMs);
        const int before = rig.simulated[kRefusing - 1]->requestsFor(E120::DmxStartAddress);

        RdmListFixture::edit(*fx->devices, row(kRefusing), Col::Label, QStringLiteral("Not taken"));
        // Compared without waiting, since the typed text has to be there right after the edit.
        QCOMPARE(row(kRefusing)->text(Col::Label), QStringLiteral("Not taken"));
        RdmListFixture::edit(*fx->devices, row(kRefusing), Col::Address, QStringLiteral("300"));
        QCOMPARE(row(kRefusing)->text(Col::Address), QStringLiteral("300"));
        RdmListFixture::edit(*fx->panel, fx->panelRow("Lamp Hours"), 1, QStringLiteral("5"));
        QCOMPARE(fx->panelRow("Lamp Hours")->text(1), QStringLiteral("5"));

        // Shows that the address write got as far as the responder, so the 1 awaited below is a
        // value read back and not the sign of an edit that was never sent.
        QTRY_COMPARE_WITH_TIMEOUT(rig.simulated[kRefusing - 1]->requestsFor(E120::DmxStartAddress), before + 1, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(row(kRefusing)->text(Col::Label), QStringLiteral("Sim responder"), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(row(kRefusing)->text(Col::Address), QStringLiteral("1"), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(fx->panelRow("Lamp Hours")->text(1), QStringLiteral("567"), kWaitMs);
        QCOMPARE(rig.simulated[kRefusing - 1]->label(), QByteArray("Sim responder"));
        QCOMPARE(rig.simulated[kRefusing - 1]->startAddress(), quint16(1));
    }
};

KELTO_GUI_TEST_MAIN(TestRDMListLab)
#include "nstst_RDMList.moc"
