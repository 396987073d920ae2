#include "Logging/Logging.h"
#include "Manager/Manager.h"
#include "UI/MessageBoxes/MessageBoxes.h"
#include "UI/ModularList/UIModularList.h"
#include "UI/PortView/DMXPort.h"
#include "UI/PortView/DMXPortView.h"
#include "Zenthra/Zenthra.h"
#include "common/DeviceListWindow.h"
#include "common/FakeNetworkAccess.h"
#include "common/LuaHostRig.h"
#include "common/MadeUpInterfaces.h"
#include "sim/ZenthraNodeLayouts.h"
#include "sim/ZenthraSimNode.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QtEndian>
#include <QtTest>

#include <memory>

using KeltoManager::Zenthra::I_ZenthraDevice;
using KeltoTest::DeviceListWindow;
using KeltoTest::ZenthraNodeLayouts;
using KeltoTest::ZenthraSimNode;
using ZenthraController = KeltoManager::Zenthra::Zenthra;

Q_DECLARE_METATYPE(KeltoManager::Zenthra::I_ZenthraDevice*)

namespace {

const QHostAddress kPcAddress(QStringLiteral("198.18.0.1"));
constexpr int kInterfaceIndex = 7;
constexpr quint16 kZenthraPort = 6554;
constexpr quint16 kSetConfig = 0x3001;
constexpr int kIdentifySize = 38;
constexpr int kHeaderSize = 28;

// The ports each layout kind's simulated model has.
constexpr int kPortsOfKind[] = { 4, 4, 16, 8, 2, 6, 4 };

// The program's device list as the main window shows it: the real Zenthra controller on a
// fake network, a real Lua host and Manager with the program's scripts, and the five lists.
// Simulated nodes answer through the fake network.
struct ListWindowRig {
    KeltoTest::FakeNetworkAccess network;
    std::unique_ptr<ZenthraController> controller;
    // Nodes outlive their controller by design; freed after the lists and scripts are gone.
    struct NodeOwner {
        ZenthraController* controller = nullptr;
        ~NodeOwner()
        {
            if (controller)
                qDeleteAll(*controller->devices());
        }
    } owner;
    KeltoTest::LuaHostRig rig{ true, KeltoTest::LuaHostRig::Core::Embedded };
    std::unique_ptr<KeltoManager::Manager> manager;
    std::unique_ptr<DeviceListWindow> window;
    std::vector<std::unique_ptr<ZenthraSimNode>> sims;
    QStringList boxes;

    ListWindowRig()
    {
        KeltoManager::UI::MessageBoxes::setInformationHandler([this](const QString&, const QString& text) { boxes << text; });
        network.localAddresses.insert(kPcAddress.toString());
        network.interfaceNames.insert(kInterfaceIndex, QStringLiteral("eth0 adapter"));
        controller = std::make_unique<ZenthraController>(network);
        owner.controller = controller.get();
        rig.zenthraController = controller.get();
        KeltoManager::Network::InterfaceEntry entry;
        entry.interface = KeltoTest::interfaceRecord(QStringLiteral("eth0"), QNetworkInterface::Ethernet, QStringLiteral("02:00:00:00:00:01"), 2);
        rig.interfaces.push_back(entry);

        KeltoManager::Manager::Controllers controllers;
        controllers.zenthra = [this] { return controller.get(); };
        controllers.artnet = [this] { return &rig.artnet; };
        manager = std::make_unique<KeltoManager::Manager>(rig.host.get(), controllers);
        KeltoManager::UI::ListServices services;
        services.lua = rig.host.get();
        services.manager = manager.get();
        services.resources = &KeltoManager::Resource::ResourceManager::instance();
        window = std::make_unique<DeviceListWindow>(services);
        rig.script()->loadString(QString::fromLatin1(KeltoTest::kDescribeFunction));
    }

    ~ListWindowRig()
    {
        window.reset();
        KeltoManager::UI::MessageBoxes::setInformationHandler({});
    }

    ZenthraSimNode* addNode(int kind)
    {
        ZenthraSimNode::Options options;
        options.mac = ZenthraSimNode::macOf(int(sims.size()) + 1);
        options.layoutKind = kind;
        options.typeCode = ZenthraNodeLayouts::typeCodeOf(kind);
        options.address = QHostAddress(QStringLiteral("198.18.0.%1").arg(10 + sims.size()));
        sims.push_back(std::make_unique<ZenthraSimNode>(options));
        deliver(*sims.back());
        return sims.back().get();
    }

    void deliver(const ZenthraSimNode& sim)
    {
        QNetworkDatagram datagram(sim.reply(), kPcAddress, kZenthraPort);
        datagram.setSender(sim.options().address, kZenthraPort);
        datagram.setInterfaceIndex(uint(kInterfaceIndex));
        emit network.notifier.ReceivedPacket(datagram);
    }

