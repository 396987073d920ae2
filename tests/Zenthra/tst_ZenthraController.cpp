/*
 * Drives the controller with simulated nodes on a fake network and checks its signals, its device
 * records and the datagrams it sends. A Rig joins the parts: deliver() emits a datagram from the
 * fake notifier, the controller reacts before deliver() returns, its signals land in Rig::events,
 * and what it sends collects in network.sent. Most tests deliver a first reply to create the
 * device, clear the recorded events or sent datagrams, cause one thing, and compare the outcome.
 * Silence is measured on a clock the tests move, so no test waits out the 5 s offline limit. Slots
 * ending in _data supply the rows for the slot of the same name.
 */
#include "Logging/Logging.h"
#include "Zenthra/Device/ZenthraDevice.h"
#include "Zenthra/Layout/ConfigLayouts.h"
#include "Zenthra/Protocol/ZenthraPackets.h"
#include "Zenthra/Zenthra.h"
#include "common/FakeLoopTime.h"
#include "common/FakeNetworkAccess.h"
#include "common/LogCapture.h"
#include "sim/ZenthraNodeLayouts.h"
#include "sim/ZenthraSimNode.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace KeltoManager;
using namespace KeltoManager::Zenthra;
using ZenthraController = KeltoManager::Zenthra::Zenthra;
using KeltoTest::ZenthraSimNode;

namespace {

// Rig registers this address as local, and deliver() uses it as the default destination. A
// datagram that has it as sender counts as the PC's own and is ignored.
const QHostAddress kPcAddress(QStringLiteral("198.18.0.1"));
constexpr int kInterfaceIndex = 7;

ZenthraSimNode::Options nodeOptions(int n, int typeCode, int kind)
{
    ZenthraSimNode::Options options;
    options.mac = ZenthraSimNode::macOf(n);
    options.typeCode = typeCode;
    options.layoutKind = kind;
    options.address = QHostAddress(QStringLiteral("198.18.0.%1").arg(100 + n));
    return options;
}

// The lines written to Qt's debug output while it lives.
class DebugOutput {
public:
    // A Qt message handler is a plain function pointer and carries no object, so the lines live in
    // a static list that is emptied here for each new instance. Two instances must not overlap, or
    // the second would clear the lines of the first. Until the destructor puts the previous
    // handler back, messages of other types are discarded, not passed on.
    DebugOutput() : previous(qInstallMessageHandler(&DebugOutput::collect)) { lines().clear(); }
    ~DebugOutput() { qInstallMessageHandler(previous); }
    static QStringList& lines()
    {
        static QStringList collected;
        return collected;
    }

private:
    static void collect(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        if (type == QtDebugMsg)
            lines().append(message);
    }
    QtMessageHandler previous;
};

// A controller on the fake network that records the order of its signals. Its nodes' silence
// is measured on `listenedMs`, moved by hand.
struct Rig {
    // Declared before the controller that is built on it: members are destroyed in reverse order,
    // so the controller goes first and the network outlives it.
    KeltoTest::FakeNetworkAccess network;
    std::unique_ptr<ZenthraController> controller;
    QStringList events;
    // Milliseconds during which the program could have heard a node. It stands still unless a test
    // adds to it, so real time spent in a test does not count as silence.
    qint64 listenedMs = 0;

    Rig()
    {
        // The clock, the local address and the interface name are set before the controller is
        // constructed, so they are in place whenever it asks for them. The lambdas here capture
        // this, so a Rig has to stay where it was built.
        network.listeningClock = [this] { return listenedMs; };
        network.localAddresses.insert(kPcAddress.toString());
        network.interfaceNames.insert(kInterfaceIndex, QStringLiteral("Lab link"));
        controller = std::make_unique<ZenthraController>(network);
        // These connections are made before a test can add its own, and Qt calls slots in the
        // order of connection. An event is therefore already recorded when a test's own listener
        // for the same signal runs.
        QObject::connect(controller.get(), &I_Zenthra::deviceAdded, [this](I_ZenthraDevice*) { events << "added"; });
        QObject::connect(controller.get(), &I_Zenthra::deviceOnline, [this](I_ZenthraDevice*) { events << "online"; });
        QObject::connect(controller.get(), &I_Zenthra::deviceOffline, [this](I_ZenthraDevice*) { events << "offline"; });
        QObject::connect(controller.get(), &I_Zenthra::deviceConfigChanged,
                         [this](I_ZenthraDevice*) { events << "changed"; });
    }

    // Nodes outlive their controller by design; a test frees its own.
    ~Rig() { qDeleteAll(*controller->devices()); }

    // The port serves as both source and destination port. The destination address matters to
    // decoding: a reply sent to a multicast group has its block read from byte 44, one sent to the
    // PC from byte 28.
    void deliver(const QByteArray& bytes, const QHostAddress& sender, const QHostAddress& destination = kPcAddress,
                 quint16 port = kZenthraPort, int interfaceIndex = kInterfaceIndex)
    {
        QNetworkDatagram datagram(bytes, destination, port);
        datagram.setSender(sender, port);
        datagram.setInterfaceIndex(uint(interfaceIndex));
        emit network.notifier.ReceivedPacket(datagram);
    }

    // Sends the node's current reply the way the node is set up to answer, so switching on
    // setReplyViaGroup() changes both the bytes and the destination. Tests that need a mismatch
    // between the two call the longer overload.
    void deliver(const ZenthraSimNode& node)
    {
        deliver(node.reply(), node.options().address,
                node.repliesViaGroup() ? QHostAddress(QStringLiteral("239.255.1.2")) : kPcAddress);
    }

