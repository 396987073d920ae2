#include "ArtNet/Device/ArtRdmDevice.h"
#include "ArtNet/Device/I_ArtNetDevice.h"
#include "ArtNet/Device/I_UsbRdmInterface.h"
#include "DMX/DmxOutputBuffer.h"
#include "Logging/Logging.h"
#include "Logging/WarningLimiter.h"
#include "Shutdown/ShutdownRegistry.h"
#include "USB/USBDevice.h"
#include "USB/USBNode.h"
#include "USB/USBNodeMode.h"
#include "USB/USBWorker.h"
#include "common/FakeNetworkAccess.h"
#include "common/FakePortEnumerator.h"
#include "common/FakeSerialLine.h"
#include "common/UsbInterfaceRig.h"
#include "sim/ArtNetNodeSim.h"
#include "sim/ArtNetRdmPorts.h"

#include <QSignalSpy>
#include <QtEndian>
#include <QtTest>

#include <functional>
#include <memory>

using namespace KeltoManager;
using ArtNet::ArtRdmDevice;
using ArtNet::I_ArtNet;
using ArtNet::I_ArtNetDevice;
using KeltoTest::FakeSerialLine;
using KeltoTest::RdmSimResponder;
using USB::USBDevice;
using USB::USBWorker;
namespace E120 = KeltoTest::E120;

namespace {

constexpr int kWaitMs = KeltoTest::UsbInterfaceRig::kWaitMs;

QByteArray uid(quint32 n) { return RdmSimResponder::numberedUid(n); }

const USB::SerialPortEntry kPort = KeltoTest::FakePortEnumerator::port(QStringLiteral("/dev/kelto-fake"), "KS1");

// One RDM_REQUEST_REPLY as the engine receives it, the record by its UID.
struct Reply {
    QByteArray uid;
    ushort pid;
    QByteArray data;
    bool ack;
    uchar tn;
    bool isGet;
    bool operator==(const Reply& other) const
    {
        return uid == other.uid && pid == other.pid && data == other.data && ack == other.ack && tn == other.tn
               && isGet == other.isGet;
    }
};

// What the RDM engine would see of one USB interface, and the worker's discovery cycles.
struct Seen {
    QList<Reply> replies;
    QList<QPair<QByteArray, ushort>> ackTimers;
    QList<int> sent;
    QList<QByteArray> offline;
    QList<QByteArray> online;
    int cycles = 0;
    QObject context;

    void watch(I_ArtNet& controller, USBWorker* worker)
    {
        QObject::connect(&controller, &I_ArtNet::RDM_REQUEST_REPLY, &context,
                         [this](ArtRdmDevice* record, ushort pid, QByteArray data, bool ack, uchar tn, bool isGet) {
                             replies.append({ record->uid(), pid, data, ack, tn, isGet });
                         });
        QObject::connect(&controller, &I_ArtNet::RDM_GET_ACK_TIMER_REPLY, &context,
                         [this](ArtRdmDevice* record, ushort pid, uchar) { ackTimers.append({ record->uid(), pid }); });
        QObject::connect(&controller, &I_ArtNet::SentPacket, &context, [this](int id) { sent.append(id); });
        QObject::connect(&controller, &I_ArtNet::ArtRDMDeviceOffline, &context,
                         [this](ArtRdmDevice* record, I_ArtNetDevice*) { offline.append(record->uid()); });
        QObject::connect(&controller, &I_ArtNet::ArtRDMDeviceOnline, &context,
                         [this](ArtRdmDevice* record, I_ArtNetDevice*) { online.append(record->uid()); });
        QObject::connect(worker, &USBWorker::DiscoveryFinished, &context, [this] { ++cycles; });
    }
};

ArtRdmDevice* responderIn(const I_ArtNet& controller, const QByteArray& uid)
{
    for (ArtRdmDevice* record : controller.rdmDevices()) {
        if (record->uid() == uid)
            return record;
    }
    return nullptr;
}

// The requests for pid a line saw, with their transaction numbers.
QList<KeltoTest::UsbLineSim::Request> requestsFor(const KeltoTest::UsbLineSim& line, quint16 pid)
{
    QList<KeltoTest::UsbLineSim::Request> found;
    for (const KeltoTest::UsbLineSim::Request& request : line.requests()) {
        if (request.pid == pid)
            found.append(request);
    }
    return found;
}

// The controller's side of a worker that has no thread: what the USB device hands over,
// handed over at once; the reports come queued, as from the interface's thread.
class WorkerInterface : public ArtNet::I_UsbRdmInterface {
public:
    explicit WorkerInterface(USBWorker& worker) : worker(worker) {}

