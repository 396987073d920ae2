#include "ArtNet/ArtNet.h"
#include "ArtNet/Device/ArtRdmDevice.h"
#include "ArtNet/Device/I_ArtNetDevice.h"
#include "ArtNet/Packets/ArtNetPackets.h"
#include "Logging/Logging.h"
#include "Zenthra/Device/ZenthraDeviceType.h"
#include "common/ArtNetBench.h"
#include "common/FakeNetworkAccess.h"
#include "common/FakeUsbRdmInterface.h"
#include "common/FakeZenthra.h"
#include "common/LogCapture.h"
#include "sim/ArtNetNodeSim.h"
#include "sim/ArtNetRdmPorts.h"

#include <QSignalSpy>
#include <QThread>
#include <QtEndian>
#include <QtTest>

#include <map>
#include <memory>

using namespace KeltoManager::ArtNet;
namespace RDM = KeltoManager::RDM;
using KeltoManager::ArtNet::SendQueue;
using KeltoTest::ArtNetNodeSim;
using KeltoTest::ArtNetRdmPorts;
using KeltoTest::ArtNetSimNode;
using KeltoTest::FakeZenthraDevice;
using KeltoTest::RdmSimResponder;
namespace E120 = KeltoTest::E120;

namespace {

QHostAddress ip(const char* text) { return QHostAddress(QString::fromLatin1(text)); }

QByteArray uid(int n) { return RdmSimResponder::numberedUid(quint32(n)); }

quint16 swapped(quint16 pid) { return qbswap(pid); }

const char* const kNodeA = "10.0.0.5";
const char* const kNodeB = "10.0.0.6";
const QByteArray kOurUid = QByteArray::fromHex("7ff04b4d0001");

// An ArtRdm request as it left the send queue.
struct SentRdm : RdmSimResponder::Request {
    QHostAddress to;
    quint16 portAddress = 0;
};

SentRdm readRdm(const QNetworkDatagram& datagram)
{
    const QByteArray data = datagram.data();
    return { RdmSimResponder::readRequest(ArtNetRdmPorts::rdmMessageOf(data)).value_or(RdmSimResponder::Request()),
             datagram.destinationAddress(), ArtNetRdmPorts::portAddressOf(data) };
}

// A controller on the fake network with Art-Net nodes that have simulated RDM ports. The send
// queue is run by hand; ArtRdm that reaches a simulated node is answered by its responder.
struct Rig : KeltoTest::ArtNetBench {
    std::map<QString, ArtNetRdmPorts> nodes;
    QSignalSpy added{ &controller, &I_ArtNet::ArtRDMDeviceAdded };
    QSignalSpy online{ &controller, &I_ArtNet::ArtRDMDeviceOnline };
    QSignalSpy offline{ &controller, &I_ArtNet::ArtRDMDeviceOffline };
    QSignalSpy replies{ &controller, &I_ArtNet::RDM_REQUEST_REPLY };
    QSignalSpy ackTimerReplies{ &controller, &I_ArtNet::RDM_GET_ACK_TIMER_REPLY };
    QSignalSpy sentIds{ &controller, &I_ArtNet::SentPacket };

    // As the USB side does it: an interface leaves the list before it is deleted.
    ~Rig()
    {
        while (!usbLines.empty())
            removeUsb(usbLines.back().get());
    }

    I_ArtNetDevice* addUsb(I_UsbRdmInterface* usb)
    {
        usbLines.emplace_back(controller.addUSBDevice(usb));
        return usbLines.back().get();
    }
    void removeUsb(I_ArtNetDevice* line)
    {
        controller.removeUSBDevice(line);
        for (auto it = usbLines.begin(); it != usbLines.end(); ++it) {
            if (it->get() == line) {
                usbLines.erase(it);
                return;
            }
        }
    }
    std::vector<std::unique_ptr<I_ArtNetDevice>> usbLines;

    // Each datagram arrives after the repeat filter's window of the one before.
    void receive(const QByteArray& data, const QHostAddress& sender) { deliverLater(data, sender); }

    // A node that answered ArtPoll, with RDM ports to fill.
    I_ArtNetDevice* addNode(const char* address)
    {
        ArtNetSimNode node;
        node.address = ip(address);
        node.mac = QByteArray::fromHex("02aa000000") + char(nodes.size() + 1);
        receive(ArtNetNodeSim::pollReply(node), ip(address));
        nodes[QString::fromLatin1(address)];
        return controller.devices().last();
    }
    ArtNetRdmPorts& rdm(const char* address) { return nodes[QString::fromLatin1(address)]; }

    // Node A, listed, with responder uid(1) listed on that port.
    RdmSimResponder* listedResponder(quint16 portAddress = 0x0001)
    {
        if (nodes.find(QString::fromLatin1(kNodeA)) == nodes.end())
            addNode(kNodeA);
        RdmSimResponder* responder = rdm(kNodeA).addResponder(portAddress, uid(1));
        announce(kNodeA);
        return responder;
    }

    // The node sends the ArtTodData of all its ports.
    void announce(const char* address)
    {
        for (const ArtNetRdmPorts::Port& port : rdm(address).ports()) {
            for (const QByteArray& block : ArtNetRdmPorts::todData(port.number, port.portAddress, port.uids))
                receive(block, ip(address));
        }
    }

    // Runs the send queue dry; what is sent to a simulated node is answered at once. Returns
    // what was sent.
    QList<QNetworkDatagram> exchange()
    {
        QList<QNetworkDatagram> sent;
        while (!controller.sendQueue().empty()) {
            const int before = network.sent.size();
            controller.sendQueueTick();
            for (int i = before; i < network.sent.size(); ++i) {
                const QNetworkDatagram datagram = network.sent[i];
                sent.append(datagram);
                const auto node = nodes.find(datagram.destinationAddress().toString());
                if (node == nodes.end())
                    continue;
                for (const QByteArray& answer : node->second.answer(datagram.data()))
                    receive(answer, datagram.destinationAddress());
            }
        }
        return sent;
    }

    ArtRdmDevice* responder(const QByteArray& id) const
    {
        for (ArtRdmDevice* record : controller.rdmDevices()) {
            if (record->uid() == id)
                return record;
        }
        return nullptr;
    }

    // A responder's reply that no simulated responder would send.
    void reply(const char* node, quint16 portAddress, const QByteArray& from, quint8 tn, quint8 type, quint8 commandClass,
               quint16 pid, const QByteArray& data, quint8 messageCount = 0)
    {
        receive(ArtNetRdmPorts::artRdm(portAddress, RdmSimResponder::responseMessage(kOurUid, from, tn, type, messageCount,
                                                                                      commandClass, pid, data)),
                ip(node));
    }
};

// A Zenthra node's port fields as the device scripts and layouts leave them.
struct ZenthraPorts {
    bool znx = false;
    bool online = true;
    int portCount = 0; // kNoCount: no "PORT_COUNT" field at all
    QByteArray state;
    QByteArray universe;
};
constexpr int kNoCount = -1000;
using ZenthraPortsList = QVector<ZenthraPorts>;

// Ports 0.. with these universes, all RDM-enabled, on a node without "ZNX".
ZenthraPorts rdmPorts(const QVector<quint16>& universes)
{
    ZenthraPorts ports;
    ports.portCount = universes.size();
    for (const quint16 universe : universes) {
        ports.state.append(char(0x04));
        ports.universe.append(char(universe & 0xFF)).append(char(universe >> 8));
    }
    return ports;
}

FakeZenthraDevice* addZenthra(KeltoTest::FakeZenthra& zenthra, const ZenthraPorts& ports, const QHostAddress& address = QHostAddress())
{
    FakeZenthraDevice* node = zenthra.addNode(address, QHostAddress(), KeltoManager::Zenthra::ZenthraNova);
    node->online = ports.online;
    auto* config = node->config();
    if (ports.znx)
        config->addField(QStringLiteral("ZNX"))->setData(1);
    if (ports.portCount != kNoCount)
        config->addField(QStringLiteral("PORT_COUNT"))->setData(ports.portCount);
    config->addField(QStringLiteral("Port_State"))->setData(ports.state);
    config->addField(QStringLiteral("Port_Universe"))->setData(ports.universe);
    return node;
}

// "net:addresses" of an ArtTodRequest or ArtTodControl.
QString describeTod(const QByteArray& datagram)
{
    if (Packets::opCode(datagram) == Packets::OpCode::TodControl)
        return QStringLiteral("flush %1:%2").arg(quint8(datagram[21])).arg(quint8(datagram[23]), 2, 16, QLatin1Char('0'));
    const ArtNetRdmPorts::TodRequest request = ArtNetRdmPorts::todRequestOf(datagram).value_or(ArtNetRdmPorts::TodRequest());
    return QStringLiteral("%1:%2").arg(request.net).arg(QString::fromLatin1(request.addresses.toHex()));
}

QString addressRun(int first, int last)
{
    QByteArray run;
    for (int universe = first; universe <= last; ++universe)
        run.append(char(universe));
    return QString::fromLatin1(run.toHex());
}

QVector<quint16> universesFrom(int first, int last)
{
    QVector<quint16> list;
    for (int universe = first; universe <= last; ++universe)
        list.append(quint16(universe));
    return list;
}

qint32 countAt(const QByteArray& counts, int index) { return qFromLittleEndian<qint32>(counts.constData() + 4 * index); }

// "RDM_Device_Count": 16 little-endian 32-bit counts, these first, zeros after.
QByteArray countField(const QVector<qint32>& counts)
{
    QByteArray field;
    for (int i = 0; i < 16; ++i) {
        const quint32 count = quint32(counts.value(i));
        for (int byte = 0; byte < 4; ++byte)
            field.append(char((count >> (8 * byte)) & 0xFF));
    }
    return field;
}

// The two roads a responder is reached on, as the column "behindUsb".
void addRoadRows()
{
    QTest::addColumn<bool>("behindUsb");
    QTest::newRow("Art-Net node") << false;
    QTest::newRow("USB interface") << true;
}

} // namespace