    // Devices stand in the order in which they were added, so index 0 is the node of the first
    // accepted reply. An index past the end gives nullptr.
    I_ZenthraDevice* device(int index) const { return controller->devices()->value(index); }
    int deviceCount() const { return controller->devices()->size(); }
};

// The field must exist in the record, since the result of getField() is used unchecked. Test with
// hasField() first where a layout may lack it.
QString text(I_ZenthraDevice* device, const char* field) { return device->config()->getField(field)->getValueString(); }

// Every field of a record in order: name, type and value.
QStringList fieldsOf(const I_ZenthraDevice* device)
{
    QStringList fields;
    for (const Config::Field* field : *device->config()->fields())
        fields << QStringLiteral("%1 %2 %3").arg(field->name()).arg(field->type).arg(QString::fromLatin1(field->value.toHex()));
    return fields;
}

// The reply with one byte of its configuration block changed.
QByteArray withBlockByteFlipped(QByteArray reply, int blockOffset)
{
    // Flipping the lowest bit guarantees a different value whatever the byte was. With the 28-byte
    // header, block offset 5 is byte 33 of the reply; for the name "Stage left" that turns 't'
    // (0x74) into 'u' (0x75). The offset holds for replies sent to the PC, as the block of a group
    // reply starts later. The reply is taken by value, so the caller's copy stays as it was.
    reply[kHeaderSize + blockOffset] = char(reply.at(kHeaderSize + blockOffset) ^ 0x01);
    return reply;
}

} // namespace