    void attachArtDevice(I_ArtNetDevice* artDevice) override
    {
        worker.setArtDevice(artDevice);
        I_ArtNet* controller = artDevice->controller();
        QObject::connect(&worker, &USBWorker::ResponderFound, controller, &I_ArtNet::usbResponderFound,
                         Qt::QueuedConnection);
        QObject::connect(&worker, &USBWorker::ResponderAnswered, controller, &I_ArtNet::usbResponderAnswered,
                         Qt::QueuedConnection);
        QObject::connect(&worker, &USBWorker::RespondersOffline, controller, &I_ArtNet::usbRespondersOffline,
                         Qt::QueuedConnection);
        QObject::connect(&worker, &USBWorker::Reply, controller, &I_ArtNet::usbReply, Qt::QueuedConnection);
        QObject::connect(&worker, &USBWorker::AckTimer, controller, &I_ArtNet::usbAckTimer, Qt::QueuedConnection);
        QObject::connect(&worker, &USBWorker::Sent, controller, &I_ArtNet::usbSent, Qt::QueuedConnection);
    }
    void forceDiscovery() override { worker.StartDiscovery(); }
    void cancelRequest(int sendID) override { worker.CancelRequest(sendID); }
    void queueRdmRequest(quint8 commandClass, const QByteArray& uid, quint16 pid, const QByteArray& data, quint8 tn,
                         int sendID) override
    {
        worker.QueueRDMCommand(commandClass, uid, pid, data, tn, sendID);
    }

private:
    USBWorker& worker;
};

// A worker on the test thread whose port is a fake line, reporting to a real Art-Net
// controller. The test takes each step the worker's timers would take, so nothing here
// waits; only the event loop, when a test runs it, lets the timers act on their own.
struct StepRig : Seen {
    KeltoTest::FakeNetworkAccess network;
    ArtNet::ArtNet controller{ network, nullptr };
    FakeSerialLine serial;
    Logging::WarningLimiter logLimiter;
    DMX::DmxOutputBuffer dmxOutput;
    USBWorker worker{ kPort, serial.factory(), logLimiter, dmxOutput };
    WorkerInterface usb{ worker };
    std::unique_ptr<I_ArtNetDevice> lineOwner{ controller.addUSBDevice(&usb) };

    StepRig() { watch(controller, &worker); }

    KeltoTest::UsbLineSim& responders() { return serial.responders(); }
    I_ArtNetDevice* line() const { return lineOwner.get(); }
    ArtRdmDevice* responder(const QByteArray& uid) const { return responderIn(controller, uid); }
    QTimer* timer(const char* name) const { return worker.findChild<QTimer*>(QLatin1String(name)); }
    void fire(const char* name) { QVERIFY(QMetaObject::invokeMethod(timer(name), "timeout")); }

    bool open(int mode)
    {
        worker.setMode(mode);
        QSignalSpy opened(&worker, &USBWorker::Opened);
        worker.StartWorker();
        return opened.size() == 1 && opened.first().first().toBool();
    }
    // The controller takes the worker's reports.
    void deliver() { QCoreApplication::sendPostedEvents(); }
    // Sends what is queued, one frame a tick as the queue timer does, until nothing is left.
    void drain()
    {
        while (worker.queuedRequests() > 0)
            worker.ProcessRDMQueue();
        deliver();
    }
    // A whole discovery cycle, from the discovery timer's tick.
    void cycle()
    {
        fire("discoveryTimer");
        drain();
    }
    // Ticks of the queue and of the ACK_TIMER wait, as long as they have something to do,
    // until `done`.
    bool runUntil(const std::function<bool()>& done)
    {
        for (int tick = 0; tick < 1000 && !done(); ++tick) {
            drain();
            if (done() || !timer("ackTimer")->isActive())
                break;
            fire("ackTimer");
        }
        return done();
    }
};

// The USB device with its worker thread, as the program runs it, on a fake line.
struct DeviceRig : Seen {
    KeltoTest::FakeNetworkAccess network;
    ArtNet::ArtNet controller{ network, nullptr };
    FakeSerialLine serial;
    Logging::WarningLimiter logLimiter;
    std::unique_ptr<I_ArtNetDevice> lineOwner;
    KeltoManager::ShutdownRegistry shutdown;
    DMX::DmxOutputBuffer dmxOutput;
    USBDevice device{ kPort, serial.factory(), logLimiter, shutdown, dmxOutput };