Q_DECLARE_METATYPE(ZenthraPorts)

class TestArtNetRdm : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { KeltoManager::Logging::initLogging(false); }

    // --- Finding responders ---

    void todRequestPacking_data()
    {
        QTest::addColumn<ZenthraPortsList>("nodes");
        QTest::addColumn<QStringList>("packets");

        QTest::newRow("33 universes of Net 0")
            << ZenthraPortsList{ rdmPorts(universesFrom(1, 16)), rdmPorts(universesFrom(17, 32)), rdmPorts({ 33 }) }
            << QStringList{ "0:" + addressRun(1, 32), "0:21" };
        QTest::newRow("0x0005 and 0x0105") << ZenthraPortsList{ rdmPorts({ 0x0105, 0x0005 }) } << QStringList{ "0:05", "1:05" };
        QTest::newRow("the same universe on two nodes")
            << ZenthraPortsList{ rdmPorts({ 5 }), rdmPorts({ 5, 3 }) } << QStringList{ "0:0305" };
        ZenthraPorts offline = rdmPorts({ 8 });
        offline.online = false;
        QTest::newRow("offline node left out") << ZenthraPortsList{ rdmPorts({ 7 }), offline } << QStringList{ "0:07" };
        ZenthraPorts mixed = rdmPorts({ 1, 2, 3 });
        mixed.state = QByteArray::fromHex("040102");
        QTest::newRow("ports without RDM left out") << ZenthraPortsList{ mixed } << QStringList{ "0:01" };
        ZenthraPorts znx;
        znx.znx = true;
        znx.portCount = 3;
        znx.state = QByteArray::fromHex("020402");
        znx.universe = QByteArray::fromHex("101112");
        QTest::newRow("ZNX: a byte per port, RDM bit 0x02") << ZenthraPortsList{ znx } << QStringList{ "0:1012" };
        ZenthraPorts many = rdmPorts(universesFrom(1, 20));
        many.portCount = 200;
        QTest::newRow("PORT_COUNT above 16") << ZenthraPortsList{ many } << QStringList{ "0:" + addressRun(1, 16) };
        ZenthraPorts negative = rdmPorts({ 1 });
        negative.portCount = -3;
        QTest::newRow("negative PORT_COUNT") << ZenthraPortsList{ negative } << QStringList{};
        ZenthraPorts noCount = rdmPorts({ 1 });
        noCount.portCount = kNoCount;
        QTest::newRow("no PORT_COUNT") << ZenthraPortsList{ noCount } << QStringList{};
        ZenthraPorts shortUniverse = rdmPorts({ 1, 2, 3 });
        shortUniverse.universe.chop(1); // port 3 has one byte of its universe
        QTest::newRow("universe beyond its field") << ZenthraPortsList{ shortUniverse } << QStringList{ "0:0102" };
        ZenthraPorts shortState = rdmPorts({ 1, 2, 3 });
        shortState.state.chop(2);
        QTest::newRow("state beyond its field") << ZenthraPortsList{ shortState } << QStringList{ "0:01" };
        QTest::newRow("no RDM port") << ZenthraPortsList{ ZenthraPorts() } << QStringList{};
    }
    void todRequestPacking()
    {
        QFETCH(ZenthraPortsList, nodes);
        QFETCH(QStringList, packets);
        Rig rig;
        for (const ZenthraPorts& ports : nodes)
            addZenthra(rig.zenthra, ports);
        rig.controller.sendTodRequest();
        QStringList seen;
        for (const QNetworkDatagram& datagram : rig.exchange()) {
            QCOMPARE(datagram.destinationAddress(), QHostAddress(QHostAddress::Broadcast));
            QCOMPARE(datagram.destinationPort(), 6454);
            QCOMPARE(datagram.data().size(), 56);
            seen.append(describeTod(datagram.data()));
        }
        QCOMPARE(seen, packets);
        for (const QList<QVariant>& id : qAsConst(rig.sentIds))
            QCOMPARE(id[0].toInt(), -1);
    }

    void todDataCreatesRefreshesAndMoves()
    {
        Rig rig;
        I_ArtNetDevice* nodeA = rig.addNode(kNodeA);
        I_ArtNetDevice* nodeB = rig.addNode(kNodeB);
        rig.rdm(kNodeA).addResponder(0x0102, uid(1));
        rig.rdm(kNodeA).addResponder(0x0102, uid(2));
        rig.announce(kNodeA);

        QCOMPARE(rig.added.size(), 2);
        QCOMPARE(rig.online.size(), 0);
        ArtRdmDevice* first = rig.responder(uid(1));
        QVERIFY(first);
        QCOMPARE(rig.added[0][0].value<ArtRdmDevice*>(), first);
        QCOMPARE(rig.added[0][1].value<I_ArtNetDevice*>(), nodeA);
        QCOMPARE(first->parentDevice, nodeA);
        QCOMPARE(first->portAddress, quint16(0x0102));
        QVERIFY(first->online);
        QCOMPARE(first->countdown, quint8(40));
        QCOMPARE(first->config()->getField(QStringLiteral("UID"))->getValue(), uid(1));
        QCOMPARE(nodeA->rdmDevices().size(), 2);
        QCOMPARE(nodeA->config()->getField(QStringLiteral("RDMDeviceCount"))->getValueInt(), 2);
        QCOMPARE(rig.controller.rdmDevices().size(), 2);

        // Listed again: refreshed and reported online, nothing added.
        first->countdown = 3;
        first->online = false;
        rig.announce(kNodeA);
        QCOMPARE(rig.added.size(), 2);
        QCOMPARE(rig.online.size(), 2);
        QVERIFY(first->online);
        QCOMPARE(first->countdown, quint8(40));
        QCOMPARE(nodeA->config()->getField(QStringLiteral("RDMDeviceCount"))->getValueInt(), 2);

        // Listed by another node: the same record moves, reported online twice.
        rig.online.clear();
        rig.rdm(kNodeB).addResponder(0x0203, uid(1));
        rig.announce(kNodeB);
        QCOMPARE(rig.added.size(), 2);
        QCOMPARE(rig.controller.rdmDevices().size(), 2);
        QCOMPARE(rig.online.size(), 2);
        for (const QList<QVariant>& signal : qAsConst(rig.online)) {
            QCOMPARE(signal[0].value<ArtRdmDevice*>(), first);
            QCOMPARE(signal[1].value<I_ArtNetDevice*>(), nodeB);
        }
        QCOMPARE(first->parentDevice, nodeB);
        QCOMPARE(first->portAddress, quint16(0x0203));
        QCOMPARE(nodeA->rdmDevices(), QVector<ArtRdmDevice*>{ rig.responder(uid(2)) });
        QCOMPARE(nodeB->rdmDevices(), QVector<ArtRdmDevice*>{ first });
        // The old node's count is not lowered.
        QCOMPARE(nodeA->config()->getField(QStringLiteral("RDMDeviceCount"))->getValueInt(), 2);
        QCOMPARE(nodeB->config()->getField(QStringLiteral("RDMDeviceCount"))->getValueInt(), 1);
    }

    void todDataFromUnlistedSenderIsIgnored()
    {
        Rig rig;
        rig.receive(ArtNetRdmPorts::todData(1, 0x0001, { uid(1) }).first(), ip("10.0.0.99"));
        QCOMPARE(rig.added.size(), 0);
        QVERIFY(rig.controller.rdmDevices().isEmpty());
    }

    // A port of more than 200 responders is listed in blocks of at most 200: the UIDs of every
    // block are taken, however the blocks come, and only those a block really carries. Every
    // responder is reachable, and a Zenthra node's port counts the whole table.
    void tableInSeveralBlocks_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<bool>("padded");
        QTest::addColumn<int>("lastBlockBytes"); // -1: whole
        QTest::addColumn<bool>("lastBlockFirst");
        QTest::addColumn<int>("taken");
        QTest::newRow("200 in one block") << 200 << false << -1 << false << 200;
        QTest::newRow("201 in two blocks") << 201 << false << -1 << false << 201;
        QTest::newRow("255, the last block padded to a full one") << 255 << true << -1 << false << 255;
        QTest::newRow("255, the last block first") << 255 << false << -1 << true << 255;
        // 28 header bytes, 30 whole UIDs and half of the next.
        QTest::newRow("255, the last block cut short") << 255 << false << 28 + 30 * 6 + 3 << false << 230;
        QTest::newRow("600 in three blocks") << 600 << true << -1 << false << 600;
    }
    void tableInSeveralBlocks()
    {
        QFETCH(int, total);
        QFETCH(bool, padded);
        QFETCH(int, lastBlockBytes);
        QFETCH(bool, lastBlockFirst);
        QFETCH(int, taken);
        Rig rig;
        FakeZenthraDevice* zenthraNode = addZenthra(rig.zenthra, ZenthraPorts(), ip(kNodeA));
        I_ArtNetDevice* node = rig.addNode(kNodeA);
        QVector<QByteArray> uids;
        for (int i = 0; i < total; ++i)
            uids.append(uid(0x10000 + i));
        // The last UID carried answers RDM.
        rig.rdm(kNodeA).addResponder(0x0001, uids[taken - 1]);
        QList<QByteArray> blocks = ArtNetRdmPorts::todData(3, 0x0001, uids, padded);
        QCOMPARE(blocks.size(), (total + 199) / 200);
        if (lastBlockBytes >= 0)
            blocks.last().truncate(lastBlockBytes);
        if (lastBlockFirst)
            blocks.move(blocks.size() - 1, 0);
        for (const QByteArray& block : qAsConst(blocks))
            rig.receive(block, ip(kNodeA));

        QCOMPARE(rig.added.size(), taken);
        QCOMPARE(node->rdmDevices().size(), taken);
        for (int i = 0; i < taken; ++i) {
            const ArtRdmDevice* record = rig.responder(uids[i]);
            QVERIFY2(record, qPrintable(QString::number(i)));
            QCOMPARE(record->parentDevice, node);
            QCOMPARE(record->portAddress, quint16(0x0001));
        }
        QCOMPARE(countAt(zenthraNode->config()->getField(QStringLiteral("RDM_Device_Count"))->getValue(), 2), total);

        int sendID = -1;
        rig.controller.rdmGet(uids[taken - 1], E120::DeviceInfo, QByteArray(), &sendID, 7);
        const QList<QNetworkDatagram> sent = rig.exchange();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(readRdm(sent.first()).destination, uids[taken - 1]);
        QCOMPARE(rig.replies.size(), 1);
        QCOMPARE(rig.replies.first()[0].value<ArtRdmDevice*>(), rig.responder(uids[taken - 1]));

        // Listed again: the same records, refreshed.
        rig.online.clear();
        for (const QByteArray& block : qAsConst(blocks))
            rig.receive(block, ip(kNodeA));
        QCOMPARE(rig.added.size(), taken);
        QCOMPARE(rig.online.size(), taken);
    }

    // Responders are kept for the run: beyond the bound, on either road, a new one is logged
    // once and ignored; those listed are still refreshed.
    void responderListIsBounded_data() { addRoadRows(); }
    void responderListIsBounded()
    {
        QFETCH(bool, behindUsb);
        Rig rig;
        KeltoTest::FakeUsbRdmInterface usb;
        I_ArtNetDevice* line = rig.addUsb(&usb);
        rig.addNode(kNodeA);
        KeltoTest::LogCapture log("ARTNET");
        // One port's table, in blocks of 200.
        QVector<QByteArray> uids;
        for (int n = 0; n < ArtNet::kMaxResponders; ++n)
            uids.append(uid(n));
        for (const QByteArray& block : ArtNetRdmPorts::todData(1, 0x0001, uids))
            rig.receive(block, ip(kNodeA));
        QCOMPARE(rig.controller.rdmDevices().size(), ArtNet::kMaxResponders);
        QCOMPARE(rig.added.size(), ArtNet::kMaxResponders);

        for (int n = ArtNet::kMaxResponders; n < ArtNet::kMaxResponders + 3; ++n) {
            if (behindUsb)
                rig.controller.usbResponderFound(line, uid(n));
            else
                rig.receive(ArtNetRdmPorts::todData(1, 0x0001, { uid(n) }).first(), ip(kNodeA));
        }
        QCOMPARE(rig.controller.rdmDevices().size(), ArtNet::kMaxResponders);
        QCOMPARE(rig.added.size(), ArtNet::kMaxResponders);
        QCOMPARE(log.messages(spdlog::level::warn).size(), 1);
        QCOMPARE(line->rdmDevices().size(), 0);

        rig.responder(uid(5))->countdown = 1;
        rig.receive(ArtNetRdmPorts::todData(1, 0x0001, { uid(5) }).first(), ip(kNodeA));
        QCOMPARE(rig.responder(uid(5))->countdown, quint8(40));
    }

    void zenthraResponderCount_data()
    {
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<bool>("hasField");
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<int>("port");
        QTest::addColumn<QByteArray>("expected"); // empty: not written
        QTest::addColumn<bool>("tooManyPorts");

        const QByteArray fresh = countField({ 0, 0, 5 });
        const QByteArray kept = countField({ 7, 9, 5 });
        const QByteArray full(64, '\x01');
        const QByteArray fullWritten = full.left(8) + countField({ 5 }).left(4) + full.mid(12);
        QTest::newRow("no field yet") << 6 << false << QByteArray() << 3 << fresh << false;
        QTest::newRow("emptied by going offline") << 6 << true << QByteArray() << 3 << fresh << false;
        QTest::newRow("shorter than the port needs") << 6 << true << countField({ 7, 9 }).left(8) << 3 << kept << false;
        QTest::newRow("whole field") << 6 << true << full << 3 << fullWritten << false;
        QVector<qint32> sixteenth(16, 0);
        sixteenth[15] = 5;
        QTest::newRow("port 16") << 6 << false << QByteArray() << 16 << countField(sixteenth) << false;
        QTest::newRow("port 0") << 6 << false << QByteArray() << 0 << QByteArray() << true;
        QTest::newRow("port 17") << 6 << false << QByteArray() << 17 << QByteArray() << true;
        QTest::newRow("another device type") << 3 << false << QByteArray() << 3 << QByteArray() << false;
    }
    void zenthraResponderCount()
    {
        QFETCH(int, deviceType);
        QFETCH(bool, hasField);
        QFETCH(QByteArray, field);
        QFETCH(int, port);
        QFETCH(QByteArray, expected);
        QFETCH(bool, tooManyPorts);
        Rig rig;
        KeltoTest::LogCapture log("ARTNET");
        KeltoManager::Logging::getLogger("ARTNET")->set_level(spdlog::level::debug);
        FakeZenthraDevice* zenthraNode = rig.zenthra.addNode(ip(kNodeA), QHostAddress(), deviceType);
        if (hasField)
            zenthraNode->config()->addField(QStringLiteral("RDM_Device_Count"))->setData(field);
        QSignalSpy changed(&rig.zenthra, &KeltoManager::Zenthra::I_Zenthra::deviceConfigChanged);
        rig.addNode(kNodeA);
        QVector<QByteArray> uids;
        for (int i = 1; i <= 5; ++i)
            uids.append(uid(i));
        rig.receive(ArtNetRdmPorts::todData(quint8(port), 0x0001, uids).first(), ip(kNodeA));

        if (expected.isEmpty()) {
            QCOMPARE(zenthraNode->config()->hasField(QStringLiteral("RDM_Device_Count")), hasField);
            QCOMPARE(changed.size(), 0);
        } else {
            const KeltoManager::Config::Field* counts = zenthraNode->config()->getField(QStringLiteral("RDM_Device_Count"));
            QCOMPARE(counts->getValue(), expected);
            QCOMPARE(counts->type, KeltoManager::Config::ByteArray);
            QCOMPARE(changed.size(), 1);
            QCOMPARE(changed[0][0].value<KeltoManager::Zenthra::I_ZenthraDevice*>(), zenthraNode);
        }
        QCOMPARE(log.messages(spdlog::level::debug).contains(QStringLiteral("TOO MANY PORTS FOR ARTNET DEVICE")), tooManyPorts);
        // The responders are taken either way.
        QCOMPARE(rig.added.size(), 5);
    }

    void ageing()
    {
        Rig rig;
        rig.listedResponder();
        I_ArtNetDevice* node = rig.controller.devices().first();
        ArtRdmDevice* record = rig.responder(uid(1));
        for (int tick = 1; tick <= 40; ++tick)
            rig.controller.rdmDeviceTimeoutTick();
        QCOMPARE(rig.offline.size(), 0);
        QVERIFY(record->online);
        rig.controller.rdmDeviceTimeoutTick(); // the 41st
        QCOMPARE(rig.offline.size(), 1);
        QCOMPARE(rig.offline[0][0].value<ArtRdmDevice*>(), record);
        QCOMPARE(rig.offline[0][1].value<I_ArtNetDevice*>(), node);
        QVERIFY(!record->online);
        rig.controller.rdmDeviceTimeoutTick();
        rig.controller.rdmDeviceTimeoutTick();
        QCOMPARE(rig.offline.size(), 3);

        // An answer refreshes it without a signal; the next listing reports it online.
        int sendID = -1;
        rig.controller.rdmGet(uid(1), E120::DeviceLabel, QByteArray(), &sendID, 1);
        rig.exchange();
        QCOMPARE(rig.replies.size(), 1);
        QVERIFY(record->online);
        QCOMPARE(record->countdown, quint8(40));
        QCOMPARE(rig.online.size(), 0);
        rig.controller.rdmDeviceTimeoutTick();
        QCOMPARE(rig.offline.size(), 3);
        rig.announce(kNodeA);
        QCOMPARE(rig.online.size(), 1);
    }

    // The event loop is blocked for 7 s while the responder keeps answering: the 100 ms tick
    // that was due fires once, before the sightings that waited are handled (the table of
    // devices, or the USB worker's queued reports). A tick is loop time, so the stall costs one
    // tick and the responder stays online; once it is gone for good its countdown runs out.
    void stalledLoopIsNoSilence_data() { addRoadRows(); }
    void stalledLoopIsNoSilence()
    {
        QFETCH(bool, behindUsb);
        Rig rig;
        KeltoTest::FakeUsbRdmInterface usb;
        I_ArtNetDevice* line = behindUsb ? rig.addUsb(&usb) : nullptr;
        auto sighting = [&] {
            if (behindUsb)
                rig.controller.usbResponderAnswered(line, uid(1));
            else
                rig.announce(kNodeA);
        };
        if (behindUsb)
            rig.controller.usbResponderFound(line, uid(1));
        else
            rig.listedResponder();
        const int countdown = behindUsb ? 120 : 40; // ticks of 100 ms
        // A second of 100 ms ticks between sightings, a few times over.
        for (int tick = 1; tick <= 50; ++tick) {
            rig.controller.rdmDeviceTimeoutTick();
            if (tick % 10 == 0)
                sighting();
        }
        for (int tick = 1; tick <= 9; ++tick)
            rig.controller.rdmDeviceTimeoutTick();
        // The stall: one overdue tick, then what came meanwhile.
        rig.controller.rdmDeviceTimeoutTick();
        for (int waited = 0; waited < 7; ++waited)
            sighting();
        QCOMPARE(rig.offline.size(), 0);

        for (int tick = 1; tick <= countdown; ++tick)
            rig.controller.rdmDeviceTimeoutTick();
        QCOMPARE(rig.offline.size(), 0);
        rig.controller.rdmDeviceTimeoutTick();
        QCOMPARE(rig.offline.size(), 1);
    }

    // --- Routing ---

    void getGoesToTheOwningNode()
    {
        Rig rig;
        rig.listedResponder(0x0312);
        I_ArtNetDevice* node = rig.controller.devices().first();
        rig.controller.sendArtPoll();
        int sendID = -1;
        QCOMPARE(rig.controller.rdmGet(uid(1), E120::DmxPersonalityDescription, QByteArray(1, '\x02'), &sendID, 9), uchar(9));
        QCOMPARE(sendID, 0);
        ArtRdmDevice* record = rig.responder(uid(1));
        QCOMPARE(record->requestPid, quint16(E120::DmxPersonalityDescription));
        QCOMPARE(record->requestTn, quint8(9));
        QCOMPARE(record->parentDevice, node);

        const QList<QNetworkDatagram> sent = rig.exchange();
        QCOMPARE(sent.size(), 2); // the ArtPoll queued first, then the ArtRdm
        const SentRdm get = readRdm(sent[1]);
        QCOMPARE(get.to, ip(kNodeA));
        QCOMPARE(sent[1].destinationPort(), 6454);
        QCOMPARE(get.portAddress, quint16(0x0312));
        QCOMPARE(get.destination, uid(1));
        QCOMPARE(get.commandClass, quint8(0x20));
        QCOMPARE(get.pid, quint16(E120::DmxPersonalityDescription));
        QCOMPARE(get.data, QByteArray(1, '\x02'));
        QCOMPARE(get.tn, quint8(9));
        QCOMPARE(rig.sentIds[1][0].toInt(), 0);
        // The responder answered it: the pid travels swapped, the data as the responder sent it.
        QCOMPARE(rig.replies.size(), 1);
        const QList<QVariant> reply = rig.replies.first();
        QCOMPARE(reply[0].value<ArtRdmDevice*>(), record);
        QCOMPARE(reply[1].value<ushort>(), swapped(E120::DmxPersonalityDescription));
        QCOMPARE(reply[2].toByteArray(), QByteArray::fromHex("020018") + QByteArray("Extended"));
        QCOMPARE(reply[3].toBool(), true);
        QCOMPARE(reply[4].value<uchar>(), uchar(9));
        QCOMPARE(reply[5].toBool(), true);
    }

    void unknownUidSendsNothing()
    {
        Rig rig;
        rig.addNode(kNodeA);
        int sendID = 77;
        QCOMPARE(rig.controller.rdmGet(uid(1), E120::DeviceInfo, QByteArray(), &sendID, 4), uchar(0));
        QCOMPARE(rig.controller.rdmSet(uid(1), E120::DeviceLabel, QByteArray("x"), &sendID, 5), uchar(0));
        QCOMPARE(sendID, 77);
        QVERIFY(rig.controller.sendQueue().empty());
    }

    // Parameter data one RDM message cannot hold is refused on both roads: logged, nothing
    // sent, no send id taken.
    void parameterDataTooLongForOneMessage_data() { addRoadRows(); }
    void parameterDataTooLongForOneMessage()
    {
        QFETCH(bool, behindUsb);
        Rig rig;
        KeltoTest::FakeUsbRdmInterface usb;
        rig.listedResponder();
        if (behindUsb)
            rig.controller.usbResponderFound(rig.addUsb(&usb), uid(1));
        KeltoTest::LogCapture log("ARTNET");
        int sendID = -1;
        rig.controller.rdmSet(uid(1), E120::DeviceLabel, QByteArray(232, 'x'), &sendID, 3);
        rig.controller.rdmGet(uid(1), 0x8001, QByteArray(232, 'x'), &sendID, 4);
        QCOMPARE(sendID, -1);
        QVERIFY(rig.controller.sendQueue().empty());
        QVERIFY(usb.requests.isEmpty());
        QCOMPARE(log.messages(spdlog::level::err).size(), 2);
        // Asked again after every timeout: logged once a minute per parameter.
        for (int again = 0; again < 5; ++again)
            rig.controller.rdmSet(uid(1), E120::DeviceLabel, QByteArray(232, 'x'), &sendID, 3);
        QCOMPARE(log.messages(spdlog::level::err).size(), 2);
        rig.nowMs += 60000; // a minute later
        rig.controller.rdmSet(uid(1), E120::DeviceLabel, QByteArray(232, 'x'), &sendID, 3);
        QCOMPARE(log.messages(spdlog::level::err).size(), 3);
        rig.controller.rdmSet(uid(1), E120::DeviceLabel, QByteArray(231, 'x'), &sendID, 3);
        QCOMPARE(sendID, 0);
        QCOMPARE(int(rig.controller.sendQueue().size()) + usb.requests.size(), 1);
    }

    // Send ids count up over both roads; a USB responder's request goes to its own interface
    // with the real parameter id.
    void sendIdsAndTheUsbRoad()
    {
        Rig rig;
        KeltoTest::FakeUsbRdmInterface usb;
        KeltoTest::FakeUsbRdmInterface otherUsb;
        rig.listedResponder();
        rig.addUsb(&otherUsb);
        rig.controller.usbResponderFound(rig.addUsb(&usb), uid(2));
        rig.controller.usbResponderFound(rig.controller.devices().at(1), uid(3));

        QList<int> ids;
        int sendID = -1;
        rig.controller.rdmGet(uid(1), E120::DeviceInfo, QByteArray(), &sendID, 1);
        ids.append(sendID);
        QCOMPARE(rig.controller.rdmGet(uid(2), E120::DeviceLabel, QByteArray("q"), &sendID, 2), uchar(2));
        ids.append(sendID);
        rig.controller.rdmSet(uid(2), E120::IdentifyDevice, QByteArray(1, '\x01'), &sendID, 3);
        ids.append(sendID);
        rig.controller.rdmSet(uid(1), E120::IdentifyDevice, QByteArray(1, '\x01'), &sendID, 4);
        ids.append(sendID);
        QCOMPARE(ids, (QList<int>{ 0, 1, 2, 3 }));

        // Handed to the interface the responder is behind, and to no other.
        QCOMPARE(otherUsb.requests.size(), 0);
        QCOMPARE(usb.requests.size(), 2);
        const KeltoTest::FakeUsbRdmInterface::Request get = usb.requests[0];
        QCOMPARE(get.commandClass, quint8(0x20));
        QCOMPARE(get.uid, uid(2));
        QCOMPARE(get.pid, quint16(E120::DeviceLabel));
        QCOMPARE(get.data, QByteArray("q"));
        QCOMPARE(get.tn, quint8(2));
        QCOMPARE(get.sendID, 1);
        const KeltoTest::FakeUsbRdmInterface::Request set = usb.requests[1];
        QCOMPARE(set.commandClass, quint8(0x30));
        QCOMPARE(set.pid, quint16(E120::IdentifyDevice));
        QCOMPARE(set.data, QByteArray(1, '\x01'));
        QCOMPARE(set.sendID, 2);
        QCOMPARE(rig.responder(uid(2))->requestTn, quint8(3));
        // Only the two ArtRdm wait in the queue.
        QCOMPARE(int(rig.controller.sendQueue().size()), 2);
    }

    void cancelSend()
    {
        Rig rig;
        KeltoTest::FakeUsbRdmInterface firstUsb;
        KeltoTest::FakeUsbRdmInterface secondUsb;
        rig.listedResponder();
        rig.addUsb(&firstUsb);
        rig.addUsb(&secondUsb);

        rig.controller.sendArtPoll();
        int cancelled = -1;
        int kept = -1;
        rig.controller.rdmGet(uid(1), E120::DeviceInfo, QByteArray(), &cancelled, 1);
        rig.controller.rdmGet(uid(1), E120::DeviceLabel, QByteArray(), &kept, 2);
        rig.controller.cancelSend(cancelled);
        // -1 names no request: the ArtPoll stays.
        rig.controller.cancelSend(-1);
        const QList<QNetworkDatagram> sent = rig.exchange();
        QCOMPARE(sent.size(), 2);
        QCOMPARE(Packets::opCode(sent[0].data()), Packets::OpCode::Poll);
        QCOMPARE(readRdm(sent[1]).pid, quint16(E120::DeviceLabel));
        QList<int> ids;
        for (const QList<QVariant>& id : qAsConst(rig.sentIds))
            ids.append(id[0].toInt());
        QCOMPARE(ids, (QList<int>{ -1, kept }));
        // Found here: the interfaces are not asked. Not found: every interface is asked.
        QVERIFY(firstUsb.cancelled.isEmpty());
        rig.controller.cancelSend(42);
        QCOMPARE(firstUsb.cancelled, QList<int>{ 42 });
        QCOMPARE(secondUsb.cancelled, QList<int>{ 42 });
    }

    // --- The send queue's classes ---

    // Control traffic first, then what the controller provokes itself, then user requests,
    // then background requests.
    void orderOfService()
    {
        Rig rig;
        RdmSimResponder* responder = rig.listedResponder();
        responder->setParameter(0x8001, QByteArray(300, 'p')); // two parts
        addZenthra(rig.zenthra, rdmPorts({ 0x0001 }));
        rig.controller.rdmGet(uid(1), E120::DeviceLabel, QByteArray(), nullptr, 1, RdmRequestClass::Background);
        rig.controller.rdmGet(uid(1), 0x8001, QByteArray(), nullptr, 2);
        rig.controller.rdmSet(uid(1), E120::IdentifyDevice, QByteArray(1, '\x01'), nullptr, 3, RdmRequestClass::User);
        rig.controller.sendArtPoll();
        rig.controller.sendTodRequest();
        QStringList order;
        for (const QNetworkDatagram& datagram : rig.exchange()) {
            const quint16 opCode = Packets::opCode(datagram.data());
            if (opCode != Packets::OpCode::Rdm) {
                order.append(QStringLiteral("op %1").arg(opCode, 4, 16));
                continue;
            }
            const SentRdm sent = readRdm(datagram);
            order.append(QStringLiteral("%1 %2 tn %3").arg(sent.commandClass == 0x20 ? "GET" : "SET").arg(sent.pid, 4, 16).arg(sent.tn));
        }
        QCOMPARE(order, (QStringList{ "op 2000", "op 8000", "GET 8001 tn 2", "GET 8001 tn 2", "SET 1000 tn 3",
                                      "GET   82 tn 1" }));
    }

    // Once the queue holds its bound, background requests are refused and follow-ups dropped
    // (logged once); control traffic and user requests are still queued.
    void fullQueue()
    {
        Rig rig;
        rig.listedResponder();
        addZenthra(rig.zenthra, rdmPorts({ 0x0001 }));
        KeltoTest::FakeUsbRdmInterface usb;
        rig.controller.usbResponderFound(rig.addUsb(&usb), uid(2));
        KeltoTest::LogCapture log("ARTNET");
        for (int i = 0; i < SendQueue::kMaxWaiting; ++i)
            rig.controller.rdmGet(uid(1), E120::DeviceInfo, QByteArray(), nullptr, quint8(i));
        const int full = rig.controller.sendQueue().size();
        QCOMPARE(full, SendQueue::kMaxWaiting);

        int sendID = -1;
        QCOMPARE(rig.controller.rdmGet(uid(1), E120::DeviceLabel, QByteArray(), &sendID, 7, RdmRequestClass::Background),
                 uchar(7));
        QCOMPARE(sendID, -1);
        QCOMPARE(rig.controller.sendQueue().size(), full);
        QCOMPARE(rig.responder(uid(1))->requestPid, quint16(E120::DeviceInfo));
        // An overflow part and an announced answer provoke nothing while the queue is full.
        for (quint8 tn = 20; tn < 23; ++tn)
            rig.reply(kNodeA, 0x0001, uid(1), tn, E120::AckOverflow, 0x21, 0x8001, "part");
        rig.reply(kNodeA, 0x0001, uid(1), 30, E120::AckTimer, 0x21, E120::DeviceLabel, QByteArray::fromHex("0000"));
        rig.controller.ackTimerTick();
        QCOMPARE(rig.controller.sendQueue().size(), full);
        QCOMPARE(log.messages(spdlog::level::warn).size(), 1);

        rig.controller.rdmSet(uid(1), E120::IdentifyDevice, QByteArray(1, '\x01'), &sendID, 8);
        QVERIFY(sendID >= 0);
        rig.controller.sendArtPoll();
        rig.controller.sendTodRequest();
        rig.controller.flushTod();
        QCOMPARE(rig.controller.sendQueue().size(), full + 4);
        // The USB road keeps its own queue: a background request still goes there.
        sendID = -1;
        rig.controller.rdmGet(uid(2), E120::DeviceInfo, QByteArray(), &sendID, 9, RdmRequestClass::Background);
        QVERIFY(sendID >= 0);
        QCOMPARE(usb.requests.size(), 1);

        // Below the bound again, background requests are taken.
        for (int i = 0; i < 5; ++i)
            rig.controller.sendQueueTick();
        sendID = -1;
        rig.controller.rdmGet(uid(1), E120::DeviceLabel, QByteArray(), &sendID, 10, RdmRequestClass::Background);
        QVERIFY(sendID >= 0);
    }

    // The 1000 ms request does not pile up behind itself: the same universes wait once.
    void todRequestIsNotQueuedTwice()
    {
        Rig rig;
        FakeZenthraDevice* node = addZenthra(rig.zenthra, rdmPorts({ 0x0005, 0x0105 }));
        rig.controller.sendTodRequest();
        rig.controller.sendTodRequest();
        QCOMPARE(rig.controller.sendQueue().size(), 2);
        // Another universe makes another request; the one for Net 1 still waits.
        node->config()->getField(QStringLiteral("Port_Universe"))->setData(QByteArray::fromHex("05000601"));
        rig.controller.sendTodRequest();
        QStringList seen;
        for (const QNetworkDatagram& datagram : rig.exchange())
            seen.append(describeTod(datagram.data()));
        QCOMPARE(seen, (QStringList{ "0:05", "1:05", "1:06" }));
        rig.controller.sendTodRequest();
        QCOMPARE(rig.controller.sendQueue().size(), 2);
    }

    // --- Replies ---

    void nackReason()
    {
        Rig rig;
        rig.listedResponder()->nackNext(E120::DmxStartAddress, E120::NrDataOutOfRange);
        rig.controller.rdmSet(uid(1), E120::DmxStartAddress, QByteArray::fromHex("0001"), nullptr, 6);
        rig.exchange();
        QCOMPARE(rig.replies.size(), 1);
        const QList<QVariant> reply = rig.replies.first();
        QCOMPARE(reply[1].value<ushort>(), swapped(E120::DmxStartAddress));
        QCOMPARE(reply[2].toByteArray(), QByteArray::fromHex("0006"));
        QCOMPARE(reply[3].toBool(), false);
        QCOMPARE(reply[4].value<uchar>(), uchar(6));
        QCOMPARE(reply[5].toBool(), false);
    }

    // Two answers come in parts at once, with a plain answer between: each is delivered
    // whole, none takes the other's parts.
    void overflowWithInterleavedRequests()
    {
        Rig rig;
        RdmSimResponder* responder = rig.listedResponder();
        QByteArray slotTable(500, '\0');
        QByteArray curve(300, '\0');
        for (int i = 0; i < slotTable.size(); ++i)
            slotTable[i] = char(i);
        for (int i = 0; i < curve.size(); ++i)
            curve[i] = char(0xFF - i);
        responder->setParameter(0x8001, slotTable);
        responder->setParameter(0x8002, curve);

        int slotsId = -1;
        int curveId = -1;
        int labelId = -1;
        rig.controller.rdmGet(uid(1), 0x8001, QByteArray(), &slotsId, 11);
        rig.controller.rdmGet(uid(1), 0x8002, QByteArray(), &curveId, 12);
        rig.controller.rdmGet(uid(1), E120::DeviceLabel, QByteArray(), &labelId, 13);
        const QList<QNetworkDatagram> sent = rig.exchange();

        QCOMPARE(responder->requestsFor(0x8001), 3); // 231 + 231 + 38
        QCOMPARE(responder->requestsFor(0x8002), 2); // 231 + 69
        QCOMPARE(rig.replies.size(), 3);
        QMap<ushort, QByteArray> answers;
        for (const QList<QVariant>& reply : qAsConst(rig.replies)) {
            QVERIFY(reply[3].toBool());
            answers.insert(reply[1].value<ushort>(), reply[2].toByteArray());
        }
        QCOMPARE(answers.value(swapped(0x8001)), slotTable);
        QCOMPARE(answers.value(swapped(0x8002)), curve);
        QCOMPARE(answers.value(swapped(E120::DeviceLabel)), QByteArray("Sim responder"));
        // The re-requests go ahead of the requests still waiting, carry the transaction
        // number of the answer they continue and take no send id.
        QList<int> ids;
        for (const QList<QVariant>& id : qAsConst(rig.sentIds))
            ids.append(id[0].toInt());
        QCOMPARE(ids, (QList<int>{ slotsId, -1, -1, curveId, -1, labelId }));
        for (int i = 0; i < sent.size(); ++i) {
            if (ids[i] != -1)
                continue;
            const SentRdm again = readRdm(sent[i]);
            QCOMPARE(again.commandClass, quint8(0x20));
            QCOMPARE(again.tn, quint8(again.pid == 0x8001 ? 11 : 12));
        }
        QVERIFY(rig.responder(uid(1))->overflowData.isEmpty());
    }

    // A re-request carries the data last sent for that parameter.
    void overflowReRequestCarriesTheRequestData()
    {
        Rig rig;
        RdmSimResponder* responder = rig.listedResponder();
        responder->overflowNext(E120::DmxPersonalityDescription, 4);
        rig.controller.rdmGet(uid(1), E120::DmxPersonalityDescription, QByteArray(1, '\x03'), nullptr, 21);
        const QList<QNetworkDatagram> sent = rig.exchange();
        QCOMPARE(sent.size(), 2); // 8 bytes in two parts: the request and one re-request
        QCOMPARE(readRdm(sent[1]).data, QByteArray(1, '\x03'));
        QCOMPARE(rig.replies.size(), 1);
        QCOMPARE(rig.replies.first()[2].toByteArray(), QByteArray::fromHex("030008") + QByteArray("Basic"));
    }

    // An answer that runs past the cap is dropped and no longer asked for.
    void overflowIsCapped()
    {
        Rig rig;
        rig.listedResponder()->setParameter(0x8001, QByteArray(70000, 'z'));
        KeltoTest::LogCapture log("ARTNET");
        rig.controller.rdmGet(uid(1), 0x8001, QByteArray(), nullptr, 1);
        const QList<QNetworkDatagram> sent = rig.exchange();
        QCOMPARE(rig.replies.size(), 0);
        QCOMPARE(sent.size(), RDM::OverflowGather::kMaxBytes / 231 + 1);
        QVERIFY(rig.responder(uid(1))->overflowData.isEmpty());
        QCOMPARE(log.messages(spdlog::level::warn).size(), 1);
    }

    // Parts left by an abandoned sequence are not put in front of a later answer.
    void overflowOfAnAbandonedSequence()
    {
        Rig rig;
        rig.listedResponder();
        rig.reply(kNodeA, 0x0001, uid(1), 5, E120::AckOverflow, 0x21, 0x8001, "stale");
        rig.reply(kNodeA, 0x0001, uid(1), 6, E120::Ack, 0x21, 0x8001, "fresh");
        QCOMPARE(rig.replies.size(), 1);
        QCOMPARE(rig.replies.first()[2].toByteArray(), QByteArray("fresh"));
    }

    // A parameter's gathered parts go when its sequence ends in any way, so abandoned ones
    // do not count against the cap for ever.
    void overflowPartsAreReleased_data()
    {
        QTest::addColumn<int>("nextType"); // -1: nothing more arrives
        QTest::addColumn<int>("nextTn");
        QTest::addColumn<int>("nextPid");
        QTest::addColumn<int>("thenMs");
        QTest::addColumn<int>("kept");
        QTest::newRow("an ACK for a newer request") << int(E120::Ack) << 6 << 0x8001 << 0 << 0;
        QTest::newRow("a NACK") << int(E120::NackReason) << 5 << 0x8001 << 0 << 0;
        QTest::newRow("a NACK for a newer request") << int(E120::NackReason) << 6 << 0x8001 << 0 << 0;
        QTest::newRow("another parameter's ACK") << int(E120::Ack) << 6 << 0x8002 << 0 << 4;
        QTest::newRow("silence of 1.9 s") << -1 << 0 << 0 << 1900 << 4;
        QTest::newRow("silence of 2 s") << -1 << 0 << 0 << 2000 << 0;
        // The next part comes 250 ms after the first: 2 s are counted from it.
        QTest::newRow("a further part, then 1.9 s") << int(E120::AckOverflow) << 5 << 0x8001 << 1900 << 8;
        QTest::newRow("a further part, then 2 s") << int(E120::AckOverflow) << 5 << 0x8001 << 2000 << 0;
    }
    void overflowPartsAreReleased()
    {
        QFETCH(int, nextType);
        QFETCH(int, nextTn);
        QFETCH(int, nextPid);
        QFETCH(int, thenMs);
        QFETCH(int, kept);
        Rig rig;
        rig.listedResponder();
        rig.reply(kNodeA, 0x0001, uid(1), 5, E120::AckOverflow, 0x21, 0x8001, "part");
        if (nextType >= 0)
            rig.reply(kNodeA, 0x0001, uid(1), quint8(nextTn), quint8(nextType), 0x21, quint16(nextPid), "more");
        rig.nowMs += thenMs;
        rig.controller.rdmDeviceTimeoutTick();
        QCOMPARE(rig.responder(uid(1))->overflowData.size(), kept);
    }

    // The copy of a reply that arrives twice (its request left on two interfaces) is taken
    // once: an overflow part is gathered, and asked after, once.
    void copyOfAReplyIsTakenOnce()
    {
        Rig rig;
        rig.listedResponder();
        const QByteArray part = ArtNetRdmPorts::artRdm(
            0x0001, RdmSimResponder::responseMessage(kOurUid, uid(1), 5, E120::AckOverflow, 0, 0x21, 0x8001, "part"));
        rig.receive(part, ip(kNodeA));
        rig.nowMs -= 100; // the copy comes 150 ms after the first
        rig.receive(part, ip(kNodeA));
        QCOMPARE(rig.responder(uid(1))->overflowData.size(), 4);
        QCOMPARE(int(rig.controller.sendQueue().size()), 1);
    }

    void ackTimerToAGet()
    {
        Rig rig;
        rig.listedResponder()->ackTimerNext(E120::DeviceLabel, 5);
        rig.controller.rdmGet(uid(1), E120::DeviceLabel, QByteArray(), nullptr, 33);
        rig.exchange();
        QCOMPARE(rig.replies.size(), 0);
        QCOMPARE(rig.ackTimerReplies.size(), 1);
        QCOMPARE(rig.ackTimerReplies[0][0].value<ArtRdmDevice*>(), rig.responder(uid(1)));
        QCOMPARE(rig.ackTimerReplies[0][1].value<ushort>(), swapped(E120::DeviceLabel));
        QCOMPARE(rig.ackTimerReplies[0][2].value<uchar>(), uchar(33));

        for (int tick = 1; tick <= 5; ++tick)
            rig.controller.ackTimerTick();
        QVERIFY(rig.controller.sendQueue().empty());
        rig.controller.ackTimerTick(); // the sixth serves it
        QCOMPARE(int(rig.controller.sendQueue().size()), 1);
        QVERIFY(rig.controller.ackTimers().entries().isEmpty());
        const QList<QNetworkDatagram> sent = rig.exchange();
        const SentRdm fetch = readRdm(sent.first());
        QCOMPARE(fetch.pid, quint16(E120::QueuedMessage));
        QCOMPARE(fetch.data, QByteArray(1, '\x04'));
        QCOMPARE(fetch.tn, quint8(33));
        QCOMPARE(fetch.to, ip(kNodeA));
        QCOMPARE(rig.replies.size(), 1);
        QCOMPARE(rig.replies.first()[1].value<ushort>(), swapped(E120::DeviceLabel));
        QCOMPARE(rig.replies.first()[2].toByteArray(), QByteArray("Sim responder"));
        QCOMPARE(rig.replies.first()[4].value<uchar>(), uchar(33));
    }

    // A long answer behind an ACK_TIMER comes in parts: each further part is fetched with
    // GET QUEUED_MESSAGE again, since a GET of the parameter would start it over. A later
    // request with the same transaction number is continued with its own parameter.
    void overflowingQueuedAnswer()
    {
        Rig rig;
        RdmSimResponder* responder = rig.listedResponder();
        QByteArray table(500, '\0');
        for (int i = 0; i < table.size(); ++i)
            table[i] = char(i * 7);
        responder->setParameter(0x8001, table);
        responder->setParameter(0x8002, table.left(300));
        responder->ackTimerNext(0x8001, 1);
        rig.controller.rdmGet(uid(1), 0x8001, QByteArray(), nullptr, 44);
        rig.exchange();
        QCOMPARE(rig.ackTimerReplies.size(), 1);
        rig.controller.ackTimerTick();
        rig.controller.ackTimerTick();
        QStringList fetches;
        for (const QNetworkDatagram& datagram : rig.exchange()) {
            const SentRdm fetch = readRdm(datagram);
            fetches.append(QStringLiteral("%1 tn %2").arg(fetch.pid, 4, 16, QLatin1Char('0')).arg(fetch.tn));
        }
        QCOMPARE(fetches, (QStringList{ "0020 tn 44", "0020 tn 44", "0020 tn 44" }));
        QCOMPARE(responder->requestsFor(0x8001), 1);
        QCOMPARE(rig.replies.size(), 1);
        QCOMPARE(rig.replies.first()[1].value<ushort>(), swapped(0x8001));
        QCOMPARE(rig.replies.first()[2].toByteArray(), table);
        QCOMPARE(rig.replies.first()[4].value<uchar>(), uchar(44));

        rig.controller.rdmGet(uid(1), 0x8002, QByteArray(), nullptr, 44);
        QCOMPARE(rig.exchange().size(), 2);
        QCOMPARE(responder->requestsFor(0x8002), 2);
        QCOMPARE(rig.replies.last()[2].toByteArray(), table.left(300));
    }

    // A SET answered with ACK_TIMER is not done: only its wait is extended, and the queued
    // answer, ACK or NACK, completes it.
    void ackTimerToASet_data()
    {
        QTest::addColumn<int>("laterNack");
        QTest::addColumn<bool>("ack");
        QTest::addColumn<QByteArray>("label");
        QTest::newRow("queued ACK") << -1 << true << QByteArray("Stage left");
        QTest::newRow("queued NACK") << int(E120::NrDataOutOfRange) << false << QByteArray("Sim responder");
    }
    void ackTimerToASet()
    {
        QFETCH(int, laterNack);
        QFETCH(bool, ack);
        QFETCH(QByteArray, label);
        Rig rig;
        RdmSimResponder* responder = rig.listedResponder();
        responder->ackTimerNext(E120::DeviceLabel, 1, laterNack);
        rig.controller.rdmSet(uid(1), E120::DeviceLabel, QByteArray("Stage left"), nullptr, 40);
        rig.exchange();
        QCOMPARE(rig.replies.size(), 0);
        QCOMPARE(rig.ackTimerReplies.size(), 1);
        rig.controller.ackTimerTick();
        rig.controller.ackTimerTick();
        rig.exchange();
        QCOMPARE(rig.replies.size(), 1);
        const QList<QVariant> reply = rig.replies.first();
        QCOMPARE(reply[1].value<ushort>(), swapped(E120::DeviceLabel));
        QCOMPARE(reply[3].toBool(), ack);
        QCOMPARE(reply[4].value<uchar>(), uchar(40));
        QCOMPARE(reply[5].toBool(), false);
        QCOMPARE(responder->label(), label);
    }

    // The entry served is the one removed, not the first of the same responder.
    void twoAckTimersForOneResponder()
    {
        Rig rig;
        RdmSimResponder* responder = rig.listedResponder();
        responder->ackTimerNext(E120::DeviceLabel, 3);
        responder->ackTimerNext(E120::SoftwareVersionLabel, 1);
        rig.controller.rdmGet(uid(1), E120::DeviceLabel, QByteArray(), nullptr, 50);
        rig.controller.rdmGet(uid(1), E120::SoftwareVersionLabel, QByteArray(), nullptr, 51);
        rig.exchange();
        QCOMPARE(rig.controller.ackTimers().entries().size(), 2);

        QList<int> served;
        for (int tick = 1; tick <= 4; ++tick) {
            rig.controller.ackTimerTick();
            for (const QNetworkDatagram& datagram : rig.exchange())
                served.append(readRdm(datagram).tn);
        }
        QCOMPARE(served, (QList<int>{ 51, 50 }));
        QVERIFY(rig.controller.ackTimers().entries().isEmpty());
        QCOMPARE(rig.replies.size(), 2);
    }

    // The walk stops at the entry it serves: the entries after it are not counted down on
    // that tick.
    void ackTimerEntriesBehindTheServedOneWait()
    {
        Rig rig;
        rig.listedResponder();
        rig.reply(kNodeA, 0x0001, uid(1), 60, E120::AckTimer, 0x21, E120::DeviceLabel, QByteArray::fromHex("0000"));
        rig.reply(kNodeA, 0x0001, uid(1), 61, E120::AckTimer, 0x21, E120::SoftwareVersionLabel, QByteArray::fromHex("0002"));
        QStringList served;
        for (int tick = 1; tick <= 5; ++tick) {
            rig.controller.ackTimerTick();
            for (const QNetworkDatagram& datagram : rig.exchange())
                served.append(QStringLiteral("tn %1 at tick %2").arg(readRdm(datagram).tn).arg(tick));
        }
        QCOMPARE(served, (QStringList{ "tn 60 at tick 1", "tn 61 at tick 4" }));
    }

    void ackTimerList_data()
    {
        QTest::addColumn<QByteArray>("estimate");
        QTest::addColumn<int>("servedAtTick");
        QTest::newRow("two bytes") << QByteArray::fromHex("0003") << 4;
        QTest::newRow("none: read as 0") << QByteArray() << 1;
        QTest::newRow("one byte: the low byte reads as 0") << QByteArray::fromHex("01") << 257;
    }
    void ackTimerList()
    {
        QFETCH(QByteArray, estimate);
        QFETCH(int, servedAtTick);
        Rig rig;
        rig.listedResponder();
        rig.reply(kNodeA, 0x0001, uid(1), 7, E120::AckTimer, 0x21, E120::DeviceLabel, estimate);
        // The same announcement again, and spoofed ones for every transaction number: one
        // entry per responder and transaction number.
        rig.reply(kNodeA, 0x0001, uid(1), 7, E120::AckTimer, 0x21, E120::DeviceLabel, estimate);
        QCOMPARE(rig.controller.ackTimers().entries().size(), 1);
        int ticks = 0;
        while (rig.controller.sendQueue().empty() && ticks < 1000) {
            rig.controller.ackTimerTick();
            ++ticks;
        }
        QCOMPARE(ticks, servedAtTick);

        for (int round = 0; round < 2; ++round) {
            for (int tn = 0; tn < 256; ++tn)
                rig.reply(kNodeA, 0x0001, uid(1), quint8(tn), E120::AckTimer, 0x21, E120::DeviceLabel, QByteArray::fromHex("00ff"));
        }
        QCOMPARE(rig.controller.ackTimers().entries().size(), 256);
    }

    // Announcements fill the list up to its bound; beyond it a new one is not fetched (logged
    // once), and those listed are still refreshed.
    void ackTimerListIsBounded()
    {
        Rig rig;
        I_ArtNetDevice* node = rig.addNode(kNodeA);
        const int responders = RDM::AckTimerList::kMaxEntries / 256 + 1;
        for (int n = 0; n < responders; ++n)
            rig.rdm(kNodeA).addResponder(0x0001, uid(n));
        rig.announce(kNodeA);
        KeltoTest::LogCapture log("ARTNET");
        auto announce = [&](int n, int tn, const char* estimate) {
            rig.controller.processArtRdm(
                ArtNetRdmPorts::artRdm(0x0001, RdmSimResponder::responseMessage(kOurUid, uid(n), quint8(tn), E120::AckTimer, 0,
                                                                                0x21, E120::DeviceLabel, QByteArray::fromHex(estimate))),
                node);
        };
        for (int n = 0; n < responders; ++n) {
            for (int tn = 0; tn < 256; ++tn)
                announce(n, tn, "00ff");
        }
        QCOMPARE(rig.controller.ackTimers().entries().size(), RDM::AckTimerList::kMaxEntries);
        QCOMPARE(rig.ackTimerReplies.size(), responders * 256);
        QCOMPARE(log.messages(spdlog::level::warn).size(), 1);
        announce(0, 7, "0000");
        QCOMPARE(rig.controller.ackTimers().entries()[7].countdown, quint16(0));
        QCOMPARE(rig.controller.ackTimers().entries().size(), RDM::AckTimerList::kMaxEntries);
    }

    // A reply to QUEUED_MESSAGE that says more messages wait asks for the next one.
    void queuedMessageFollowUp_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("messageCount");
        QTest::addColumn<bool>("fetched");
        QTest::newRow("ACK, more waiting") << int(E120::Ack) << 2 << true;
        QTest::newRow("NACK, more waiting") << int(E120::NackReason) << 1 << true;
        QTest::newRow("ACK, none waiting") << int(E120::Ack) << 0 << false;
    }
    void queuedMessageFollowUp()
    {
        QFETCH(int, type);
        QFETCH(int, messageCount);
        QFETCH(bool, fetched);
        Rig rig;
        rig.listedResponder(0x0105);
        rig.reply(kNodeA, 0x0105, uid(1), 9, quint8(type), 0x21, E120::QueuedMessage, QByteArray(), quint8(messageCount));
        QCOMPARE(rig.replies.size(), 1);
        const QList<QNetworkDatagram> sent = rig.exchange();
        QCOMPARE(sent.size(), fetched ? 1 : 0);
        if (fetched) {
            const SentRdm next = readRdm(sent.first());
            QCOMPARE(next.pid, quint16(E120::QueuedMessage));
            QCOMPARE(next.data, QByteArray(1, '\x04'));
            QCOMPARE(next.tn, quint8(0));
            QCOMPARE(next.portAddress, quint16(0x0105));
            QCOMPARE(rig.sentIds.first()[0].toInt(), 0);
        }
    }

    void repliesThatAreDropped_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QByteArray>("source");
        QTest::newRow("sender not listed") << "10.0.0.99" << uid(1);
        QTest::newRow("responder behind another node") << kNodeB << uid(1);
        QTest::newRow("responder not listed") << kNodeA << uid(9);
    }
    void repliesThatAreDropped()
    {
        QFETCH(QString, sender);
        QFETCH(QByteArray, source);
        Rig rig;
        rig.addNode(kNodeA);
        rig.addNode(kNodeB);
        rig.rdm(kNodeA).addResponder(0x0001, uid(1));
        rig.rdm(kNodeB).addResponder(0x0001, uid(2));
        rig.announce(kNodeA);
        rig.announce(kNodeB);
        rig.responder(uid(1))->countdown = 3;
        rig.reply(sender.toLatin1().constData(), 0x0001, source, 1, E120::Ack, 0x21, E120::DeviceLabel, "x");
        rig.reply(sender.toLatin1().constData(), 0x0001, source, 2, E120::AckTimer, 0x21, E120::DeviceLabel, "x");
        QCOMPARE(rig.replies.size(), 0);
        QCOMPARE(rig.ackTimerReplies.size(), 0);
        QCOMPARE(rig.responder(uid(1))->countdown, quint8(3));
    }

    // Every cut of a listing and of a reply, each in a buffer of its own size: the handlers
    // read nothing beyond it (the sanitizer build checks) and take only what it holds.
    void truncatedDatagrams()
    {
        Rig rig;
        rig.listedResponder();
        const QByteArray listing = ArtNetRdmPorts::todData(1, 0x0001, { uid(1), uid(2), uid(3) }).first();
        const QByteArray reply = ArtNetRdmPorts::artRdm(
            0x0001, RdmSimResponder::responseMessage(kOurUid, uid(1), 1, E120::AckOverflow, 0, 0x21, 0x8001, "part"));
        for (int length = 0; length < listing.size(); ++length)
            rig.receive(QByteArray(listing.constData(), length), ip(kNodeA));
        // A listing cut inside its UIDs takes the whole ones it holds.
        QCOMPARE(rig.controller.rdmDevices().size(), 2);
        // A reply cut before the end of its parameter data is dropped.
        const int dataEnd = reply.size() - 2;
        for (int length = 0; length < dataEnd; ++length)
            rig.receive(QByteArray(reply.constData(), length), ip(kNodeA));
        QVERIFY(rig.responder(uid(1))->overflowData.isEmpty());
        QVERIFY(rig.controller.sendQueue().empty());
        rig.receive(QByteArray(reply.constData(), dataEnd), ip(kNodeA));
        QCOMPARE(rig.responder(uid(1))->overflowData.size(), 4);
    }

    // Lines that each datagram would repeat are written once a minute at most.
    void repeatedLinesAreLimited_data()
    {
        QTest::addColumn<bool>("ackTimers"); // else listings for a port out of range
        QTest::addColumn<QString>("line");
        QTest::newRow("ACK_TIMER replies") << true << "GOT ACK TIMER BLYAT";
        QTest::newRow("ports out of range") << false << "TOO MANY PORTS FOR ARTNET DEVICE";
    }
    void repeatedLinesAreLimited()
    {
        QFETCH(bool, ackTimers);
        QFETCH(QString, line);
        Rig rig;
        rig.zenthra.addNode(ip(kNodeA), QHostAddress(), KeltoManager::Zenthra::ZenthraNova);
        rig.listedResponder();
        KeltoTest::LogCapture log("ARTNET");
        auto send = [&](int n) {
            if (ackTimers)
                rig.reply(kNodeA, 0x0001, uid(1), quint8(n), E120::AckTimer, 0x21, E120::DeviceLabel, QByteArray::fromHex("0001"));
            else
                rig.receive(ArtNetRdmPorts::todData(17, 0x0001, { uid(1), uid(n + 2) }).first(), ip(kNodeA));
        };
        for (int n = 0; n < 20; ++n) // 250 ms apart
            send(n);
        QCOMPARE(log.lines().count(line.startsWith("GOT") ? "info: " + line : "debug: " + line), 1);
        QCOMPARE(rig.ackTimerReplies.size(), ackTimers ? 20 : 0);
        rig.nowMs += 60000;
        send(20);
        QCOMPARE(log.lines().count(line.startsWith("GOT") ? "info: " + line : "debug: " + line), 2);
    }

    // --- Forced rediscovery ---

    // Every port of every online node is flushed, whatever its state, except a port whose
    // universe lies beyond its field: it has none, and flushing 0:00 would empty the tables
    // of the nodes on universe 0.
    void flushTod()
    {
        Rig rig;
        ZenthraPorts znx;
        znx.znx = true;
        znx.portCount = 3;
        znx.state = QByteArray::fromHex("000200"); // only the second has RDM
        znx.universe = QByteArray::fromHex("1011"); // the third lies beyond the field
        addZenthra(rig.zenthra, znx);
        ZenthraPorts wide;
        wide.portCount = 3;
        wide.universe = QByteArray::fromHex("0501000207"); // the third has one of its two bytes
        addZenthra(rig.zenthra, wide);
        ZenthraPorts gone = znx;
        gone.online = false;
        addZenthra(rig.zenthra, gone);
        KeltoTest::FakeUsbRdmInterface usb;
        rig.addUsb(&usb);

        rig.controller.flushTod();
        QStringList seen;
        for (const QNetworkDatagram& datagram : rig.exchange()) {
            QCOMPARE(datagram.destinationAddress(), QHostAddress(QHostAddress::Broadcast));
            seen.append(describeTod(datagram.data()));
        }
        QCOMPARE(seen, (QStringList{ "flush 0:10", "flush 0:11", "flush 1:05", "flush 2:00" }));
        QCOMPARE(usb.discoveries, 1);
    }

    // --- The USB road and threads ---

    void usbRoadReports()
    {
        Rig rig;
        KeltoTest::FakeUsbRdmInterface usb;
        rig.listedResponder();
        I_ArtNetDevice* node = rig.controller.devices().first();
        I_ArtNetDevice* line = rig.addUsb(&usb);

        rig.controller.usbResponderFound(line, uid(2));
        QCOMPARE(rig.added.size(), 2);
        ArtRdmDevice* usbResponder = rig.responder(uid(2));
        QCOMPARE(usbResponder->parentDevice, line);
        QCOMPARE(usbResponder->countdown, quint8(120));
        QCOMPARE(line->config()->getField(QStringLiteral("RDMDeviceCount"))->getValueInt(), 1);
        // Found again while online: nothing to report. Offline, then found: online.
        rig.controller.usbResponderFound(line, uid(2));
        QCOMPARE(rig.online.size(), 0);
        rig.controller.usbRespondersOffline(line, { uid(2), uid(1) });
        QCOMPARE(rig.offline.size(), 1);
        QVERIFY(!usbResponder->online);
        rig.controller.usbResponderAnswered(line, uid(2));
        QCOMPARE(rig.online.size(), 1);
        QCOMPARE(usbResponder->countdown, quint8(120));

        // A responder known behind an Art-Net node moves to the interface.
        rig.controller.usbResponderFound(line, uid(1));
        ArtRdmDevice* moved = rig.responder(uid(1));
        QCOMPARE(rig.online.size(), 2);
        QCOMPARE(rig.online.last()[1].value<I_ArtNetDevice*>(), line);
        QCOMPARE(moved->parentDevice, line);
        QVERIFY(node->rdmDevices().isEmpty());

        rig.controller.usbReply(line, uid(2), swapped(E120::DeviceLabel), "Bar 3", true, 8, true);
        QCOMPARE(rig.replies.size(), 1);
        QCOMPARE(rig.replies.first()[0].value<ArtRdmDevice*>(), usbResponder);
        QCOMPARE(usbResponder->responseData, QByteArray("Bar 3"));
        // The interface does not speak for responders it does not hold.
        rig.controller.usbReply(line, uid(7), 0, "x", true, 1, true);
        rig.controller.usbResponderAnswered(line, uid(7));
        QCOMPARE(rig.replies.size(), 1);

        // Removed: its responders have no parent and are not routed; later reports are dropped.
        rig.controller.removeUSBDevice(line);
        QCOMPARE(moved->parentDevice, nullptr);
        int sendID = -1;
        QCOMPARE(rig.controller.rdmGet(uid(1), E120::DeviceInfo, QByteArray(), &sendID, 1), uchar(0));
        QVERIFY(usb.requests.isEmpty());
        rig.controller.usbResponderFound(line, uid(3));
        QCOMPARE(rig.added.size(), 2);
        // A record without a parent moves without leaving a list it is not on.
        rig.removeUsb(line);
        rig.online.clear();
        rig.announce(kNodeA);
        QCOMPARE(moved->parentDevice, node);
        QCOMPARE(node->rdmDevices(), QVector<ArtRdmDevice*>{ moved });
        QCOMPARE(rig.online.size(), 2);
    }

    // Removing an interface reports its responders offline while they still name it, so
    // nothing is left online without a parent; responders elsewhere are not touched.
    void removedUsbInterfaceReportsItsRespondersOffline()
    {
        Rig rig;
        KeltoTest::FakeUsbRdmInterface usb;
        rig.listedResponder();
        I_ArtNetDevice* line = rig.addUsb(&usb);
        rig.controller.usbResponderFound(line, uid(2));
        rig.controller.usbResponderFound(line, uid(3));
        QList<I_ArtNetDevice*> parentsWhenReported;
        connect(&rig.controller, &I_ArtNet::ArtRDMDeviceOffline, &rig.controller,
                [&](ArtRdmDevice* record, I_ArtNetDevice* device) {
                    QCOMPARE(device, line);
                    parentsWhenReported.append(record->parentDevice);
                });
        rig.controller.removeUSBDevice(line);
        QCOMPARE(parentsWhenReported, (QList<I_ArtNetDevice*>{ line, line }));
        for (const QByteArray& gone : { uid(2), uid(3) }) {
            QVERIFY(!rig.responder(gone)->online);
            QCOMPARE(rig.responder(gone)->parentDevice, nullptr);
        }
        QVERIFY(rig.responder(uid(1))->online);
        // Removed once: a second removal reports nothing again.
        rig.controller.removeUSBDevice(line);
        QCOMPARE(parentsWhenReported.size(), 2);
    }

    // The USB road's ACK_TIMER and "sent" reports come out as the Art-Net road's signals.
    void usbAckTimerAndSent()
    {
        Rig rig;
        KeltoTest::FakeUsbRdmInterface usb;
        I_ArtNetDevice* line = rig.addUsb(&usb);
        rig.controller.usbResponderFound(line, uid(2));
        rig.controller.usbAckTimer(line, uid(2), swapped(E120::DeviceLabel), 9);
        QCOMPARE(rig.ackTimerReplies.size(), 1);
        QCOMPARE(rig.ackTimerReplies.first()[0].value<ArtRdmDevice*>(), rig.responder(uid(2)));
        QCOMPARE(rig.ackTimerReplies.first()[1].value<ushort>(), swapped(E120::DeviceLabel));
        QCOMPARE(rig.ackTimerReplies.first()[2].value<uchar>(), uchar(9));
        // Not behind this interface: dropped.
        rig.controller.usbAckTimer(line, uid(7), 0, 1);
        QCOMPARE(rig.ackTimerReplies.size(), 1);
        rig.controller.usbSent(12);
        QCOMPARE(rig.sentIds.size(), 1);
        QCOMPARE(rig.sentIds.first()[0].toInt(), 12);
    }

    // An interface deleted while still listed leaves the list with it: its responders lose
    // their parent, and nothing walks or routes to the deleted interface afterwards.
    void usbInterfaceDeletedWhileListed()
    {
        Rig rig;
        KeltoTest::FakeUsbRdmInterface usb;
        rig.addNode(kNodeA);
        I_ArtNetDevice* line = rig.controller.addUSBDevice(&usb);
        rig.controller.usbResponderFound(line, uid(2));
        delete line;
        QCOMPARE(rig.controller.devices().size(), 1);
        QCOMPARE(rig.responder(uid(2))->parentDevice, nullptr);
        int sendID = -1;
        QCOMPARE(rig.controller.rdmGet(uid(2), E120::DeviceInfo, QByteArray(), &sendID, 1), uchar(0));
        rig.controller.rdmDeviceTimeoutTick();
        rig.controller.flushTod();
        rig.controller.cancelSend(5);
        QCOMPARE(usb.requests.size() + usb.discoveries + usb.cancelled.size(), 0);
    }

    // Only listed nodes and USB interfaces are found, and a USB interface taken off the list is
    // not found any more.
    void pointerLookup()
    {
        Rig rig;
        KeltoTest::FakeUsbRdmInterface usb;
        rig.listedResponder();
        I_ArtNetDevice* node = rig.controller.devices().first();
        I_ArtNetDevice* line = rig.controller.addUSBDevice(&usb);
        rig.controller.usbResponderFound(line, uid(2));
        ArtRdmDevice* onNode = rig.responder(uid(1));
        QVERIFY(onNode);

        QCOMPARE(rig.controller.findDevice(node), node);
        QCOMPARE(rig.controller.findDevice(line), line);
        QCOMPARE(rig.controller.findDevice(onNode), nullptr);
        QCOMPARE(rig.controller.findDevice(&rig), nullptr);

        rig.controller.removeUSBDevice(line);
        QCOMPARE(rig.controller.findDevice(line), nullptr);
        delete line;
    }

    // Signals and reports cross threads queued: the pointer types are registered by the
    // controller itself.
    void acrossThreads()
    {
        Rig rig;
        KeltoTest::FakeUsbRdmInterface usb;
        I_ArtNetDevice* line = rig.addUsb(&usb);
        QObject receiver;
        QList<QThread*> deliveredOn;
        connect(&rig.controller, &I_ArtNet::RDM_REQUEST_REPLY, &receiver,
                [&](ArtRdmDevice*, ushort, QByteArray, bool, uchar, bool) { deliveredOn.append(QThread::currentThread()); });
        connect(&rig.controller, &I_ArtNet::ArtRDMDeviceAdded, &receiver,
                [&](ArtRdmDevice*, I_ArtNetDevice*) { deliveredOn.append(QThread::currentThread()); });

        auto* fakeRecord = reinterpret_cast<ArtRdmDevice*>(quintptr(0x40));
        std::unique_ptr<QThread> worker(QThread::create([&] {
            Q_EMIT rig.controller.RDM_REQUEST_REPLY(fakeRecord, 0x8200, "x", true, 1, true);
            QMetaObject::invokeMethod(&rig.controller, "usbResponderFound", Qt::QueuedConnection,
                                      Q_ARG(KeltoManager::ArtNet::I_ArtNetDevice*, line), Q_ARG(QByteArray, uid(5)));
        }));
        worker->start();
        QVERIFY(worker->wait(5000));
        QTRY_COMPARE(deliveredOn.size(), 2);
        QCOMPARE(deliveredOn, (QList<QThread*>{ QThread::currentThread(), QThread::currentThread() }));
        QCOMPARE(rig.responder(uid(5))->parentDevice, line);
    }
};

QTEST_GUILESS_MAIN(TestArtNetRdm)
#include "tst_ArtNetRdm.moc"