    I_ZenthraDevice* node(int index) const { return controller->devices()->value(index); }

    // Set-config datagrams sent since the last call.
    QList<QByteArray> takeSetConfigs()
    {
        QList<QByteArray> configs;
        for (const QNetworkDatagram& datagram : qAsConst(network.sent)) {
            const QByteArray bytes = datagram.data();
            if (bytes.size() > kHeaderSize && qFromLittleEndian<quint16>(bytes.constData() + 8) == kSetConfig)
                configs.append(bytes);
        }
        network.sent.clear();
        return configs;
    }

    int identifiesFor(const QByteArray& mac) const
    {
        int count = 0;
        for (const QNetworkDatagram& datagram : network.sent)
            count += datagram.data().size() == kIdentifySize && datagram.data().mid(26, 6) == mac;
        return count;
    }

    void listEvent(const char* event)
    {
        KeltoManager::Lua::I_LuaScript* script = rig.script();
        script->executeFunction(QStringLiteral("EventHandler"), [&] { script->pushString(event); }, 0);
    }

    // Clicks a cell, types into the editor it opens and closes it with the key.
    bool typeInto(QTreeWidget* tree, QTreeWidgetItem* row, int column, const QString& text, Qt::Key close)
    {
        DeviceListWindow::click(tree, row, column);
        QPointer<QWidget> editor = DeviceListWindow::openEditor(tree);
        if (!editor)
            return false;
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, close);
        QCoreApplication::processEvents();
        return true;
    }

    QString field(const I_ZenthraDevice* node, const char* name) const
    {
        const KeltoManager::Config::Field* f = node->config()->getField(QString::fromLatin1(name));
        return f->type == KeltoManager::Config::String ? f->getValueString() : QString::fromLatin1(f->value.toHex());
    }
};

QPoint portCentre(int port, int perRow = 0)
{
    const int column = perRow ? (port - 1) % perRow : port - 1;
    const int line = perRow ? (port - 1) / perRow : 0;
    return QPoint(column * 80 + 40, line * 80 + 40);
}

} // namespace