    DeviceRig()
    {
        lineOwner.reset(controller.addUSBDevice(&device));
        watch(controller, device.worker());
    }

    KeltoTest::UsbLineSim& responders() { return serial.responders(); }
    I_ArtNetDevice* line() const { return lineOwner.get(); }
    ArtRdmDevice* responder(const QByteArray& uid) const { return responderIn(controller, uid); }
    bool open(int mode)
    {
        device.Open(mode);
        return QTest::qWaitFor([&] { return device.state() == USBDevice::State::Open; }, kWaitMs);
    }
    bool close()
    {
        device.Close();
        return QTest::qWaitFor([&] { return device.state() == USBDevice::State::Closed; }, kWaitMs);
    }
    bool waitForCycles(int count)
    {
        return QTest::qWaitFor([&] { return cycles >= count; }, kWaitMs);
    }
};

// The whole of it on a pseudo-terminal: USB settings, the device's thread and the serial port
// the program uses.
struct PtyRig : KeltoTest::UsbInterfaceRig, Seen {
    KeltoTest::UsbInterfaceSim& sim = addInterface("KS1");
    USB::USBNode* node = UsbInterfaceRig::node("KS1");

    PtyRig() { watch(controller, device()->worker()); }

    USBDevice* device() const { return node->device; }
    I_ArtNetDevice* line() const { return node->artDevice; }
    bool open(int mode) { return UsbInterfaceRig::open(node, mode); }
    bool waitForCycles(int count)
    {
        return QTest::qWaitFor([&] { return cycles >= count; }, kWaitMs);
    }
};

} // namespace

