// netlab: --links 1 --peer-ips 8
#include "ArtNet/ArtNet.h"
#include "Logging/Logging.h"
#include "Lua/Lua.h"
#include "Manager/Manager.h"
#include "Network/I_NetworkAccess.h"
#include "Network/InterfaceController.h"
#include "Resource/ResourceManager.h"
#include "UI/ModularList/UIModularList.h"
#include "UI/PortView/DMXPortView.h"
#include "Zenthra/Zenthra.h"
#include "common/DeviceListWindow.h"
#include "common/NetLab.h"
#include "common/RecordingErrorReporter.h"
#include "sim/ArtNetNodeSim.h"
#include "sim/ZenthraNodeFarm.h"
#include "sim/ZenthraNodeLayouts.h"

#include <QLineEdit>
#include <QPointer>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

using KeltoManager::Zenthra::I_ZenthraDevice;
using KeltoTest::DeviceListWindow;
using KeltoTest::NetLab;
using KeltoTest::ZenthraNodeFarm;
using KeltoTest::ZenthraNodeLayouts;
using KeltoTest::ZenthraSimNode;

namespace {

// The node of layout kind 1 has RDM on its port 2 only, on universe 6; its other ports carry
// universes 5, 7 and 8 without RDM. No other node has RDM on.
constexpr int kRdmKind = 1;
// Has to stay in step with the Port_Universe bytes set in initTestCase, since the RDM test
// compares the address byte of each request with it.
constexpr quint8 kRdmUniverse = 6;

} // namespace

// The device list as the program runs it, on the lab's real sockets: the Zenthra and Art-Net
// controllers, the Lua host and the Manager with the program's scripts, and the five lists
// registered with init() called as the main window does, next to simulated nodes of every
// layout kind. The scripts' port counts drive the RDM road over Art-Net.
class TestZenthraDeviceListLab : public QObject {
    Q_OBJECT

    ZenthraNodeFarm farm;
    std::unique_ptr<KeltoTest::ArtNetNodeSim> artnetPeer;
    std::unique_ptr<KeltoManager::Zenthra::Zenthra> zenthra;
    std::unique_ptr<KeltoManager::ArtNet::ArtNet> artnet;
    KeltoTest::RecordingErrorReporter reporter;
    std::unique_ptr<KeltoManager::Lua::Lua> host;
    std::unique_ptr<KeltoManager::Manager> manager;
    std::unique_ptr<DeviceListWindow> window;
    // Texts passed to the reporter's onMessage callback, from initTestCase on;
    // everyNodeKindIsListed expects none.
    QStringList boxes;

    // Finds the controller's device by MAC address, so the order in which nodes were discovered
    // does not matter. Kind 0 has macOf(1), kind 6 has macOf(7). Returns null while the controller
    // has not yet listed that node.
    I_ZenthraDevice* nodeOfKind(int kind) const
    {
        const QByteArray mac = ZenthraSimNode::macOf(kind + 1);
        for (I_ZenthraDevice* node : *zenthra->devices()) {
            if (node->macEquals(mac))
                return node;
        }
        return nullptr;
    }

private Q_SLOTS:
    // Builds from the bottom up: simulated nodes first, then the controllers that find them, the
    // Lua host, the manager and last the window. Each later object gets raw pointers or getters to
    // earlier ones, so cleanupTestCase has to undo this in reverse.
    void initTestCase()
    {
        KELTO_REQUIRE_LAB();
        Q_INIT_RESOURCE(keltoresources);
        KeltoManager::Logging::initLogging(false);
        KeltoManager::Logging::getLuaPrintLogger("LUAPRINT");
        KeltoManager::Network::InterfaceController::Init();
        reporter.onMessage = [this](const QString&, const QString& text) { boxes << text; };
        {
            // The braces limit the peer scope to farm.open(); the controllers further down are
            // created after it has ended.
            NetLab::PeerScope peer;
            QVERIFY(farm.open());
        }
        const QList<QHostAddress> addresses = NetLab::peerAddresses();
        // One address for each of the kinds 0 to 6; addresses.at(kind) below must not run past the
        // end of the list.
        QVERIFY(addresses.size() >= 7);
        for (int kind = 0; kind <= 6; ++kind) {
            ZenthraSimNode::Options options;
            options.mac = ZenthraSimNode::macOf(kind + 1);
            options.layoutKind = kind;
            options.typeCode = ZenthraNodeLayouts::typeCodeOf(kind);
            options.address = addresses.at(kind);
            options.link = NetLab::peerDevice(0);
            ZenthraSimNode* node = farm.addNode(options);
            if (kind == kRdmKind) {
                // Port 2 an output with RDM (bits 2 and 4); the others outputs without.
                node->setField(QStringLiteral("Port_State"), QByteArray::fromHex("02060202"));
                // Two bytes per port, low byte first: 0500 is universe 5 on port 1, 0600 is 6 on
                // port 2, then 7 and 8.
                node->setField(QStringLiteral("Port_Universe"), QByteArray::fromHex("0500060007000800"));
            }
        }
        artnetPeer = std::make_unique<KeltoTest::ArtNetNodeSim>();
        QVERIFY(artnetPeer->isBound());

        zenthra = std::make_unique<KeltoManager::Zenthra::Zenthra>(KeltoManager::Network::systemNetwork());
        zenthra->setPollInterval(200);
        artnet = std::make_unique<KeltoManager::ArtNet::ArtNet>(KeltoManager::Network::systemNetwork(), zenthra.get());

        KeltoManager::Lua::HostServices services;
        // The getters read the members when called, not now, so they follow the current object and
        // give null once the member has been reset.
        services.zenthra = [this] { return zenthra.get(); };
        services.artnet = [this] { return artnet.get(); };
        services.interfaces = [] {
            using KeltoManager::Network::InterfaceController;
            return std::vector<KeltoManager::Network::InterfaceEntry>(InterfaceController::InterfacesBegin(),
                                                                        InterfaceController::InterfacesEnd());
        };
        host = std::make_unique<KeltoManager::Lua::Lua>(&KeltoManager::Resource::ResourceManager::instance(), reporter, services);
        KeltoManager::Manager::Controllers controllers;
        controllers.zenthra = [this] { return zenthra.get(); };
        controllers.artnet = [this] { return artnet.get(); };
        manager = std::make_unique<KeltoManager::Manager>(host.get(), controllers);
        KeltoManager::UI::ListServices lists;
        lists.lua = host.get();
        lists.manager = manager.get();
        lists.resources = &KeltoManager::Resource::ResourceManager::instance();
        window = std::make_unique<DeviceListWindow>(lists);
    }