class TestZenthraDeviceList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        Q_INIT_RESOURCE(keltoresources);
        KeltoManager::Logging::initLogging(false);
        KeltoManager::Logging::getLuaPrintLogger("LUAPRINT");
        qRegisterMetaType<I_ZenthraDevice*>();
    }

    // One node of every layout kind: its rows, port view, fields and port count.
    void everyLayoutKindIsListed()
    {
        ListWindowRig w;
        for (int kind = 0; kind <= 6; ++kind)
            w.addNode(kind);
        QCOMPARE(w.window->nodes()->topLevelItemCount(), 7);
        for (int kind = 0; kind <= 6; ++kind) {
            const QString label = QStringLiteral("kind %1").arg(kind);
            I_ZenthraDevice* node = w.node(kind);
            QTreeWidgetItem* header = w.window->headerOf(node);
            QVERIFY2(header, qPrintable(label));
            const QString name = QString::fromLatin1(w.sims[size_t(kind)]->field(QStringLiteral("Node_Name")));
            QCOMPARE(header->text(1), name.left(name.indexOf(QChar(0))));
            QCOMPARE(header->text(3), QStringLiteral("80:1F:5E:00:00:%1").arg(kind + 1, 2, 10, QChar('0')));
            QCOMPARE(header->child(0)->text(1), QStringLiteral("Node Configuration"));
            QCOMPARE(header->child(0)->childCount(), 5);
            QCOMPARE(w.window->lineOf(node, 1)->text(2), header->text(1));
            QCOMPARE(w.window->lineOf(node, 1)->text(1), QStringLiteral("  Node Name"));
            QCOMPARE(header->child(header->childCount() - 1)->text(1), QStringLiteral("Node Ports"));
            KeltoManager::UI::DMXPortView* view = w.window->portViewOf(node);
            QVERIFY2(view, qPrintable(label));
            QCOMPARE(view->ports().size(), kPortsOfKind[kind]);
            QCOMPARE(node->config()->getField(QStringLiteral("PORT_COUNT"))->getValueInt(), kPortsOfKind[kind]);
            // Universes of new-generation nodes are one byte, the others two.
            QCOMPARE(view->port(1)->universe(), QStringLiteral("0"));
            QVERIFY2(qobject_cast<QLabel*>(w.window->nodes()->itemWidget(header, 7)), qPrintable(label));
        }
        // The RGB pixel node and the mode driver hide their third line.
        QVERIFY(w.window->lineOf(w.node(5), 3)->isHidden());
        QVERIFY(w.window->lineOf(w.node(6), 3)->isHidden());
        QVERIFY(!w.window->lineOf(w.node(0), 3)->isHidden());
        // The T16 shows its ports in two rows.
        QCOMPARE(w.window->portViewOf(w.node(2))->size(), QSize(640, 160));
        QVERIFY2(w.boxes.isEmpty(), qPrintable(w.boxes.join('\n')));
        QVERIFY2(w.rig.reporter.reports.isEmpty(), qPrintable(w.rig.reporter.texts().join('\n')));
    }

    // The name typed into its cell goes to the node once, in its slot of the block.
    void editWritesTheFieldAndSendsOnce()
    {
        ListWindowRig w;
        w.addNode(1);
        I_ZenthraDevice* node = w.node(0);
        w.takeSetConfigs();
        QVERIFY(w.typeInto(w.window->nodes(), w.window->lineOf(node, 1), 2, QStringLiteral("Truss 2"), Qt::Key_Return));
        const QList<QByteArray> sent = w.takeSetConfigs();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().mid(kHeaderSize + 4, 8), QByteArray("Truss 2\0", 8));
        QCOMPARE(w.field(node, "Node_Name"), QStringLiteral("Truss 2"));
        QCOMPARE(w.window->headerOf(node)->text(1), QStringLiteral("Truss 2"));
        // The node takes it.
        QVERIFY(!w.sims.front()->handle(sent.first()));
        QCOMPARE(w.sims.front()->appliedConfigs, 1);
        QCOMPARE(w.sims.front()->field(QStringLiteral("Node_Name")).left(8), QByteArray("Truss 2\0", 8));
    }

    void escapeWritesNothing()
    {
        ListWindowRig w;
        w.addNode(1);
        I_ZenthraDevice* node = w.node(0);
        const QString name = w.field(node, "Node_Name");
        w.takeSetConfigs();
        QVERIFY(w.typeInto(w.window->nodes(), w.window->lineOf(node, 1), 2, QStringLiteral("Cancelled"), Qt::Key_Escape));
        QVERIFY(w.takeSetConfigs().isEmpty());
        QCOMPARE(w.field(node, "Node_Name"), name);
        QCOMPARE(w.window->lineOf(node, 1)->text(2), name);
        // The next edit is its own.
        QVERIFY(w.typeInto(w.window->nodes(), w.window->lineOf(node, 2), 2, QStringLiteral("10.0.0.77"), Qt::Key_Return));
        QCOMPARE(w.takeSetConfigs().size(), 1);
        QCOMPARE(w.field(node, "IPAddress"), QStringLiteral("0a00004d"));
        QCOMPARE(w.field(node, "Node_Name"), name);
    }

    // A click on a label opens no edit; the address edited next goes to the address.
    void labelClickThenAnotherEdit()
    {
        ListWindowRig w;
        w.addNode(0);
        w.addNode(4);
        I_ZenthraDevice* first = w.node(0);
        I_ZenthraDevice* second = w.node(1);
        const QString firstName = w.field(first, "Node_Name");
        const QString secondName = w.field(second, "Node_Name");
        w.takeSetConfigs();
        DeviceListWindow::click(w.window->nodes(), w.window->lineOf(first, 1), 1);
        QVERIFY(!DeviceListWindow::openEditor(w.window->nodes()));
        QVERIFY(w.typeInto(w.window->nodes(), w.window->lineOf(second, 2), 2, QStringLiteral("10.1.2.3"), Qt::Key_Return));
        const QList<QByteArray> sent = w.takeSetConfigs();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().mid(18, 6), second->mac());
        QCOMPARE(w.field(second, "IPAddress"), QStringLiteral("0a010203"));
        QCOMPARE(w.field(second, "Node_Name"), secondName);
        QCOMPARE(w.field(first, "Node_Name"), firstName);
        QCOMPARE(w.field(first, "IPAddress"), QStringLiteral("c612000a"));
    }

    // Ports picked with the mouse, numbered from the side panel, written once.
    void sidePanelNumbersTheSelectedPorts()
    {
        ListWindowRig w;
        w.addNode(1);
        I_ZenthraDevice* node = w.node(0);
        DeviceListWindow::drag(w.window->portViewOf(node), { portCentre(3), portCentre(1) });
        QTreeWidget* panel = w.window->sidePanel();
        QCOMPARE(panel->topLevelItem(0)->text(0), w.field(node, "Node_Name"));
        QCOMPARE(panel->topLevelItem(0)->text(1), QStringLiteral("Sel: 2 Ports"));
        QVERIFY(!w.window->panelRow(QStringLiteral("Universe"))->isHidden());
        w.takeSetConfigs();
        // Escape leaves everything as it was.
        QVERIFY(w.typeInto(panel, w.window->panelRow(QStringLiteral("Universe")), 1, QStringLiteral("9"), Qt::Key_Escape));
        QVERIFY(w.takeSetConfigs().isEmpty());
        QVERIFY(w.typeInto(panel, w.window->panelRow(QStringLiteral("Universe")), 1, QStringLiteral("5+1"), Qt::Key_Return));
        const QList<QByteArray> sent = w.takeSetConfigs();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().mid(kHeaderSize + 52, 8), QByteArray::fromHex("0600000005000000"));
        KeltoManager::UI::DMXPortView* view = w.window->portViewOf(node);
        QCOMPARE(view->port(3)->universe(), QStringLiteral("5"));
        QCOMPARE(view->port(1)->universe(), QStringLiteral("6"));
        QCOMPARE(view->port(3)->boxColour(), QColor(255, 0, 255));
        QCOMPARE(view->port(2)->boxColour(), QColor(200, 200, 200));
        QCOMPARE(w.window->panelRow(QStringLiteral("Universe"))->text(1), QStringLiteral("[...]"));
    }

    void identifyBlinks()
    {
        ListWindowRig w;
        w.addNode(1);
        I_ZenthraDevice* node = w.node(0);
        QTreeWidgetItem* header = w.window->headerOf(node);
        auto* button = qobject_cast<QPushButton*>(w.window->nodes()->itemWidget(header, 5));
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("ID"));
        QTest::mouseClick(button, Qt::LeftButton);
        w.network.sent.clear();
        QStringList lamps;
        for (int tick = 0; tick < 4; ++tick) {
            w.rig.host->broadcastEvent(QStringLiteral("TIMER_60"));
            auto* lamp = qobject_cast<QLabel*>(w.window->nodes()->itemWidget(header, 6));
            QVERIFY(lamp);
            const QColor bulb = lamp->pixmap(Qt::ReturnByValue).toImage().pixelColor(12, 10);
            lamps << (bulb == QColor(255, 0, 0) ? QStringLiteral("on") : QStringLiteral("off"));
        }
        QCOMPARE(lamps, (QStringList{ "off", "on", "on", "off" }));
        QCOMPARE(w.identifiesFor(node->mac()), 2);
        QTest::mouseClick(button, Qt::LeftButton);
        w.network.sent.clear();
        for (int tick = 0; tick < 4; ++tick)
            w.rig.host->broadcastEvent(QStringLiteral("TIMER_60"));
        QCOMPARE(w.identifiesFor(node->mac()), 0);
    }

    // Clearing removes the offline node with its selection; the side panel edits nothing after.
    void clearingOfflineNodes()
    {
        ListWindowRig w;
        w.addNode(1);
        w.addNode(2);
        I_ZenthraDevice* stays = w.node(0);
        I_ZenthraDevice* goes = w.node(1);
        QPointer<KeltoManager::UI::DMXPortView> view = w.window->portViewOf(goes);
        DeviceListWindow::drag(view, { portCentre(1, 8), portCentre(10, 8) });
        QCOMPARE(w.window->sidePanel()->topLevelItem(0)->text(1), QStringLiteral("Sel: 2 Ports"));
        w.listEvent("list_clear");
        QCOMPARE(w.window->nodes()->topLevelItemCount(), 2);

        goes->deviceOnlineTimerTimeout();
        QVERIFY(!goes->isOnline());
        w.listEvent("list_clear");
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(w.window->nodes()->topLevelItemCount(), 1);
        QVERIFY(!w.window->headerOf(goes));
        QVERIFY(w.window->headerOf(stays));
        QVERIFY(!view);
        QCOMPARE(w.window->sidePanel()->topLevelItem(0)->text(0), QStringLiteral("No Selection"));
        QCOMPARE(w.window->sidePanel()->topLevelItem(0)->text(1), QString());
        QVERIFY(w.window->panelRow(QStringLiteral("Universe"))->isHidden());
        w.takeSetConfigs();
        DeviceListWindow::click(w.window->sidePanel(), w.window->panelRow(QStringLiteral("Priority")), 1);
        QVERIFY(!DeviceListWindow::openEditor(w.window->sidePanel()));
        QVERIFY(w.takeSetConfigs().isEmpty());
        QVERIFY2(w.rig.reporter.reports.isEmpty(), qPrintable(w.rig.reporter.texts().join('\n')));
        // Heard again, it is listed again.
        w.deliver(*w.sims[1]);
        QCOMPARE(w.window->nodes()->topLevelItemCount(), 2);
        QVERIFY(w.window->headerOf(goes));
    }
};

QTEST_MAIN(TestZenthraDeviceList)
#include "tst_ZenthraDeviceList.moc"