class TestUSBWorker : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        KeltoTest::UsbInterfaceRig::quietLogs();
        Logging::getLogger("ARTNET")->set_level(spdlog::level::warn);
    }

    // --- DMX ---

    void dmxFramesCarryTheGeneratorsLevels()
    {
        StepRig rig;
        rig.dmxOutput.write(QByteArray());
        QVERIFY(rig.open(USB::DmxOnly));
        rig.worker.StartDMXOutput();
        // About 30 frames a second.
        QVERIFY(rig.timer("dmxTimer")->isActive());
        QCOMPARE(rig.timer("dmxTimer")->interval(), 33);
        rig.fire("dmxTimer");
        rig.fire("dmxTimer");
        QVERIFY(rig.serial.dmxFrameCount() >= 2);
        QCOMPARE(rig.serial.dmxFrames().back(), QByteArray(512, '\0'));
        // Each behind a DMX break: one 0x00 byte at 20833 baud.
        QCOMPARE(rig.serial.breakRates(), (QList<qint32>{ 20833, 20833 }));

        QByteArray levels(512, '\0');
        for (int slot = 0; slot < 512; ++slot)
            levels[slot] = char(slot * 7);
        rig.dmxOutput.write(levels);
        rig.fire("dmxTimer");
        QCOMPARE(rig.serial.dmxFrames().back(), levels);
        // Every frame is a whole one: the line saw nothing that fitted no frame.
        QCOMPARE(rig.serial.junkBytes(), 0);

        rig.worker.StopDMXOutput();
        QVERIFY(!rig.timer("dmxTimer")->isActive());
        const int stopped = rig.serial.dmxFrameCount();
        QCoreApplication::processEvents();
        QCOMPARE(rig.serial.dmxFrameCount(), stopped);
        // DMX only: no discovery, no RDM.
        QVERIFY(!rig.timer("queueTimer")->isActive());
        QVERIFY(!rig.timer("discoveryTimer")->isActive());
        QCOMPARE(rig.responders().discoveryRequests(), 0);
        QVERIFY(rig.responders().requests().isEmpty());
    }

    void rdmOnlySendsNoDmx()
    {
        StepRig rig;
        rig.responders().addResponder(uid(1));
        QVERIFY(rig.open(USB::RdmOnly));
        rig.worker.StartDMXOutput();
        QVERIFY(!rig.timer("dmxTimer")->isActive());
        rig.cycle();
        QCOMPARE(rig.cycles, 1);
        QCOMPARE(rig.serial.dmxFrameCount(), 0);
        QVERIFY(rig.responder(uid(1)));
    }

    // One RDM frame every 5 ms at most; discovery starts 1 ms after opening and comes back
    // every 20 s; each RDM frame follows an RDM break, one 0x00 byte at 41666 baud.
    void rdmPaceAndBreaks()
    {
        StepRig rig;
        rig.responders().addResponder(uid(1));
        QVERIFY(rig.open(USB::RdmOnly));
        QVERIFY(rig.timer("queueTimer")->isActive());
        QCOMPARE(rig.timer("queueTimer")->interval(), 5);
        QVERIFY(rig.timer("discoveryTimer")->isActive());
        QCOMPARE(rig.timer("discoveryTimer")->interval(), 1);
        rig.cycle();
        QCOMPARE(rig.cycles, 1);
        QVERIFY(rig.timer("discoveryTimer")->isActive());
        QCOMPARE(rig.timer("discoveryTimer")->interval(), 20000);
        rig.controller.rdmGet(uid(1), E120::DeviceLabel, QByteArray(), nullptr, 1);
        rig.drain();
        QCOMPARE(rig.replies.size(), 1);
        const QList<qint32> breaks = rig.serial.breakRates();
        QVERIFY(!breaks.isEmpty());
        for (const qint32 rate : breaks)
            QCOMPARE(rate, 41666);
        QCOMPARE(rig.serial.junkBytes(), 0);
    }

    // A frame that cannot be written loses the line: reported once however many requests
    // fail, the RDM timers stop, the responders go offline and every waiting request counts
    // as sent.
    void failedWriteLosesTheLineOnce()
    {
        StepRig rig;
        rig.responders().addResponder(uid(1));
        QVERIFY(rig.open(USB::RdmOnly));
        rig.cycle();
        QSignalSpy lost(&rig.worker, &USBWorker::LineLost);
        rig.serial.unplug();
        int first = -1;
        int second = -1;
        rig.controller.rdmGet(uid(1), E120::DeviceLabel, QByteArray(), &first, 1);
        rig.controller.rdmGet(uid(1), E120::DmxStartAddress, QByteArray(), &second, 2);
        rig.drain();
        QCOMPARE(lost.size(), 1);
        QVERIFY(rig.sent.contains(first) && rig.sent.contains(second));
        QVERIFY(!rig.timer("queueTimer")->isActive());
        QVERIFY(!rig.timer("discoveryTimer")->isActive());
        QCOMPARE(rig.offline, QList<QByteArray>{ uid(1) });
        QVERIFY(!rig.responder(uid(1))->online);

        rig.controller.rdmGet(uid(1), E120::DeviceLabel, QByteArray(), nullptr, 3);
        rig.drain();
        QCOMPARE(lost.size(), 1);
        QVERIFY(rig.replies.isEmpty());
    }

    // The generator's output goes on after the interface is closed and opened again.
    void closeAndReopenWithDmxRunning()
    {
        DeviceRig rig;
        rig.responders().addResponder(uid(3));
        QVERIFY(rig.open(USB::RdmAndDmx));
        Q_EMIT rig.device.StartDMXOutput();
        QVERIFY(rig.waitForCycles(1));
        QVERIFY(QTest::qWaitFor([&] { return rig.serial.dmxFrameCount() >= 2; }, kWaitMs));

        QVERIFY(rig.close());
        // Closing reports the interface's responders offline.
        QVERIFY(QTest::qWaitFor([&] { return rig.offline.contains(uid(3)); }, kWaitMs));
        QVERIFY(!rig.responder(uid(3))->online);
        rig.serial.clearDmxFrames();

        QVERIFY(rig.open(USB::RdmAndDmx));
        QVERIFY(QTest::qWaitFor([&] { return rig.serial.dmxFrameCount() >= 2; }, kWaitMs));
        QVERIFY(rig.waitForCycles(2));
        QVERIFY(rig.responder(uid(3))->online);
        QCOMPARE(rig.line()->address(), QHostAddress(QHostAddress::LocalHost));
    }

    // --- Discovery ---

    void discovery_data()
    {
        QTest::addColumn<QVector<QByteArray>>("uids");
        QTest::newRow("one") << QVector<QByteArray>{ uid(1) };
        QTest::newRow("two") << QVector<QByteArray>{ QByteArray::fromHex("000100000001"),
                                                     QByteArray::fromHex("7f0000000002") };
        QTest::newRow("differing in their last bits")
            << QVector<QByteArray>{ QByteArray::fromHex("000600000051"), QByteArray::fromHex("000600000054"),
                                    QByteArray::fromHex("000600000055") };
        QVector<QByteArray> forty;
        for (quint32 n = 1; n <= 40; ++n)
            forty.append(uid(n));
        QTest::newRow("forty") << forty;
    }
    void discovery()
    {
        QFETCH(QVector<QByteArray>, uids);
        StepRig rig;
        for (const QByteArray& one : uids)
            rig.responders().addResponder(one);
        QSignalSpy added(&rig.controller, &I_ArtNet::ArtRDMDeviceAdded);
        QVERIFY(rig.open(USB::RdmOnly));
        rig.cycle();
        QCOMPARE(rig.cycles, 1);
        QCOMPARE(added.size(), uids.size());
        for (const QByteArray& one : uids) {
            ArtRdmDevice* record = rig.responder(one);
            QVERIFY2(record, one.toHex().constData());
            QCOMPARE(record->parentDevice, rig.line());
            QVERIFY(record->online);
            QVERIFY(rig.responders().isMuted(one));
        }
        QCOMPARE(rig.line()->rdmDevices().size(), uids.size());
    }

    // A responder that leaves the line is reported offline when the cycle after the one that
    // missed it starts; back on the line, it is reported online.
    void responderRemovedAndAdded()
    {
        StepRig rig;
        rig.responders().addResponder(uid(1));
        rig.responders().addResponder(uid(2));
        QVERIFY(rig.open(USB::RdmOnly));
        rig.cycle();
        QCOMPARE(rig.cycles, 1);
        rig.responders().removeResponder(uid(2));
        rig.controller.flushTod();
        rig.drain();
        QCOMPARE(rig.cycles, 2);
        QVERIFY(!rig.offline.contains(uid(2)));
        rig.controller.flushTod();
        rig.drain();
        QVERIFY(rig.offline.contains(uid(2)));
        QVERIFY(!rig.offline.contains(uid(1)));
        QVERIFY(!rig.responder(uid(2))->online);

        rig.responders().addResponder(uid(2));
        QCOMPARE(rig.cycles, 3);
        rig.controller.flushTod();
        rig.drain();
        QVERIFY(rig.online.contains(uid(2)));
        QVERIFY(rig.responder(uid(2))->online);
        QCOMPARE(rig.responder(uid(2))->parentDevice, rig.line());
    }

    // --- GET and SET ---

    // Each request is answered as the RDM engine expects: the reply carries the swapped PID,
    // the transaction number, ACK or NACK with its reason, and the whole of an overflowing
    // answer; an ACK_TIMER is announced and its answer fetched later.
    void getAndSet_data()
    {
        QTest::addColumn<QString>("plan");
        QTest::addColumn<bool>("isGet");
        QTest::addColumn<quint16>("pid");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("ack");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("GET ACK") << "" << true << quint16(E120::DeviceLabel) << QByteArray() << true
                                 << QByteArray("Sim responder");
        QTest::newRow("GET with data") << "" << true << quint16(E120::DmxPersonalityDescription)
                                       << QByteArray(1, '\x02') << true << QByteArray::fromHex("020018") + "Extended";
        QTest::newRow("SET ACK") << "" << false << quint16(E120::DmxStartAddress) << QByteArray::fromHex("0010") << true
                                 << QByteArray();
        QTest::newRow("NACK with its reason") << "nack" << false << quint16(E120::DmxStartAddress)
                                              << QByteArray::fromHex("0010") << false << QByteArray::fromHex("0006");
        QTest::newRow("SET out of range") << "" << false << quint16(E120::DmxStartAddress) << QByteArray::fromHex("0300")
                                          << false << QByteArray::fromHex("0006");
        QTest::newRow("ACK_TIMER") << "timer" << true << quint16(E120::DeviceLabel) << QByteArray() << true
                                   << QByteArray("Sim responder");
        QTest::newRow("ACK_TIMER to a SET") << "timer" << false << quint16(E120::DeviceLabel) << QByteArray("Lamp")
                                            << true << QByteArray();
        QTest::newRow("ACK_OVERFLOW") << "overflow" << true << quint16(E120::DeviceLabel) << QByteArray() << true
                                      << QByteArray("Sim responder");
        QTest::newRow("ACK_OVERFLOW of a GET with data")
            << "overflow" << true << quint16(E120::DmxPersonalityDescription) << QByteArray(1, '\x02') << true
            << QByteArray::fromHex("020018") + "Extended";
    }
    void getAndSet()
    {
        QFETCH(QString, plan);
        QFETCH(bool, isGet);
        QFETCH(quint16, pid);
        QFETCH(QByteArray, data);
        QFETCH(bool, ack);
        QFETCH(QByteArray, answer);
        StepRig rig;
        rig.responders().addResponder(uid(1));
        QVERIFY(rig.open(USB::RdmOnly));
        rig.cycle();
        QCOMPARE(rig.cycles, 1);
        rig.responders().withResponder(uid(1), [&](RdmSimResponder& responder) {
            if (plan == "nack")
                responder.nackNext(pid, E120::NrDataOutOfRange);
            else if (plan == "timer")
                responder.ackTimerNext(pid, 3);
            else if (plan == "overflow")
                responder.overflowNext(pid, 4);
        });
        rig.responders().clearRecords();

        int sendID = -1;
        const uchar tn = 42;
        if (isGet)
            rig.controller.rdmGet(uid(1), pid, data, &sendID, tn);
        else
            rig.controller.rdmSet(uid(1), pid, data, &sendID, tn);
        QVERIFY(sendID >= 0);
        QVERIFY(rig.runUntil([&] { return !rig.replies.isEmpty(); }));
        QVERIFY(rig.sent.contains(sendID));
        QCOMPARE(rig.replies.size(), 1);
        const Reply expected{ uid(1), qbswap(pid), answer, ack, tn, isGet };
        QCOMPARE(rig.replies.first(), expected);
        QCOMPARE(rig.responder(uid(1))->responseData, answer);

        const QList<KeltoTest::UsbLineSim::Request> asked = requestsFor(rig.responders(), pid);
        if (plan == "timer") {
            QCOMPARE(rig.ackTimers, (QList<QPair<QByteArray, ushort>>{ { uid(1), qbswap(pid) } }));
            // Fetched with the number of the request the ACK_TIMER answered.
            const QList<KeltoTest::UsbLineSim::Request> fetched = requestsFor(rig.responders(), E120::QueuedMessage);
            QCOMPARE(fetched.size(), 1);
            QCOMPARE(fetched.first().tn, quint8(tn));
            QCOMPARE(fetched.first().data, QByteArray(1, '\x04'));
        } else if (plan == "overflow") {
            // Asked again for each further part, with the request's own data.
            QCOMPARE(asked.size(), (answer.size() + 3) / 4);
            for (const KeltoTest::UsbLineSim::Request& again : asked) {
                QCOMPARE(again.data, data);
                QCOMPARE(again.commandClass, quint8(0x20));
            }
        } else {
            QVERIFY(rig.ackTimers.isEmpty());
            QCOMPARE(asked.size(), 1);
            QCOMPARE(asked.first().tn, quint8(tn));
            QCOMPARE(asked.first().data, data);
        }
    }

    // The RDM engine cannot tell the roads apart: the same request to the same responder
    // behind an Art-Net node and behind the USB interface gives the same signals.
    void usbRespondersLookLikeArtNetOnes_data()
    {
        QTest::addColumn<QString>("plan");
        QTest::addColumn<bool>("isGet");
        QTest::addColumn<quint16>("pid");
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("GET") << "" << true << quint16(E120::DeviceInfo) << QByteArray();
        QTest::newRow("SET") << "" << false << quint16(E120::DeviceLabel) << QByteArray("Truss 2");
        QTest::newRow("NACK") << "nack" << true << quint16(E120::DmxStartAddress) << QByteArray();
        QTest::newRow("ACK_TIMER") << "timer" << true << quint16(E120::DeviceLabel) << QByteArray();
        QTest::newRow("ACK_OVERFLOW") << "overflow" << true << quint16(E120::SupportedParameters) << QByteArray();
    }
    void usbRespondersLookLikeArtNetOnes()
    {
        QFETCH(QString, plan);
        QFETCH(bool, isGet);
        QFETCH(quint16, pid);
        QFETCH(QByteArray, data);
        StepRig rig;
        const QByteArray viaArtNet = uid(1);
        const QByteArray viaUsb = uid(2);

        // An Art-Net node listing one responder; what is sent to it is answered as it is sent.
        KeltoTest::ArtNetRdmPorts node;
        const QHostAddress nodeAddress(QStringLiteral("10.0.0.5"));
        qint64 clock = 0;
        rig.controller.setClock([&] { return clock += 250; });
        const auto receive = [&](const QByteArray& datagram) {
            Q_EMIT rig.network.notifier.ReceivedPacket(KeltoTest::ArtNetNodeSim::fromNode(datagram, nodeAddress));
        };
        KeltoTest::ArtNetSimNode listed;
        listed.address = nodeAddress;
        listed.mac = QByteArray::fromHex("02aa00000001");
        receive(KeltoTest::ArtNetNodeSim::pollReply(listed));
        RdmSimResponder* artNetResponder = node.addResponder(0x0001, viaArtNet);
        for (const QByteArray& block : KeltoTest::ArtNetRdmPorts::todData(1, 0x0001, { viaArtNet }))
            receive(block);
        int answered = 0;
        QTimer pump;
        connect(&pump, &QTimer::timeout, &rig.context, [&] {
            while (answered < rig.network.sent.size()) {
                const QNetworkDatagram sent = rig.network.sent[answered++];
                if (sent.destinationAddress() == nodeAddress) {
                    for (const QByteArray& answer : node.answer(sent.data()))
                        receive(answer);
                }
            }
        });
        pump.start(5);

        rig.responders().addResponder(viaUsb);
        QVERIFY(rig.open(USB::RdmOnly));
        rig.cycle();
        QCOMPARE(rig.cycles, 1);
        QVERIFY(rig.responder(viaArtNet) && rig.responder(viaUsb));

        const auto script = [&](RdmSimResponder& responder) {
            if (plan == "nack")
                responder.nackNext(pid, E120::NrUnknownPid);
            else if (plan == "timer")
                responder.ackTimerNext(pid, 2);
            else if (plan == "overflow")
                responder.overflowNext(pid, 10);
        };
        // What the engine sees of one request: the signals for the record, in order. While the
        // loop runs, the worker's own timers take its steps.
        const auto seen = [&](const QByteArray& target) {
            rig.replies.clear();
            rig.ackTimers.clear();
            int sendID = -1;
            if (isGet)
                rig.controller.rdmGet(target, pid, data, &sendID, 77);
            else
                rig.controller.rdmSet(target, pid, data, &sendID, 77);
            const bool answered = QTest::qWaitFor([&] { return !rig.replies.isEmpty(); }, kWaitMs);
            QStringList events;
            events << QStringLiteral("answered %1, sent %2").arg(answered).arg(rig.sent.contains(sendID));
            for (const auto& timer : qAsConst(rig.ackTimers))
                events << QStringLiteral("ACK_TIMER %1").arg(timer.second, 4, 16, QLatin1Char('0'));
            for (const Reply& reply : qAsConst(rig.replies))
                events << QStringLiteral("reply %1 %2 ack %3 tn %4 get %5")
                              .arg(reply.pid, 4, 16, QLatin1Char('0'))
                              .arg(QString::fromLatin1(reply.data.toHex()))
                              .arg(reply.ack)
                              .arg(reply.tn)
                              .arg(reply.isGet);
            return events;
        };
        script(*artNetResponder);
        rig.responders().withResponder(viaUsb, script);
        const QStringList artNetRoad = seen(viaArtNet);
        const QStringList usbRoad = seen(viaUsb);
        QCOMPARE(artNetRoad.first(), QStringLiteral("answered 1, sent 1"));
        QCOMPARE(usbRoad, artNetRoad);
    }

    // A reply whose checksum is wrong is not taken; the next request is answered as usual.
    void corruptChecksumIgnored()
    {
        StepRig rig;
        rig.responders().addResponder(uid(1));
        QVERIFY(rig.open(USB::RdmOnly));
        rig.cycle();
        QCOMPARE(rig.cycles, 1);
        rig.responders().corruptNextResponse();
        rig.controller.rdmGet(uid(1), E120::DeviceLabel, QByteArray(), nullptr, 1);
        rig.controller.rdmGet(uid(1), E120::DmxStartAddress, QByteArray(), nullptr, 2);
        // Both went out and were read.
        rig.drain();
        QVERIFY(!rig.replies.isEmpty());
        QCOMPARE(rig.replies.size(), 1);
        QCOMPARE(rig.replies.first().pid, qbswap(quint16(E120::DmxStartAddress)));
        QCOMPARE(requestsFor(rig.responders(), E120::DeviceLabel).size(), 1);
    }

    // A request the interface cannot send counts as sent, so the engine's wait for it runs.
    void droppedRequestsReportedAsSent()
    {
        DeviceRig rig;
        rig.responders().addResponder(uid(1));
        QVERIFY(rig.open(USB::RdmOnly));
        QVERIFY(rig.waitForCycles(1));
        QVERIFY(rig.close());
        int closedID = -1;
        rig.controller.rdmGet(uid(1), E120::DeviceLabel, QByteArray(), &closedID, 1);
        QVERIFY(QTest::qWaitFor([&] { return rig.sent.contains(closedID); }, kWaitMs));
        QVERIFY(rig.open(USB::DmxOnly));
        int dmxOnlyID = -1;
        rig.controller.rdmGet(uid(1), E120::DeviceLabel, QByteArray(), &dmxOnlyID, 2);
        QVERIFY(QTest::qWaitFor([&] { return rig.sent.contains(dmxOnlyID); }, kWaitMs));
        QVERIFY(rig.replies.isEmpty());
        QVERIFY(rig.responders().requests().isEmpty());
    }

    // Pulling the interface out while it works: reported lost once, its responders go
    // offline, and the interface is removed.
    void unpluggedWhileWriting()
    {
        PtyRig rig;
        rig.sim.line().addResponder(uid(1));
        QSignalSpy lost(rig.device(), &USBDevice::DestroyDevice);
        QSignalSpy removed(&rig.settings, &USB::USBSettings::NodeRemoved);
        QVERIFY(rig.open(USB::RdmAndDmx));
        Q_EMIT rig.device()->StartDMXOutput();
        QVERIFY(rig.waitForCycles(1));
        I_ArtNetDevice* line = rig.line();
        rig.sim.unplug();
        rig.controller.rdmGet(uid(1), E120::DeviceLabel, QByteArray(), nullptr, 1);
        QVERIFY(QTest::qWaitFor([&] { return rig.settings.Nodes().isEmpty(); }, kWaitMs));
        QCOMPARE(lost.size(), 1);
        QCOMPARE(removed.size(), 1);
        QVERIFY(rig.offline.contains(uid(1)));
        ArtRdmDevice* record = rig.responder(uid(1));
        QVERIFY(!record->online);
        QCOMPARE(record->parentDevice, nullptr);
        QVERIFY(!rig.controller.devices().contains(line));
    }
};

QTEST_GUILESS_MAIN(TestUSBWorker)
#include "tst_USBWorker.moc"