    // Runs opposite to initTestCase: the window uses host and manager, the manager uses the host,
    // and artnet was given the zenthra pointer, so each user goes before what it uses.
    void cleanupTestCase()
    {
        window.reset();
        manager.reset();
        host.reset();
        artnet.reset();
        // zenthra is still null if initTestCase returned early. qDeleteAll leaves the deleted
        // pointers in the container, so nothing may walk the device list between this and the
        // reset.
        if (zenthra)
            qDeleteAll(*zenthra->devices());
        zenthra.reset();
    }

    // Qt Test runs the slots in the order they are declared, so this wait for discovery also
    // serves the tests below, which call nodeOfKind() without waiting.
    void everyNodeKindIsListed()
    {
        QTRY_COMPARE_WITH_TIMEOUT(window->nodes()->topLevelItemCount(), 7, 8000);
        // Indexed by layout kind: kind 2 has 16 ports, kind 4 has 2. The port view and the
        // PORT_COUNT field must both agree with it.
        constexpr int kPorts[] = { 4, 4, 16, 8, 2, 6, 4 };
        for (int kind = 0; kind <= 6; ++kind) {
            I_ZenthraDevice* node = nodeOfKind(kind);
            QVERIFY(node);
            QTreeWidgetItem* header = window->headerOf(node);
            QVERIFY2(header, qPrintable(QStringLiteral("kind %1").arg(kind)));
            QCOMPARE(header->text(1), node->config()->getField(QStringLiteral("Node_Name"))->getValueString());
            QCOMPARE(header->child(0)->childCount(), 5);
            QCOMPARE(window->portViewOf(node)->ports().size(), kPorts[kind]);
            QCOMPARE(node->config()->getField(QStringLiteral("PORT_COUNT"))->getValueInt(), kPorts[kind]);
        }
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join('\n')));
        QVERIFY2(reporter.reports.isEmpty(), qPrintable(reporter.texts().join('\n')));
    }

    // The port count the scripts set leads the Art-Net controller to the one RDM port.
    void tableOfDevicesRequestsForTheRdmPortOnly()
    {
        // Drops requests sent before this point, so that only those made with the port counts in
        // place are judged.
        artnetPeer->clearReceived();
        QTRY_VERIFY_WITH_TIMEOUT(artnetPeer->todRequests().size() >= 2, 5000);
        for (const KeltoTest::SimReceivedTodRequest& request : artnetPeer->todRequests()) {
            QCOMPARE(request.net, quint8(0));
            // One address byte, 6, is expected. A request that also covered port 1 would carry a 5
            // as well and fail here.
            QCOMPARE(request.addresses, QByteArray(1, char(kRdmUniverse)));
        }
    }

    // A name typed into the list reaches the node, and its next reply shows it.
    void anEditReachesTheNode()
    {
        I_ZenthraDevice* node = nodeOfKind(4);
        // The farm is asked by index, which equals the kind because initTestCase adds the nodes in
        // kind order.
        ZenthraSimNode* sim = farm.node(4);
        QTreeWidget* tree = window->nodes();
        QTreeWidgetItem* nameCell = window->lineOf(node, 1);
        DeviceListWindow::click(tree, nameCell, 2);
        // A QPointer, because the view deletes the editor once Return has committed the edit.
        QPointer<QWidget> editor = DeviceListWindow::openEditor(tree);
        QVERIFY(editor);
        // Selects the old name, so that the typed text replaces it instead of being added to it.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, QStringLiteral("Lab Truss"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(sim->appliedConfigs, 1, 3000);
        // Nine characters and the zero that ends them, which makes ten bytes; without that zero,
        // remains of a longer old name would still count as part of it.
        QCOMPARE(sim->field(QStringLiteral("Node_Name")).left(10), QByteArray("Lab Truss\0", 10));
        QTRY_COMPARE_WITH_TIMEOUT(window->headerOf(node)->text(1), QStringLiteral("Lab Truss"), 3000);
        // Checked only after the new name has come back into the list, so a second config sent
        // because of that update would be counted too.
        QCOMPARE(sim->setConfigs.size(), 1);
    }
};

QTEST_MAIN(TestZenthraDeviceListLab)
#include "nstst_ZenthraDeviceList.moc"
