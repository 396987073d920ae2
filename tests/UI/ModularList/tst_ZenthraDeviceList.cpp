/*
 * Drives a device list window with simulated nodes and checks both ends of the exchange: what the
 * window shows and which set-config datagrams leave it. A test adds nodes to a rig, acts through
 * mouse and keyboard, then compares the sent bytes, the fields held for the node and the row
 * texts. Sent datagrams go no further by themselves: a test hands them to the simulated node with
 * handle() and brings the node's answer back with deliver(). Tests that count datagrams call
 * takeSetConfigs() just before the action, so that only those the action causes are counted.
 */
#include "Logging/Logging.h"
#include "UI/PortView/DMXPort.h"
#include "UI/PortView/DMXPortView.h"
#include "common/ZenthraListRig.h"

#include <QComboBox>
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

// Stands outside any namespace because the macro specialises a Qt template, and ahead of the class
// because qRegisterMetaType needs the declaration.
Q_DECLARE_METATYPE(KeltoManager::Zenthra::I_ZenthraDevice*)

namespace {

using Rig = KeltoTest::ZenthraListRig;
// Set-config offsets below are counted from the end of this header, so kHeaderSize + 4 is byte 4
// of the block that follows it.
constexpr int kHeaderSize = Rig::kHeaderSize;
// The ports each layout kind's simulated model has.
constexpr int kPortsOfKind[] = { 4, 4, 16, 8, 2, 6, 4 };

QPoint portCentre(int port, int perRow = 0)
{
    const int column = perRow ? (port - 1) % perRow : port - 1;
    const int line = perRow ? (port - 1) / perRow : 0;
    return QPoint(column * 80 + 40, line * 80 + 40);
}

} // namespace

