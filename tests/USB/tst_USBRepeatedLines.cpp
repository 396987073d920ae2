#include "DMX/DmxOutputBuffer.h"
#include "Logging/Logging.h"
#include "Logging/WarningLimiter.h"
#include "Shutdown/ShutdownRegistry.h"
#include "USB/RdmFrames.h"
#include "USB/USBDevice.h"
#include "USB/USBNode.h"
#include "USB/USBSettings.h"
#include "USB/USBWorker.h"
#include "common/FakeArtNet.h"
#include "common/FakePortEnumerator.h"
#include "common/LogCapture.h"
#include "sim/RdmSimResponder.h"
#include "sim/UsbInterfaceSim.h"

#include <QtTest>

#include <functional>

using namespace KeltoManager;
using KeltoTest::FakePortEnumerator;
using KeltoTest::RdmSimResponder;

namespace {

const QByteArray kController = QByteArray::fromHex("7ff04b4d0001");
const QByteArray kResponder = RdmSimResponder::numberedUid(1);

// A simulated interface with one responder, and a listed port that cannot be opened, held by
// USB settings whose log clock the test sets. The interfaces' workers are driven step by step
// on the test thread, as their threads would drive them.
struct Rig {
    qint64 now = 0;
    KeltoTest::UsbInterfaceSim sim;
    FakePortEnumerator ports;
    KeltoTest::FakeArtNet artnet;
    KeltoManager::ShutdownRegistry shutdown;
    DMX::DmxOutputBuffer dmxOutput;
    USB::USBSettings settings{ artnet, ports, shutdown, dmxOutput, {}, [this] { return now; } };
    USB::USBNode* node = nullptr;
    USB::USBNode* missing = nullptr;

    Rig()
    {
        sim.line().addResponder(kResponder);
        ports.add(FakePortEnumerator::port(sim.portPath(), "KS1"));
        ports.add(FakePortEnumerator::port(QStringLiteral("/dev/kelto-no-such-port"), "KSGONE"));
        node = settings.OpenNode(ports.availablePorts().at(0));
        missing = settings.OpenNode(ports.availablePorts().at(1));
    }
    USB::USBWorker& worker() const { return *node->device->worker(); }

    void dmxFrame() { worker().SendDMX(DMX::DmxOutputBuffer::Frame{}); }
    void rdmExchange()
    {
        worker().QueueRDMCommand(RDM::CommandClass::Get, kResponder, KeltoTest::E120::DeviceInfo,
                                 QByteArray(), 1, -1);
        worker().ProcessRDMQueue();
    }
    // A responder whose answer comes in more parts than are kept: read until it is dropped.
    void overflowingAnswer()
    {
        USB::USBRDMQueueEntry request;
        request.uid = kResponder;
        request.commandClass = RDM::CommandClass::Get;
        request.pid = KeltoTest::E120::DeviceLabel;
        request.tn = 9;
        const QByteArray part = QByteArray(1, '\0') + char(RDM::kStartCode)
                                + RdmSimResponder::responseMessage(kController, kResponder, request.tn,
                                                                   KeltoTest::E120::AckOverflow, 0, 0x21, request.pid,
                                                                   QByteArray(231, 'x'));
        for (int read = 0; read <= RDM::OverflowGather::kMaxBytes / 231; ++read)
            worker().ProcessRead(part, request);
    }
    // What the interface list does at every refresh, then the worker's own open at a click.
    void failedOpens()
    {
        settings.TestPort(missing->device->entry());
        missing->device->worker()->OpenDevice();
    }
};

// The channel writes while it lives; the USB tests keep it silent otherwise.
struct ChannelOn {
    explicit ChannelOn(std::shared_ptr<spdlog::logger> logger) : logger(std::move(logger))
    {
        this->logger->set_level(spdlog::level::trace);
    }
    ~ChannelOn() { logger->set_level(spdlog::level::off); }
    std::shared_ptr<spdlog::logger> logger;
};

} // namespace

Q_DECLARE_METATYPE(std::function<void(Rig&)>)

// Lines that every DMX frame, RDM exchange, reply or open test of a USB interface would
// repeat are written at most once a minute each, per interface.
class TestUSBRepeatedLines : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Logging::initLogging(false);
        Logging::getLogger("USB")->set_level(spdlog::level::off);
        Logging::coreLogger()->set_level(spdlog::level::off);
    }

    void onceAMinute_data()
    {
        using Trigger = std::function<void(Rig&)>;
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("line");
        QTest::addColumn<Trigger>("trigger");
        const Trigger dmx = [](Rig& rig) { rig.dmxFrame(); };
        const Trigger rdm = [](Rig& rig) { rig.rdmExchange(); };
        const Trigger overflow = [](Rig& rig) { rig.overflowingAnswer(); };
        const Trigger failedOpens = [](Rig& rig) { rig.failedOpens(); };
        QTest::newRow("DMX frame") << "USB" << "Writing dmx data" << dmx;
        QTest::newRow("RDM frame sent") << "USB" << "Sending packet 26" << rdm;
        QTest::newRow("RDM reply awaited") << "USB" << "Reading packet 26" << rdm;
        QTest::newRow("RDM reply read") << "USB" << "Packet size: " << rdm;
        QTest::newRow("answer past the cap") << "USB" << "Answer for PID 0x0082 runs past" << overflow;
        QTest::newRow("port that cannot be opened")
            << "USB" << "COULD NOT OPEN PORT Sim interface, Kelto tests, KSGONE, error - " << failedOpens;
        // Code 1, not found: other codes come from the simulator's own pseudo-terminal, whose lock
        // another test process may hold for a moment.
        QTest::newRow("its port error") << Logging::kCoreLoggerName << "Error occured 1" << failedOpens;
    }

    void onceAMinute()
    {
        QFETCH(QString, channel);
        QFETCH(QString, line);
        QFETCH(std::function<void(Rig&)>, trigger);
        Rig rig;
        QVERIFY(rig.worker().OpenDevice());
        const ChannelOn on(channel == Logging::kCoreLoggerName ? Logging::coreLogger()
                                                               : Logging::getLogger(channel.toStdString()));
        KeltoTest::LogCapture log(channel.toStdString());
        const auto written = [&] { return log.lines().filter(line).size(); };
        for (int i = 0; i < 5; ++i)
            trigger(rig);
        QCOMPARE(written(), 1);
        rig.now += 60000 - 1; // just short of a minute
        trigger(rig);
        QCOMPARE(written(), 1);
        rig.now += 1;
        for (int i = 0; i < 5; ++i)
            trigger(rig);
        QCOMPARE(written(), 2);
    }

    // The lines are kept apart per interface: another interface's frames still log.
    void eachInterfaceOnItsOwn()
    {
        Rig rig;
        KeltoTest::UsbInterfaceSim otherSim;
        rig.ports.add(FakePortEnumerator::port(otherSim.portPath(), "KS2"));
        USB::USBWorker& other = *rig.settings.OpenNode(rig.ports.availablePorts().last())->device->worker();
        QVERIFY(rig.worker().OpenDevice());
        QVERIFY(other.OpenDevice());
        const ChannelOn on(Logging::getLogger("USB"));
        KeltoTest::LogCapture log("USB");
        for (int i = 0; i < 3; ++i) {
            rig.dmxFrame();
            other.SendDMX(DMX::DmxOutputBuffer::Frame{});
        }
        QCOMPARE(log.lines().filter("Writing dmx data").size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestUSBRepeatedLines)
#include "tst_USBRepeatedLines.moc"