class TestZenthraController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // QtTest runs this slot once before the others, so logging is set up before a test creates
        // a LogCapture or asks for the logger.
        Logging::initLogging(false);
        qRegisterMetaType<I_ZenthraDevice*>();
    }

    void opensItsPortsAndPolls()
    {
        Rig rig;
        QCOMPARE(rig.network.openedPorts, (QList<quint16>{ 6554, 5668 }));
        const QHostAddress group(QStringLiteral("239.255.0.0"));
        QCOMPARE(rig.network.joins, (QList<QPair<QHostAddress, quint16>>{ { group, 5668 }, { group, 6554 } }));
        // Opening the ports and joining the group must not send anything by itself; the first
        // datagram is the poll requested below.
        QVERIFY(rig.network.sent.isEmpty());

        QCOMPARE(rig.controller->sendPollPacket(), qulonglong(1));
        QCOMPARE(rig.network.sent.size(), 1);
        const QNetworkDatagram& poll = rig.network.sent.first();
        QCOMPARE(poll.data(), buildPoll());
        QCOMPARE(poll.destinationAddress(), QHostAddress(QHostAddress::Broadcast));
        QCOMPARE(poll.destinationPort(), 6554);

        rig.controller->setPollInterval(10);
        // One poll was sent by hand, so reaching three takes two more from the interval timer. The
        // macro runs the event loop while it waits; without that the timer could not fire. The
        // bound is "at least", because more polls may go out between two checks.
        QTRY_VERIFY_WITH_TIMEOUT(rig.network.sent.size() >= 3, 2000);
    }

    void repliesAddNodesAndReportChanges()
    {
        Rig rig;
        ZenthraSimNode node(nodeOptions(1, 3, 0));
        rig.deliver(node);
        // The first reply gives "added" alone: neither "online" nor "changed" accompanies it,
        // although the record is filled and the node counts as online from then on.
        QCOMPARE(rig.events, QStringList{ "added" });
        QCOMPARE(rig.deviceCount(), 1);

        rig.events.clear();
        rig.deliver(node);
        QCOMPARE(rig.events, QStringList());
        QCOMPARE(rig.deviceCount(), 1);

        node.setText("Node_Name", "Renamed");
        rig.deliver(node);
        QCOMPARE(rig.events, QStringList{ "changed" });
        QCOMPARE(text(rig.device(0), "Node_Name"), QStringLiteral("Renamed"));
        QVERIFY(rig.device(0)->isOnline());
    }

    // A reply is compared with the node's last one: what it reports and leaves in the record
    // is what a decode of the whole reply into a node that had heard nothing else gives.
    void repeatedReplyReportsOnlyWhatChanged_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("blockOffset"); // the byte changed; -1 for none
        QTest::addColumn<QString>("changedField"); // empty when the reply changes nothing
        QTest::newRow("the same reply") << 0 << -1 << QString();
        // In this layout the name slot covers block bytes 4 to 35, so offset 5 is the second
        // letter of the name.
        QTest::newRow("name") << 0 << 5 << "Node_Name";
        // The address follows the name slot and takes bytes 36 to 39, so this changes its last
        // octet.
        QTest::newRow("IP address") << 0 << 39 << "IPAddress";
        QTest::newRow("a port's universe") << 2 << 60 << "Port_Universe";
        QTest::newRow("beyond the set-config bytes") << 0 << 650 << "RDM_Device_Count";
        // Kind 3 needs 328 block bytes, so offset 327 is the very last one. A comparison that
        // stopped one byte early would miss this change.
        QTest::newRow("the last slot") << 3 << 327 << "Slave_Hardware_Version";
        QTest::newRow("a status slot of an LED node") << 6 << 592 << "PSU_Volts";
        QTest::newRow("a byte between slots") << 0 << 43 << QString();
        // "Stage left" takes bytes 4 to 13 and its terminating zero byte 14. Byte 35 still belongs
        // to the slot but lies behind the end of the text, so the blocks differ while the decoded
        // name does not.
        QTest::newRow("a byte after the name's end") << 0 << 35 << QString();
    }
    void repeatedReplyReportsOnlyWhatChanged()
    {
        QFETCH(int, kind);
        QFETCH(int, blockOffset);
        QFETCH(QString, changedField);
        ZenthraSimNode node(nodeOptions(1, KeltoTest::ZenthraNodeLayouts::typeCodeOf(kind), kind));
        node.setText("Node_Name", "Stage left");
        const QByteArray second = blockOffset < 0 ? node.reply() : withBlockByteFlipped(node.reply(), blockOffset);

        Rig rig;
        rig.deliver(node);
        rig.events.clear();
        const QStringList before = fieldsOf(rig.device(0));
        // Created after the first delivery, so that reply's output is not collected. It stays
        // alive while the reference rig decodes the second reply as a first one, which must
        // therefore write no debug line of its own.
        DebugOutput debugOutput;
        rig.deliver(second, node.options().address);

        // A fresh controller sees only the second reply. Its record is the yardstick: any shortcut
        // taken for a repeated reply has to end in the same fields, in the same order.
        Rig reference;
        reference.deliver(second, node.options().address);
        const QStringList after = fieldsOf(rig.device(0));
        QCOMPARE(after, fieldsOf(reference.device(0)));
        QStringList changed;
        for (int i = 0; i < after.size(); ++i) {
            // value() gives an empty string past the end of the old list, so a field that the
            // second reply had added would also count as changed.
            if (after[i] != before.value(i))
                changed << after[i].section(QLatin1Char(' '), 0, 0);
        }
        QCOMPARE(changed, changedField.isEmpty() ? QStringList() : QStringList{ changedField });
        QCOMPARE(rig.events, changedField.isEmpty() ? QStringList() : QStringList{ "changed" });
        QCOMPARE(DebugOutput::lines(), changedField.isEmpty() ? QStringList()
                                                              : QStringList{ QStringLiteral("Different field: \"%1\"").arg(changedField) });
    }

    // Replies whose block repeats the last one byte for byte, but which must not be taken as
    // "nothing changed": the record was written since, or the reply is not whole.
    void repeatedBlockIsReadAgainWhenNeeded_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("the name was edited here") << "edited" << QStringList{ "changed" };
        // Going offline clears RDM_Device_Count, which is reported as "changed" before "offline".
        // The same block then brings the node back with "online", and restoring the counts is the
        // second "changed". If the block were skipped as a repeat, the counts would stay zero.
        QTest::newRow("the node went offline") << "offline" << QStringList{ "changed", "offline", "online", "changed" };
        // The reply is dropped as too short, so nothing is reported and the record keeps its
        // values.
        QTest::newRow("a truncated reply") << "truncated" << QStringList();
        // The block itself is the same but begins at byte 44 instead of 28, so the position must
        // be taken into account before two replies are compared.
        QTest::newRow("sent to the group") << "group" << QStringList();
        QTest::newRow("with bytes after the block") << "longer" << QStringList();
    }
    void repeatedBlockIsReadAgainWhenNeeded()
    {
        QFETCH(QString, situation);
        QFETCH(QStringList, events);
        Rig rig;
        ZenthraSimNode node(nodeOptions(1, 3, 0));
        node.setText("Node_Name", "Stage left");
        // The counts are set to a value other than zero so that clearing them when the node goes
        // offline is visible, and so is their return.
        node.setField("RDM_Device_Count", QByteArray(64, '\3'));
        rig.deliver(node);
        rig.events.clear();
        I_ZenthraDevice* device = rig.device(0);
        const QStringList asDecoded = fieldsOf(device);

        QByteArray reply = node.reply();
        QHostAddress destination = kPcAddress;
        if (situation == QLatin1String("edited")) {
            // Writing to the record raises no signal of the controller here: the single "changed"
            // expected for this row comes from the reply that puts the old name back.
            device->config()->getField("Node_Name")->setData(QStringLiteral("Edited here"));
        } else if (situation == QLatin1String("offline")) {
            rig.listenedMs += 5000;
            // The timer is found by its object name and its timeout signal invoked by name,
            // because QTimer's timeout is a private signal that outside code cannot emit. The
            // clock has to be moved first, since an early timeout alone does not take a node
            // offline.
            QVERIFY(QMetaObject::invokeMethod(device->findChild<QTimer*>(QStringLiteral("onlineTimer")), "timeout"));
            QCOMPARE(device->config()->getField("RDM_Device_Count")->value, QByteArray(64, '\0'));
        } else if (situation == QLatin1String("truncated")) {
            node.setFault(ZenthraSimNode::Fault::TruncatedBlock);
            reply = node.reply();
        } else if (situation == QLatin1String("group")) {
            node.setReplyViaGroup(true);
            reply = node.reply();
            destination = QHostAddress(QStringLiteral("239.255.1.2"));
        } else if (situation == QLatin1String("longer")) {
            reply.append(QByteArray(32, '\x55'));
        }
        rig.deliver(reply, node.options().address, destination);
        QCOMPARE(rig.events, events);
        // Every situation ends with the record the first reply produced, whether the later one was
        // decoded again or dropped.
        QCOMPARE(fieldsOf(device), asDecoded);
    }

    // A listener of the change may write to the record before the reply is done with: the
    // same block again is then decoded again, and puts back what the node holds.
    void listenerWritingOnAChangeIsOverwrittenByTheNextReply()
    {
        Rig rig;
        ZenthraSimNode node(nodeOptions(1, 3, 0));
        rig.deliver(node);
        I_ZenthraDevice* device = rig.device(0);
        // Added after the Rig's own connection, so "changed" is already recorded when this writes.
        // The write must not raise the signal again, or the listener would call itself without
        // end.
        QObject::connect(rig.controller.get(), &I_Zenthra::deviceConfigChanged, [](I_ZenthraDevice* changed) {
            changed->config()->getField("Node_Name")->setData(QStringLiteral("Listener"));
        });
        rig.events.clear();
        node.setText("Node_Name", "Renamed");
        rig.deliver(node);
        // The listener ran after the decoded name was stored, so its text is what remains. The
        // next reply has the same bytes as this one but must be compared with the record as it now
        // stands, hence the second "changed".
        QCOMPARE(text(device, "Node_Name"), QStringLiteral("Listener"));
        rig.deliver(node);
        QCOMPARE(rig.events, (QStringList{ "changed", "changed" }));
    }

    void replyFillsTheRecord()
    {
        Rig rig;
        ZenthraSimNode::Options options = nodeOptions(2, 4, 2);
        options.version = 5;
        ZenthraSimNode node(options);
        node.setText("Default_Name", "Kelto Solo");
        rig.deliver(node);
        I_ZenthraDevice* device = rig.device(0);
        QCOMPARE(device->mac(), ZenthraSimNode::macOf(2));
        QCOMPARE(device->address(), options.address);
        QCOMPARE(device->deviceType(), 4);
        QCOMPARE(int(device->protocolVersion()), 5);
        const Config::Field* mac = device->config()->getField("MACAddress");
        QCOMPARE(mac->value, ZenthraSimNode::macOf(2));
        QCOMPARE(mac->type, Config::ByteArray);
        QCOMPARE(text(device, "NetworkInterfaceName"), QStringLiteral("Lab link"));
        QCOMPARE(text(device, "DEVICE_CLASS"), QStringLiteral("KeltoSolo"));
        QCOMPARE(text(device, "DEVICE_TYPE").toUtf8(), KeltoTest::ZenthraNodeLayouts::deviceTypeOf(2));
        QCOMPARE(device->config()->getField("DEVICE_TYPE")->type, Config::String);

        // A later reply moves the node but keeps its version and type.
        ZenthraSimNode::Options moved = options;
        moved.version = 6;
        moved.typeCode = 3;
        moved.address = QHostAddress(QStringLiteral("198.18.0.200"));
        // Interface index 99 has no entry in interfaceNames, which is why the interface name ends
        // up empty instead of keeping "Lab link". The type code changes to 3 while the layout kind
        // stays 2, so the block still fits the type the device keeps.
        rig.deliver(ZenthraSimNode(moved).reply(), moved.address, kPcAddress, kZenthraPort, 99);
        QCOMPARE(rig.deviceCount(), 1);
        QCOMPARE(device->address(), moved.address);
        QCOMPARE(int(device->protocolVersion()), 5);
        QCOMPARE(device->deviceType(), 4);
        QCOMPARE(text(device, "NetworkInterfaceName"), QString());
    }

    // The interface a reply came in on and the address it came from are not part of the
    // configuration: a reply that changes only these is no change.
    void replyFromAnotherInterfaceOrAddress_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<int>("interfaceIndex");
        QTest::newRow("another interface") << "198.18.0.103" << 8;
        QTest::newRow("another address") << "198.18.0.200" << kInterfaceIndex;
        QTest::newRow("both") << "198.18.0.200" << 8;
    }
    void replyFromAnotherInterfaceOrAddress()
    {
        QFETCH(QString, sender);
        QFETCH(int, interfaceIndex);
        Rig rig;
        rig.network.interfaceNames.insert(8, QStringLiteral("Second link"));
        ZenthraSimNode node(nodeOptions(3, 6, 3));
        rig.deliver(node);
        rig.events.clear();
        rig.deliver(node.reply(), QHostAddress(sender), kPcAddress, kZenthraPort, interfaceIndex);
        // No event is raised, yet the address and the interface name are updated. A listener
        // waiting for deviceConfigChanged does not learn of such a move.
        QCOMPARE(rig.events, QStringList());
        I_ZenthraDevice* device = rig.device(0);
        QCOMPARE(device->address(), QHostAddress(sender));
        QCOMPARE(text(device, "NetworkInterfaceName"), rig.network.interfaceNames.value(interfaceIndex));
        // A change in the block itself, from there, still counts.
        node.setText("Node_Name", "Moved");
        rig.deliver(node.reply(), QHostAddress(sender), kPcAddress, kZenthraPort, interfaceIndex);
        QCOMPARE(rig.events, QStringList{ "changed" });
    }

    // The event loop is blocked for `stallMs` while one node keeps answering; once it runs
    // again the overdue online timers fire before any reply is read. Nothing counts as silence
    // that the program could not hear: no node is reported offline. A node that had stopped
    // answering a second before the stall goes offline once it was silent for 5 s of what
    // could be heard: 3.5 s after the stall (the 0.5 s of the stall before it showed count).
    void stalledLoopIsNoSilence_data() { KeltoTest::addStallRows(); }
    void stalledLoopIsNoSilence()
    {
        QFETCH(int, stallMs);
        KeltoTest::FakeLoopTime time;
        Rig rig;
        // Replaces the Rig's hand-moved clock before the first reply arrives, so no device holds a
        // time taken from the other clock. FakeLoopTime is declared ahead of the Rig and thus
        // outlives it.
        rig.network.listeningClock = time.listeningClock();
        ZenthraSimNode answering(nodeOptions(1, 3, 0));
        ZenthraSimNode stopped(nodeOptions(2, 7, 1));
        rig.deliver(answering);
        rig.deliver(stopped);
        qint64 offlineAtMs = -1;
        QObject::connect(rig.controller.get(), &I_Zenthra::deviceOffline, [&](I_ZenthraDevice* device) {
            // On failure QCOMPARE returns from this lambda, not from the test; the failure is
            // recorded all the same and offlineAtMs stays at -1, so the later checks fail too.
            QCOMPARE(device, rig.device(1));
            offlineAtMs = time.nowMs;
        });
        auto fireOnlineTimers = [&] {
            for (I_ZenthraDevice* device : *rig.controller->devices())
                QMetaObject::invokeMethod(device->findChild<QTimer*>(QStringLiteral("onlineTimer")), "timeout");
        };
        qint64 sinceReplyMs = 0;
        auto answer = [&] {
            // Each call counts as 100 ms, so this relies on time.run() calling back at that step.
            // Every tenth call delivers a reply, which gives one reply per second.
            sinceReplyMs += 100;
            if (sinceReplyMs >= 1000) {
                sinceReplyMs = 0;
                rig.deliver(answering);
            }
        };

        time.run(1000, answer); // the stopped node's last reply came at the start
        time.stall(stallMs);
        const qint64 stallEndMs = time.nowMs;
        // Stands for the overdue timers firing before any waiting reply is read. Even the node
        // that keeps answering has heard nothing new at this point, so both would go offline if
        // the whole stall counted.
        fireOnlineTimers();
        QCOMPARE(offlineAtMs, qint64(-1));
        rig.deliver(answering); // the answer to the poll that goes out now

        // From now on the timers fire at every step, early or not: only silence decides.
        time.run(5000, [&] {
            answer();
            fireOnlineTimers();
        });
        // The stopped node was silent for 1000 ms before the stall and 500 ms of the stall count
        // as heard, which leaves 5000 - 1000 - 500 = 3500 ms. Counting all of the stall would give
        // a smaller number, counting none of it 4000.
        QCOMPARE(offlineAtMs - stallEndMs, qint64(3500));
        QVERIFY(rig.device(0)->isOnline());
        QVERIFY(!rig.device(1)->isOnline());
    }

    void offlineNodeComesBackOnlineFirst()
    {
        Rig rig;
        ZenthraSimNode node(nodeOptions(3, 6, 3));
        rig.deliver(node);
        I_ZenthraDevice* device = rig.device(0);
        rig.listenedMs += 5000; // a node is offline 5 s after its last reply
        QVERIFY(QMetaObject::invokeMethod(device->findChild<QTimer*>(QStringLiteral("onlineTimer")), "timeout"));
        QVERIFY(!device->isOnline());
        QCOMPARE(rig.events, (QStringList{ "added", "changed", "offline" }));

        // Listeners of deviceOnline already see the node online at its new address.
        bool onlineWhenAnnounced = false;
        QHostAddress addressWhenAnnounced;
        QObject::connect(rig.controller.get(), &I_Zenthra::deviceOnline, [&](I_ZenthraDevice* announced) {
            onlineWhenAnnounced = announced->isOnline();
            addressWhenAnnounced = announced->address();
        });
        rig.events.clear();
        node.setNumber("DMX_Source", 2);
        const QHostAddress newAddress(QStringLiteral("198.18.0.150"));
        rig.deliver(node.reply(), newAddress);
        // "online" comes before "changed", so a listener handling the new configuration already
        // deals with an online node.
        QCOMPARE(rig.events, (QStringList{ "online", "changed" }));
        QVERIFY(onlineWhenAnnounced);
        QCOMPARE(addressWhenAnnounced, newAddress);
    }

    void deviceTypes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("kind"); // what the simulated node sends
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("deviceClass");
        QTest::addColumn<QString>("marker");
        // Code 2 is stored as type 9 and decoded with that type's layout, so the simulated node
        // has to send the block of kind 6.
        QTest::newRow("2 becomes 9") << 2 << 6 << 9 << "belcor" << "BELCOR";
        QTest::newRow("6") << 6 << 3 << 6 << "zenthraNova" << "ZNX";
        QTest::newRow("11") << 11 << 5 << 11 << "zenthrahue6" << "LED_NODE";
        QTest::newRow("10 becomes 128") << 10 << -1 << 128 << "" << "";
        // The code is one byte on the wire: -16 is 0xF0, which the log must show as the unsigned
        // number 240.
        QTest::newRow("0xF0 becomes 128") << -16 << -1 << 128 << "" << "";
        QTest::newRow("1 has no layout") << 1 << -1 << 1 << "" << "";
        QTest::newRow("127 has no layout") << 127 << -1 << 127 << "" << "";
    }

    void deviceTypes()
    {
        QFETCH(int, code);
        QFETCH(int, kind);
        QFETCH(int, type);
        QFETCH(QString, deviceClass);
        QFETCH(QString, marker);
        Rig rig;
        KeltoTest::LogCapture log("ZENTHRA");
        rig.deliver(ZenthraSimNode(nodeOptions(4, code, kind)));
        QCOMPARE(rig.events, QStringList{ "added" });
        // Taken right after the reply, before the accessors below could add lines of their own.
        const QStringList messages = log.messages(spdlog::level::debug);
        I_ZenthraDevice* device = rig.device(0);
        QCOMPARE(device->deviceType(), type);
        QCOMPARE(text(device, "DEVICE_CLASS"), deviceClass);
        if (marker.isEmpty()) {
            // A record without a decoded layout holds seven fields. The number has to follow if a
            // field is added to every new record. MACAddress is among them but stays empty.
            QCOMPARE(device->config()->fields()->size(), 7); // nothing decoded, nothing written
            QVERIFY(device->config()->getField("MACAddress")->value.isEmpty());
            // The type byte as a number, and one line for the reply.
            QVERIFY2(messages.contains(QStringLiteral("DEV: %1").arg(quint8(code))), qPrintable(messages.join('|')));
            QCOMPARE(messages.count(QStringLiteral("UNKNOWN DEVICE")), 1);
        } else {
            QVERIFY(device->config()->hasField(marker));
        }
    }

    void groupReplyIsReadFromByte44()
    {
        Rig rig;
        ZenthraSimNode node(nodeOptions(5, 3, 0));
        node.setReplyViaGroup(true);
        node.setText("Node_Name", "Via group");
        rig.deliver(node);
        QCOMPARE(text(rig.device(0), "Node_Name"), QStringLiteral("Via group"));

        // The same bytes sent to the PC itself would be read from byte 28.
        Rig direct;
        const QByteArray reply = node.reply();
        // Read from byte 28, the name slot starts at 28 + 4 = 32, twelve bytes before the real
        // block at 44. The expected text is therefore cut from the raw reply at that place and
        // ended at its first zero byte. This shows that the destination address, not the content,
        // decides where the block is taken to begin.
        direct.deliver(reply, node.options().address);
        const QByteArray slot = reply.mid(28 + 4, 32);
        QCOMPARE(text(direct.device(0), "Node_Name"), QString::fromUtf8(slot.left(slot.indexOf('\0'))));
    }

    void secondaryAddress()
    {
        Rig rig;
        ZenthraSimNode nova(nodeOptions(6, 6, 3));
        // The four bytes are the address in network order: 0a 00 00 63 is 10.0.0.99.
        nova.setField("IPAddress_Secondary", QByteArray::fromHex("0a000063"));
        ZenthraSimNode t4(nodeOptions(7, 3, 0));
        rig.deliver(t4);
        rig.deliver(nova);
        I_ZenthraDevice* t4Device = rig.device(0);
        I_ZenthraDevice* novaDevice = rig.device(1);
        QCOMPARE(novaDevice->secondaryAddress(), QHostAddress(QStringLiteral("10.0.0.99")));

        QCOMPARE(rig.controller->findDeviceByAddress(QHostAddress(QStringLiteral("10.0.0.99"))), novaDevice);
        QCOMPARE(rig.controller->findDeviceByAddress(nova.options().address), novaDevice);
        QCOMPARE(rig.controller->findDeviceByAddress(t4.options().address), t4Device);
        QCOMPARE(rig.controller->findDeviceByAddress(QHostAddress(QStringLiteral("10.0.0.98"))), nullptr);

        // A secondary address counts only for nodes whose record holds "IPAddress_Secondary".
        t4Device->setSecondaryAddress(QHostAddress(QStringLiteral("10.0.0.55")));
        // The device now carries this address, but its kind 0 record has no such field, so the
        // lookup must not return it.
        QCOMPARE(rig.controller->findDeviceByAddress(QHostAddress(QStringLiteral("10.0.0.55"))), nullptr);
    }

    void sendDeviceConfig_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("virtualNode");
        QTest::addColumn<bool>("sent");
        QTest::newRow("kind 0") << 3 << 0 << false << true;
        QTest::newRow("kind 1") << 7 << 1 << false << true;
        QTest::newRow("kind 2") << 4 << 2 << false << true;
        QTest::newRow("kind 3") << 6 << 3 << false << true;
        QTest::newRow("kind 4") << 8 << 4 << false << true;
        QTest::newRow("kind 5") << 11 << 5 << false << true;
        QTest::newRow("kind 6") << 9 << 6 << false << true;
        QTest::newRow("VIRTUAL") << 3 << 0 << true << false;
        // Without a layout there is no block to encode, so nothing goes out, whether the type was
        // kept (1, 5) or became 128 (code 40).
        QTest::newRow("type 1, nothing decoded") << 1 << -1 << false << false;
        QTest::newRow("type 5, nothing decoded") << 5 << -1 << false << false;
        QTest::newRow("type 128, nothing decoded") << 40 << -1 << false << false;
    }

    void sendDeviceConfig()
    {
        QFETCH(int, code);
        QFETCH(int, kind);
        QFETCH(bool, virtualNode);
        QFETCH(bool, sent);
        Rig rig;
        ZenthraSimNode node(nodeOptions(8, code, kind));
        rig.deliver(node);
        I_ZenthraDevice* device = rig.device(0);
        if (virtualNode)
            device->config()->addField("VIRTUAL");
        if (kind >= 0)
            device->config()->getField("Node_Name")->setData(QStringLiteral("Edited"));
        // Clears what the first reply and the edits above recorded, so the single "changed" below
        // comes from sendDeviceConfig() itself.
        rig.events.clear();
        rig.network.sent.clear();

        rig.controller->sendDeviceConfig(device);
        // The change is announced even when no datagram is sent, as for a virtual node or a type
        // without layout. Listeners cannot take this signal as proof that a node was sent its
        // configuration.
        QCOMPARE(rig.events, QStringList{ "changed" });
        QCOMPARE(rig.network.sent.size(), sent ? 1 : 0);
        if (!sent)
            return;
        const QNetworkDatagram& datagram = rig.network.sent.first();
        QCOMPARE(datagram.destinationAddress(), QHostAddress(QHostAddress::Broadcast));
        QCOMPARE(datagram.destinationPort(), 6554);
        QCOMPARE(datagram.data(), buildSetConfig(node.mac(), device->deviceType(), device->encodeConfig(kind)));

        // The node takes it: its name changes, every other configuration byte stays.
        const QByteArray before = node.block();
        QVERIFY(!node.handle(datagram.data()));
        QCOMPARE(node.appliedConfigs, 1);
        QCOMPARE(node.field("Node_Name").left(7), QByteArray("Edited\0", 7));
        // Puts the old name back so that the comparison below covers all the remaining bytes at
        // once. The name slot is 16 bytes at offset 18 in kind 3 and 32 bytes at offset 4 in the
        // other kinds.
        node.setField("Node_Name", before.mid(kind == 3 ? 18 : 4, kind == 3 ? 16 : 32));
        QCOMPARE(node.block(), before);
    }

    void commandsAndIdentify()
    {
        Rig rig;
        ZenthraSimNode node(nodeOptions(9, 6, 3));
        rig.deliver(node);
        rig.network.sent.clear();

        // The two extra bytes behind the MAC must be left out of both the lookup and the packet:
        // the first datagram equals a command built from the plain MAC.
        rig.controller->sendCommand(ZenthraSimNode::macOf(9) + QByteArray("\x01\x02", 2), 4, 0);
        rig.controller->sendCommand(ZenthraSimNode::macOf(10), 4, 0);
        rig.controller->sendIdentify(ZenthraSimNode::macOf(9));
        QCOMPARE(rig.network.sent.size(), 3);
        QCOMPARE(rig.network.sent[0].data(), buildCommand(ZenthraSimNode::macOf(9), 6, 4, 0));
        // Bytes 26 and 27 hold the device type. No device has this MAC, so they are zero, but the
        // command is still sent.
        QCOMPARE(rig.network.sent[1].data().mid(26, 2), QByteArray(2, '\0'));
        QCOMPARE(rig.network.sent[2].data(), buildIdentify(ZenthraSimNode::macOf(9)));
        for (const QNetworkDatagram& datagram : qAsConst(rig.network.sent)) {
            QCOMPARE(datagram.destinationAddress(), QHostAddress(QHostAddress::Broadcast));
            QCOMPARE(datagram.destinationPort(), 6554);
        }
    }

    void droppedDatagrams_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("viaGroup");
        using F = ZenthraSimNode::Fault;
        // The header takes 28 bytes, so 27 is one too few even for a type that needs no block. A
        // bare 28-byte header is dropped for a type with a layout, as the row after next shows,
        // and accepted for one without.
        QTest::newRow("27 bytes") << 3 << 0 << int(F::ShortHeader) << false;
        QTest::newRow("27 bytes, no layout") << 40 << -1 << int(F::ShortHeader) << false;
        QTest::newRow("kind 0 header only") << 3 << 0 << int(F::HeaderOnly) << false;
        QTest::newRow("kind 0 one byte short (684)") << 3 << 0 << int(F::TruncatedBlock) << false;
        QTest::newRow("kind 1 one byte short") << 7 << 1 << int(F::TruncatedBlock) << false;
        QTest::newRow("kind 2 one byte short") << 4 << 2 << int(F::TruncatedBlock) << false;
        QTest::newRow("kind 3 one byte short (328)") << 6 << 3 << int(F::TruncatedBlock) << false;
        QTest::newRow("kind 4 one byte short") << 8 << 4 << int(F::TruncatedBlock) << false;
        QTest::newRow("kind 5 one byte short (638)") << 11 << 5 << int(F::TruncatedBlock) << false;
        QTest::newRow("kind 6 one byte short (698)") << 9 << 6 << int(F::TruncatedBlock) << false;
        // A group reply carries 16 more bytes ahead of its block, so the length check has to start
        // from byte 44. Measured from 28, this reply would look long enough.
        QTest::newRow("kind 0 via group, one byte short") << 3 << 0 << int(F::TruncatedBlock) << true;
        QTest::newRow("wrong magic") << 3 << 0 << int(F::WrongMagic) << false;
        QTest::newRow("version 3") << 3 << 0 << int(F::OldVersion) << false;
        QTest::newRow("not a reply") << 3 << 0 << int(F::WrongOpcode) << false;
    }

    void droppedDatagrams()
    {
        QFETCH(int, code);
        QFETCH(int, kind);
        QFETCH(int, fault);
        QFETCH(bool, viaGroup);
        ZenthraSimNode node(nodeOptions(11, code, kind));
        node.setReplyViaGroup(viaGroup);
        node.setFault(ZenthraSimNode::Fault(fault));

        // Never creates a node...
        Rig rig;
        rig.deliver(node);
        QCOMPARE(rig.deviceCount(), 0);
        QCOMPARE(rig.events, QStringList());

        // ...nor touches a known one, even an offline one.
        Rig known;
        node.setFault(ZenthraSimNode::Fault::None);
        known.deliver(node);
        // Calls the timeout handler directly, which takes the node offline without the clock being
        // moved, unlike a timeout signal from its timer.
        known.device(0)->deviceOnlineTimerTimeout();
        QVERIFY(!known.device(0)->isOnline());
        const QString before = known.device(0)->config()->toString();
        known.events.clear();
        node.setFault(ZenthraSimNode::Fault(fault));
        // The new name and the foreign sender address below would show up in the record or in
        // address() if any part of the faulty reply were used.
        node.setText("Node_Name", "Changed");
        known.deliver(node.reply(), QHostAddress(QStringLiteral("198.18.0.222")),
                      viaGroup ? QHostAddress(QStringLiteral("239.255.1.2")) : kPcAddress);
        QCOMPARE(known.events, QStringList());
        QVERIFY(!known.device(0)->isOnline());
        QCOMPARE(known.device(0)->address(), node.options().address);
        QCOMPARE(known.device(0)->config()->toString(), before);
    }

    // Every node is kept for the run, so spoofed MACs must not grow the list without end:
    // beyond the bound a new node is logged once and ignored, known ones are still served.
    void nodeListIsBounded()
    {
        Rig rig;
        KeltoTest::LogCapture log("ZENTHRA");
        // Raised while the list is being filled, so that the lines for each added node are not
        // written; the warning under test still passes.
        Logging::getLogger("ZENTHRA")->set_level(spdlog::level::warn);
        auto spoofed = [](int n) {
            ZenthraSimNode::Options options = nodeOptions(0, 40, -1);
            options.mac = ZenthraSimNode::macOf(n);
            options.address = QHostAddress(quint32(0x0A000000 + n));
            return ZenthraSimNode(options);
        };
        for (int n = 0; n < ZenthraController::kMaxDevices + 3; ++n)
            rig.deliver(spoofed(n));
        Logging::getLogger("ZENTHRA")->set_level(spdlog::level::trace);
        QCOMPARE(rig.deviceCount(), ZenthraController::kMaxDevices);
        QCOMPARE(rig.events.count(QStringLiteral("added")), ZenthraController::kMaxDevices);
        // Three nodes arrive after the list is full, yet one warning is written for all of them.
        QCOMPARE(log.messages(spdlog::level::warn).size(), 1);

        I_ZenthraDevice* first = rig.device(0);
        first->deviceOnlineTimerTimeout();
        rig.events.clear();
        rig.deliver(spoofed(0));
        QCOMPARE(rig.events, QStringList{ "online" });
        QVERIFY(first->isOnline());
        QCOMPARE(rig.deviceCount(), ZenthraController::kMaxDevices);
    }

    // The node a reply names is found by its MAC among many, and sendCommand finds its type.
    void nodesAreFoundByMac()
    {
        Rig rig;
        // Odd numbers are type 3 with kind 0, even ones type 4 with kind 2. Nodes are added in
        // order, so the list index equals n: 37 is a type 3 node, and 36 must yield type 4 in the
        // command below.
        for (int n = 0; n < 50; ++n)
            rig.deliver(ZenthraSimNode(nodeOptions(n, n % 2 ? 3 : 4, n % 2 ? 0 : 2)));
        rig.events.clear();
        ZenthraSimNode again(nodeOptions(37, 3, 0));
        again.setText("Node_Name", "Renamed");
        rig.deliver(again);
        QCOMPARE(rig.deviceCount(), 50);
        QCOMPARE(rig.events, QStringList{ "changed" });
        QCOMPARE(text(rig.device(37), "Node_Name"), QStringLiteral("Renamed"));
        rig.controller->sendCommand(ZenthraSimNode::macOf(36), 4, 0);
        QCOMPARE(quint8(rig.network.sent.last().data()[26]), quint8(4));
    }

    // Lines that every reply would repeat are written once a minute at most, so replies do
    // not grow the log without end.
    void repeatedLinesAreLimited_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("changing");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("debugLines"); // Qt's debug output
        // The 711 bytes are the 28-byte header and 683 block bytes, one short of the 684 that kind
        // 0 needs.
        QTest::newRow("short replies") << int(ZenthraSimNode::Fault::TruncatedBlock) << 0 << false
                                       << QStringList{ "Short reply of 711 bytes from 198.18.0.105 dropped" } << QStringList();
        QTest::newRow("a type without layout") << int(ZenthraSimNode::Fault::None) << -1 << false
                                               << QStringList{ "New device added", "DEV: 40", "UNKNOWN DEVICE" }
                                               << QStringList();
        QTest::newRow("a configuration that changes")
            << int(ZenthraSimNode::Fault::None) << 0 << true
            << QStringList{ "New device added", "Zenthra device config changed for 198.18.0.105" }
            << QStringList{ "Different field: \"Node_Name\"" };
    }
    void repeatedLinesAreLimited()
    {
        QFETCH(int, fault);
        QFETCH(int, kind);
        QFETCH(bool, changing);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, debugLines);
        Rig rig;
        KeltoTest::LogCapture log("ZENTHRA");
        DebugOutput debugOutput;
        ZenthraSimNode node(nodeOptions(5, kind < 0 ? 40 : 3, kind));
        node.setFault(ZenthraSimNode::Fault(fault));
        for (int reply = 0; reply < 20; ++reply) {
            // The first reply adds the node under the name "0"; the names "1" to "19" follow as
            // changes. That makes 19 signals, though the line about the change is written once:
            // the limit applies to the log, not to the events.
            if (changing)
                node.setText("Node_Name", QByteArray::number(reply));
            rig.deliver(node);
        }
        QStringList written = log.messages(spdlog::level::debug);
        // The rest of this line is cut off so that the comparison does not depend on the details
        // written after it.
        for (QString& line : written) {
            if (line.startsWith(QStringLiteral("New device added")))
                line = QStringLiteral("New device added");
        }
        QCOMPARE(written, lines);
        QCOMPARE(DebugOutput::lines(), debugLines);
        QCOMPARE(rig.events.count(QStringLiteral("changed")), changing ? 19 : 0);
        // Another node's change is another line.
        if (changing) {
            ZenthraSimNode other(nodeOptions(6, 3, 0));
            rig.deliver(other);
            other.setText("Node_Name", "Other");
            rig.deliver(other);
            QCOMPARE(log.messages(spdlog::level::debug).last(), QStringLiteral("Zenthra device config changed for 198.18.0.106"));
            // One line for each of the two nodes, although both name the same field: the limit on
            // Qt's debug output is kept per node as well.
            QCOMPARE(DebugOutput::lines().size(), 2);
        }
    }

    void headerOnlyReplyOfATypeWithoutLayoutIsListed()
    {
        Rig rig;
        ZenthraSimNode node(nodeOptions(12, 40, -1));
        QCOMPARE(node.reply().size(), 28);
        rig.deliver(node);
        QCOMPARE(rig.events, QStringList{ "added" });
        QCOMPARE(rig.device(0)->deviceType(), 128);
    }

    void foreignDatagramsAreIgnored_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<int>("port");
        QTest::newRow("from the PC itself") << kPcAddress.toString() << 6554;
        // A well-formed reply is ignored if it arrives on a port other than 6554, even from a
        // foreign sender.
        QTest::newRow("other port") << "198.18.0.120" << 6454;
        QTest::newRow("event port") << "198.18.0.120" << 5668;
    }

    void foreignDatagramsAreIgnored()
    {
        QFETCH(QString, sender);
        QFETCH(int, port);
        Rig rig;
        ZenthraSimNode node(nodeOptions(13, 3, 0));
        rig.deliver(node.reply(), QHostAddress(sender),
                    port == 5668 ? QHostAddress(QStringLiteral("239.255.0.0")) : kPcAddress, quint16(port));
        QCOMPARE(rig.deviceCount(), 0);
        QCOMPARE(rig.events, QStringList());
    }

    void addDeviceListsAndAnnounces()
    {
        Rig rig;
        // Allocated with new because the Rig's destructor deletes whatever stands in the
        // controller's list. A device on the stack would be destroyed twice.
        auto* device = new ZenthraDevice(3, 4);
        rig.controller->addDevice(device);
        QCOMPARE(rig.events, QStringList{ "added" });
        QCOMPARE(rig.device(0), device);
    }
};

// Runs the slots under a QCoreApplication, which gives timers an event loop without needing a
// display. The moc output is included below because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_GUILESS_MAIN(TestZenthraController)
#include "tst_ZenthraController.moc"
