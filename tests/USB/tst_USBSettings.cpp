#include "Shutdown/ShutdownRegistry.h"
#include "ArtNet/Device/ArtRdmDevice.h"
#include "ArtNet/Device/I_ArtNetDevice.h"
#include "Logging/Logging.h"
#include "USB/USBDevice.h"
#include "USB/USBNode.h"
#include "USB/USBNodeMode.h"
#include "USB/USBSettings.h"
#include "common/LogCapture.h"
#include "common/UsbInterfaceRig.h"

#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

using namespace KeltoManager;
using ArtNet::ArtRdmDevice;
using ArtNet::I_ArtNet;
using ArtNet::I_ArtNetDevice;
using USB::USBDevice;
using USB::USBNode;

namespace {

constexpr int kWaitMs = KeltoTest::UsbInterfaceRig::kWaitMs;

QByteArray uid(quint32 n) { return KeltoTest::RdmSimResponder::numberedUid(n); }

using Rig = KeltoTest::UsbInterfaceRig;

} // namespace

class TestUSBSettings : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        KeltoTest::UsbInterfaceRig::quietLogs();
    }

    // One node per serial number, each listed once with the controller, whether opened or not.
    void oneNodePerSerialNumber()
    {
        Rig rig{ Rig::FakeLines{} };
        rig.settings.StopAllDMXOutput();
        QVERIFY(rig.settings.OpenDevices().isEmpty());
        rig.addFakeInterface("A1");
        rig.addFakeInterface("B2");
        USBNode* a = rig.node("A1");
        QCOMPARE(rig.node("A1"), a);
        USBNode* b = rig.node("B2");
        QVERIFY(b != a);
        QCOMPARE(rig.settings.Nodes(), (QVector<USBNode*>{ a, b }));
        QCOMPARE(rig.controller.devices(), (QList<I_ArtNetDevice*>{ a->artDevice, b->artDevice }));
        QCOMPARE(a->artDevice->kind(), I_ArtNetDevice::UsbInterface);
        QCOMPARE(a->artDevice->address(), QHostAddress(QStringLiteral("1.2.3.4")));
        QVERIFY(rig.settings.OpenDevices().isEmpty());
        QCOMPARE(rig.settings.ListPorts().size(), 2);
        QVERIFY(rig.settings.TestPort(a->device->entry()));
    }

    // The generator starts the open interfaces' output and stops every interface's.
    void openDevicesAndDmxOutput()
    {
        Rig rig{ Rig::FakeLines{} };
        KeltoTest::FakeSerialLine& simA = rig.addFakeInterface("A1");
        rig.addFakeInterface("B2");
        USBNode* a = rig.node("A1");
        USBNode* b = rig.node("B2");
        QVERIFY(Rig::open(a, USB::DmxOnly));
        QCOMPARE(rig.settings.OpenDevices(), QVector<USBDevice*>{ a->device });
        DMX::I_UsbOutputControl& generatorSide = rig.settings;
        generatorSide.startDmxOutput();
        QVERIFY(QTest::qWaitFor([&] { return simA.dmxFrameCount() >= 2; }, kWaitMs));
        generatorSide.stopAllDmxOutput();
        QVERIFY(!Rig::sendsDmx(a));
        const int stopped = simA.dmxFrameCount();
        QCoreApplication::processEvents();
        QCOMPARE(simA.dmxFrameCount(), stopped);
        a->device->Close();
        QVERIFY(rig.settings.OpenDevices().isEmpty());
        Q_UNUSED(b)
    }

    // While the generator sends to USB, an interface that opens gets the output at once, and
    // one that closes or goes drops out while the others go on; after Stop, none gets it.
    void outputFollowsInterfacesThatOpenAndClose()
    {
        Rig rig{ Rig::FakeLines{} };
        KeltoTest::FakeSerialLine& simA = rig.addFakeInterface("A1");
        KeltoTest::FakeSerialLine& simB = rig.addFakeInterface("B2");
        USBNode* a = rig.node("A1");
        USBNode* b = rig.node("B2");
        const auto framesGrow = [](KeltoTest::FakeSerialLine& sim, int by) {
            const int from = sim.dmxFrameCount();
            return QTest::qWaitFor([&] { return sim.dmxFrameCount() >= from + by; }, kWaitMs);
        };
        DMX::I_UsbOutputControl& generatorSide = rig.settings;
        generatorSide.startDmxOutput(); // nothing open yet

        QVERIFY(Rig::open(a, USB::DmxOnly));
        QVERIFY(framesGrow(simA, 2));
        QVERIFY(Rig::open(b, USB::RdmAndDmx));
        QVERIFY(framesGrow(simB, 2));

        QVERIFY(Rig::close(a));
        const int closedAt = simA.dmxFrameCount();
        QVERIFY(framesGrow(simB, 3));
        QCOMPARE(simA.dmxFrameCount(), closedAt);
        QVERIFY(Rig::open(a, USB::DmxOnly));
        QVERIFY(framesGrow(simA, 2));

        rig.settings.RemoveNode(b);
        QVERIFY(framesGrow(simA, 3));

        // Stopped while A is closed: A opens again silent. Its first discovery, which takes
        // many frame periods, gives the time to see that.
        QVERIFY(Rig::close(a));
        generatorSide.stopAllDmxOutput();
        simA.responders().addResponder(uid(1));
        const int silentFrom = simA.dmxFrameCount();
        QSignalSpy started(a->device, &USBDevice::StartDMXOutput);
        QVERIFY(Rig::open(a, USB::RdmAndDmx));
        QVERIFY(QTest::qWaitFor([&] { return rig.responder(uid(1)) != nullptr; }, kWaitMs));
        QCOMPARE(started.size(), 0);
        QVERIFY(!Rig::sendsDmx(a));
        QCOMPARE(simA.dmxFrameCount(), silentFrom);
    }

    // Removing an interface: its responders are reported offline while they still name it,
    // then lose it; its Art-Net device leaves the list but stays valid and reaches nothing.
    // Another interface adopts the responders when it finds them.
    void removeNode()
    {
        Rig rig{ Rig::FakeLines{} };
        KeltoTest::FakeSerialLine& simA = rig.addFakeInterface("A1");
        KeltoTest::FakeSerialLine& simB = rig.addFakeInterface("B2");
        simA.responders().addResponder(uid(1));
        USBNode* a = rig.node("A1");
        USBNode* b = rig.node("B2");
        QVERIFY(Rig::open(a, USB::RdmOnly));
        QVERIFY(QTest::qWaitFor([&] { return rig.responder(uid(1)) != nullptr; }, kWaitMs));
        ArtRdmDevice* record = rig.responder(uid(1));
        QPointer<I_ArtNetDevice> gone = a->artDevice;
        QList<I_ArtNetDevice*> parentWhenOffline;
        QObject watcher;
        connect(&rig.controller, &I_ArtNet::ArtRDMDeviceOffline, &watcher,
                [&](ArtRdmDevice* offline, I_ArtNetDevice*) {
                    if (offline == record)
                        parentWhenOffline.append(offline->parentDevice);
                });
        QSignalSpy removed(&rig.settings, &USB::USBSettings::NodeRemoved);

        rig.settings.RemoveNode(a);
        QCOMPARE(removed.size(), 1);
        QVERIFY(!parentWhenOffline.isEmpty());
        QCOMPARE(parentWhenOffline.first(), gone.data());
        QVERIFY(!record->online);
        QCOMPARE(record->parentDevice, nullptr);
        QVERIFY(!gone.isNull());
        QCOMPARE(rig.controller.devices(), QList<I_ArtNetDevice*>{ b->artDevice });
        gone->forceDiscovery();
        gone->cancelRequest(3);
        // Removing it again, or a node never held, changes nothing.
        rig.settings.RemoveNode(a);
        USBNode stranger;
        rig.settings.RemoveNode(&stranger);
        QCOMPARE(removed.size(), 1);

        simA.responders().removeResponder(uid(1));
        simB.responders().addResponder(uid(1));
        QVERIFY(Rig::open(b, USB::RdmOnly));
        QVERIFY(QTest::qWaitFor([&] { return record->parentDevice == b->artDevice; }, kWaitMs));
        QVERIFY(record->online);
        QCOMPARE(rig.controller.rdmDevices().size(), 1);
    }

    // A lost line removes the interface after its signal, not inside it.
    void destroyDeviceIsQueued()
    {
        Rig rig{ Rig::FakeLines{} };
        rig.addFakeInterface("A1");
        USBNode* a = rig.node("A1");
        QPointer<USBDevice> device = a->device;
        Q_EMIT device->DestroyDevice(device);
        QVERIFY(!device.isNull());
        QCOMPARE(rig.settings.Nodes().size(), 1);
        QTRY_VERIFY(device.isNull());
        QVERIFY(rig.settings.Nodes().isEmpty());
    }

    // The end of the program stops the workers of open interfaces through the shutdown
    // registry: closed and stopping ones are not waited for, one stuck in a write is named.
    void openWorkersStopWithTheProgram()
    {
        Rig rig{ Rig::FakeLines{} };
        KeltoTest::FakeSerialLine& stuck = rig.addFakeInterface("STUCK");
        rig.addFakeInterface("FREE");
        rig.addFakeInterface("CLOSED");
        USBNode* blocked = rig.node("STUCK");
        USBNode* free = rig.node("FREE");
        USBNode* closed = rig.node("CLOSED");
        QVERIFY(Rig::open(blocked, USB::DmxOnly));
        QVERIFY(Rig::open(free, USB::RdmOnly));
        QVERIFY(Rig::open(closed, USB::RdmOnly));
        QVERIFY(Rig::close(closed));
        stuck.setStalled(true);
        Q_EMIT blocked->device->StartDMXOutput();
        QVERIFY(QTest::qWaitFor([&] { return stuck.blockedWrites() > 0; }, kWaitMs));

        KeltoTest::LogCapture log("MAIN");
        QVERIFY(!rig.shutdown.stopAll(2000));
        QVERIFY(free->device->workerThread()->isFinished());
        QVERIFY(blocked->device->workerThread()->isRunning());
        const QStringList stillRunning = log.lines().filter(QStringLiteral("still running"));
        QCOMPARE(stillRunning.size(), 1);
        QVERIFY2(stillRunning.first().contains(QStringLiteral("USB worker of STUCK")), qPrintable(stillRunning.first()));

        stuck.setStalled(false);
        QVERIFY(blocked->device->workerThread()->wait(kWaitMs));
    }

    // Removing an interface whose worker is stuck does not block for the whole write: the
    // worker and its thread free themselves once the write returns.
    void removeNodeWithAStuckWorker()
    {
        Rig rig{ Rig::FakeLines{} };
        KeltoTest::FakeSerialLine& stuck = rig.addFakeInterface("STUCK");
        USBNode* blocked = rig.node("STUCK");
        QVERIFY(Rig::open(blocked, USB::DmxOnly));
        stuck.setStalled(true);
        Q_EMIT blocked->device->StartDMXOutput();
        QVERIFY(QTest::qWaitFor([&] { return stuck.blockedWrites() > 0; }, kWaitMs));
        QPointer<QThread> thread = blocked->device->workerThread();
        rig.settings.RemoveNode(blocked);
        QVERIFY(rig.settings.Nodes().isEmpty());
        QVERIFY(!thread.isNull());
        stuck.setStalled(false);
        QTRY_VERIFY_WITH_TIMEOUT(thread.isNull(), kWaitMs);
    }
};

QTEST_GUILESS_MAIN(TestUSBSettings)
#include "tst_USBSettings.moc"