// Has no data members: the state of a test lives in its local Rig, so the tests do not depend on
// each other's order. Only the process-wide set-up in initTestCase is shared.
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
        // Nodes are added in the order of their kind, so one number serves as kind, as index into
        // nodes and simulated nodes, and as index into kPortsOfKind.
        Rig w;
        for (int kind = 0; kind <= 6; ++kind)
            w.addNode(kind);
        QCOMPARE(w.window->nodes()->topLevelItemCount(), 7);
        for (int kind = 0; kind <= 6; ++kind) {
            const QString label = QStringLiteral("kind %1").arg(kind);
            I_ZenthraDevice* node = w.node(kind);
            QTreeWidgetItem* header = w.window->headerOf(node);
            QVERIFY2(header, qPrintable(label));
            const QString name = QString::fromLatin1(w.sims[size_t(kind)]->field(QStringLiteral("Node_Name")));
            // The simulated node's field may be padded with zero bytes, so the name is cut at the
            // first one. Without a zero byte indexOf gives -1, and left(-1) keeps the whole text.
            QCOMPARE(header->text(1), name.left(name.indexOf(QChar(0))));
            // The last pair is the position counted from one, padded to two digits: kind 0 ends in
            // 01 and kind 6 in 07.
            QCOMPARE(header->text(3), QStringLiteral("80:1F:5E:00:00:%1").arg(kind + 1, 2, 10, QChar('0')));
            QCOMPARE(header->child(0)->text(1), QStringLiteral("Node Configuration"));
            QCOMPARE(header->child(0)->childCount(), 5);
            QCOMPARE(w.window->lineOf(node, 1)->text(2), header->text(1));
            QCOMPARE(w.window->lineOf(node, 1)->text(1), QStringLiteral("  Node Name"));
            QCOMPARE(header->child(header->childCount() - 1)->text(1), QStringLiteral("Node Ports"));
            KeltoManager::UI::DMXPortView* view = w.window->portViewOf(node);
            QVERIFY2(view, qPrintable(label));
            QCOMPARE(view->ports().size(), kPortsOfKind[kind]);
            // The port count is checked twice, in the view and in the node's configuration, so a
            // view built with the wrong number of ports cannot pass by agreeing with itself.
            QCOMPARE(node->config()->getField(QStringLiteral("PORT_COUNT"))->getValueInt(), kPortsOfKind[kind]);
            // Universes of new-generation nodes are one byte, the others two.
            QCOMPARE(view->port(1)->universe(), QStringLiteral("0"));
            QVERIFY2(qobject_cast<QLabel*>(w.window->nodes()->itemWidget(header, 7)), qPrintable(label));
        }
        // The RGB pixel node and the mode driver hide their third line.
        QVERIFY(w.window->lineOf(w.node(5), 3)->isHidden());
        QVERIFY(w.window->lineOf(w.node(6), 3)->isHidden());
        // The counter-check: without it, a list that hid the third line for every kind would pass.
        QVERIFY(!w.window->lineOf(w.node(0), 3)->isHidden());
        // The T16 shows its ports in two rows.
        QCOMPARE(w.window->portViewOf(w.node(2))->size(), QSize(640, 160));
        QVERIFY2(w.boxes.isEmpty(), qPrintable(w.boxes.join('\n')));
        QVERIFY2(w.rig.reporter.reports.isEmpty(), qPrintable(w.rig.reporter.texts().join('\n')));
    }

    // The name typed into its cell goes to the node once, in its slot of the block.
    void editWritesTheFieldAndSendsOnce()
    {
        Rig w;
        w.addNode(1);
        I_ZenthraDevice* node = w.node(0);
        // Drops whatever adding the node sent, so the count below covers the edit alone.
        w.takeSetConfigs();
        QVERIFY(w.typeInto(w.window->nodes(), w.window->lineOf(node, 1), 2, QStringLiteral("Truss 2"), Qt::Key_Return));
        const QList<QByteArray> sent = w.takeSetConfigs();
        QCOMPARE(sent.size(), 1);
        // The name has seven characters and the eighth byte is its terminating zero. The explicit
        // length keeps that zero in the expected value.
        QCOMPARE(sent.first().mid(kHeaderSize + 4, 8), QByteArray("Truss 2\0", 8));
        // Checked before the node has handled the datagram: the edit changes the held field and
        // the header row at once, without waiting for a reply.
        QCOMPARE(w.field(node, "Node_Name"), QStringLiteral("Truss 2"));
        QCOMPARE(w.window->headerOf(node)->text(1), QStringLiteral("Truss 2"));
        // The node takes it.
        QVERIFY(!w.sims.front()->handle(sent.first()));
        // Shows that the node applied the block; the field compared next shows that the name
        // landed in the right place.
        QCOMPARE(w.sims.front()->appliedConfigs, 1);
        QCOMPARE(w.sims.front()->field(QStringLiteral("Node_Name")).left(8), QByteArray("Truss 2\0", 8));
    }

    // After a cancelled edit nothing may linger: the edit of another line that follows must send
    // one datagram and leave the name alone.
    void escapeWritesNothing()
    {
        Rig w;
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
        // The address reads back as hex digits, one pair for each part: 10 becomes 0a and 77
        // becomes 4d.
        QCOMPARE(w.field(node, "IPAddress"), QStringLiteral("0a00004d"));
        QCOMPARE(w.field(node, "Node_Name"), name);
    }

    // A click on a label opens no edit; the address edited next goes to the address.
    void labelClickThenAnotherEdit()
    {
        // Two nodes are needed to catch a value written to the wrong one: the label clicked
        // belongs to the first, the address edited to the second.
        Rig w;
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
        // These six bytes of the datagram carry the MAC of the node it is meant for.
        QCOMPARE(sent.first().mid(18, 6), second->mac());
        QCOMPARE(w.field(second, "IPAddress"), QStringLiteral("0a010203"));
        QCOMPARE(w.field(second, "Node_Name"), secondName);
        QCOMPARE(w.field(first, "Node_Name"), firstName);
        QCOMPARE(w.field(first, "IPAddress"), QStringLiteral("c612000a"));
    }

    // Ports picked with the mouse, numbered from the side panel, written once.
    void sidePanelNumbersTheSelectedPorts()
    {
        Rig w;
        w.addNode(1);
        I_ZenthraDevice* node = w.node(0);
        // The order of the points matters: port 3 is picked before port 1, and the numbering
        // follows that order. The drag has no point on port 2, which stays unselected.
        DeviceListWindow::drag(w.window->portViewOf(node), { portCentre(3), portCentre(1) });
        QTreeWidget* panel = w.window->sidePanel();
        QCOMPARE(panel->topLevelItem(0)->text(0), w.field(node, "Node_Name"));
        QCOMPARE(panel->topLevelItem(0)->text(1), QStringLiteral("Sel: 2 Ports"));
        QVERIFY(!w.window->panelRow(QStringLiteral("Universe"))->isHidden());
        w.takeSetConfigs();
        // Escape leaves everything as it was.
        QVERIFY(w.typeInto(panel, w.window->panelRow(QStringLiteral("Universe")), 1, QStringLiteral("9"), Qt::Key_Escape));
        QVERIFY(w.takeSetConfigs().isEmpty());
        // "5+1" starts at 5 and adds 1 for each further port in the order picked, so port 3 gets 5
        // and port 1 gets 6.
        QVERIFY(w.typeInto(panel, w.window->panelRow(QStringLiteral("Universe")), 1, QStringLiteral("5+1"), Qt::Key_Return));
        const QList<QByteArray> sent = w.takeSetConfigs();
        QCOMPARE(sent.size(), 1);
        // Two bytes a port, low byte first, in port order and not in the order picked: port 1
        // holds 6, port 2 holds 0, port 3 holds 5 and port 4 holds 0.
        QCOMPARE(sent.first().mid(kHeaderSize + 52, 8), QByteArray::fromHex("0600000005000000"));
        KeltoManager::UI::DMXPortView* view = w.window->portViewOf(node);
        QCOMPARE(view->port(3)->universe(), QStringLiteral("5"));
        QCOMPARE(view->port(1)->universe(), QStringLiteral("6"));
        QCOMPARE(view->port(3)->boxColour(), QColor(255, 0, 255));
        QCOMPARE(view->port(2)->boxColour(), QColor(200, 200, 200));
        // The selected ports now hold 5 and 6, so the panel has no single value to show.
        QCOMPARE(w.window->panelRow(QStringLiteral("Universe"))->text(1), QStringLiteral("[...]"));
    }

    // After a side-panel edit the panel shows what the node holds once it replies: the value
    // it took, or its own value for one it did not take (refused, or lying beyond the bytes a
    // set-config carries).
    void sidePanelFollowsTheNodesReply_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("value");
        // When false, the datagram is withheld from the simulated node, which stands for a
        // refusal: its next reply still carries the old value.
        QTest::addColumn<bool>("nodeGetsIt"); // the set-config reaches the node
        QTest::addColumn<QString>("shown");   // after the node's reply; "<own>" for its own value
        // The one row where the node receives the datagram and still keeps its own value, because
        // the field lies past the bytes sent.
        QTest::newRow("test mode, beyond the set-config") << 6 << "Test Mode" << "Red" << true << "<own>";
        QTest::newRow("mode, refused") << 6 << "Mode" << "RGBW 1pix" << false << "<own>";
        QTest::newRow("universe, refused") << 1 << "Universe" << "9" << false << "<own>";
        QTest::newRow("direction, refused") << 4 << "Direction" << "Out" << false << "<own>";
        QTest::newRow("universe, taken") << 1 << "Universe" << "9" << true << "9";
    }

    // Follows one edit through two stages: the panel shows the new value as soon as it is entered,
    // then whatever the node's reply holds.
    void sidePanelFollowsTheNodesReply()
    {
        QFETCH(int, kind);
        QFETCH(QString, row);
        QFETCH(QString, value);
        QFETCH(bool, nodeGetsIt);
        QFETCH(QString, shown);
        Rig w;
        KeltoTest::ZenthraSimNode* sim = w.addNode(kind);
        I_ZenthraDevice* node = w.node(0);
        DeviceListWindow::drag(w.window->portViewOf(node), { portCentre(1) });
        QTreeWidget* panel = w.window->sidePanel();
        QTreeWidgetItem* item = w.window->panelRow(row);
        QVERIFY(item && !item->isHidden());
        const QString own = item->text(1);
        // Were the two equal, a value put back could not be told from a value taken.
        QVERIFY(own != value);
        w.takeSetConfigs();

        DeviceListWindow::click(panel, item, 1);
        QWidget* editor = DeviceListWindow::openEditor(panel);
        QVERIFY(editor);
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            const int index = combo->findText(value);
            QVERIFY(index >= 0);
            combo->setCurrentIndex(index);
            // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the
            // user, so the test emits it to act as one.
            Q_EMIT combo->activated(index);
        } else {
            // Selects the old text, so that the typed value replaces it instead of being added to
            // it.
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(editor, value);
            QTest::keyClick(editor, Qt::Key_Return);
        }
        QCoreApplication::processEvents();
        QCOMPARE(item->text(1), value);
        const QList<QByteArray> sent = w.takeSetConfigs();
        QCOMPARE(sent.size(), 1);
        if (nodeGetsIt)
            sim->handle(sent.first());

        // Brings in the node's present state; until this call the panel has only the edit to go
        // by.
        w.deliver(*sim);
        QCOMPARE(item->text(1), shown == QLatin1String("<own>") ? own : shown);
        QVERIFY2(w.rig.reporter.reports.isEmpty(), qPrintable(w.rig.reporter.texts().join('\n')));
    }

    // One click on the button starts the blinking and a second one stops it. The timer event is
    // broadcast by hand, so the test sets the pace and waits for no real timer.
    void identifyBlinks()
    {
        Rig w;
        w.addNode(1);
        I_ZenthraDevice* node = w.node(0);
        QTreeWidgetItem* header = w.window->headerOf(node);
        auto* button = qobject_cast<QPushButton*>(w.window->nodes()->itemWidget(header, 5));
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("ID"));
        QTest::mouseClick(button, Qt::LeftButton);
        // Discards what the click itself may have sent, leaving only the datagrams of the four
        // ticks to count.
        w.network.sent.clear();
        QStringList lamps;
        for (int tick = 0; tick < 4; ++tick) {
            w.rig.host->broadcastEvent(QStringLiteral("TIMER_60"));
            // Looked up again at each tick, so the check holds even if the picture's label is
            // replaced.
            auto* lamp = qobject_cast<QLabel*>(w.window->nodes()->itemWidget(header, 6));
            QVERIFY(lamp);
            // One pixel inside the bulb tells the pictures apart: pure red counts as on, any other
            // colour as off.
            const QColor bulb = lamp->pixmap(Qt::ReturnByValue).toImage().pixelColor(12, 10);
            lamps << (bulb == QColor(255, 0, 0) ? QStringLiteral("on") : QStringLiteral("off"));
        }
        QCOMPARE(lamps, (QStringList{ "off", "on", "on", "off" }));
        // Four ticks send two identify datagrams, so not every tick sends one.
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
        Rig w;
        w.addNode(1);
        w.addNode(2);
        I_ZenthraDevice* stays = w.node(0);
        I_ZenthraDevice* goes = w.node(1);
        // A QPointer turns null when its object is destroyed, which lets the test see later that
        // the view is gone.
        QPointer<KeltoManager::UI::DMXPortView> view = w.window->portViewOf(goes);
        DeviceListWindow::drag(view, { portCentre(1, 8), portCentre(10, 8) });
        QCOMPARE(w.window->sidePanel()->topLevelItem(0)->text(1), QStringLiteral("Sel: 2 Ports"));
        // Both nodes are still online, so this first clear must remove neither.
        w.listEvent("list_clear");
        QCOMPARE(w.window->nodes()->topLevelItemCount(), 2);

        // Calls the timeout handler directly, which takes the node offline without waiting for its
        // timer.
        goes->deviceOnlineTimerTimeout();
        QVERIFY(!goes->isOnline());
        w.listEvent("list_clear");
        QCoreApplication::processEvents();
        // processEvents does not carry out deleteLater requests made at this loop level, so they
        // are sent explicitly; otherwise the view could still exist when checked below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(w.window->nodes()->topLevelItemCount(), 1);
        QVERIFY(!w.window->headerOf(goes));
        QVERIFY(w.window->headerOf(stays));
        QVERIFY(!view);
        QCOMPARE(w.window->sidePanel()->topLevelItem(0)->text(0), QStringLiteral("No Selection"));
        QCOMPARE(w.window->sidePanel()->topLevelItem(0)->text(1), QString());
        QVERIFY(w.window->panelRow(QStringLiteral("Universe"))->isHidden());
        w.takeSetConfigs();
        // With no selection left, a click on a value cell must open no editor and send nothing,
        // since the ports it would have edited are gone.
        DeviceListWindow::click(w.window->sidePanel(), w.window->panelRow(QStringLiteral("Priority")), 1);
        QVERIFY(!DeviceListWindow::openEditor(w.window->sidePanel()));
        QVERIFY(w.takeSetConfigs().isEmpty());
        QVERIFY2(w.rig.reporter.reports.isEmpty(), qPrintable(w.rig.reporter.texts().join('\n')));
        // Heard again, it is listed again.
        w.deliver(*w.sims[1]);
        QCOMPARE(w.window->nodes()->topLevelItemCount(), 2);
        // The row is found by the same device pointer as before: clearing took away the node's
        // row, not the device object.
        QVERIFY(w.window->headerOf(goes));
    }
};

// Supplies a main function with a QApplication, which the widgets need.
QTEST_MAIN(TestZenthraDeviceList)
#include "tst_ZenthraDeviceList.moc"
