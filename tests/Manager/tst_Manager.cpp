/*
 * Drives a Manager between fake device controllers and a fake Lua host: signals emitted on the
 * controllers go in, and the script calls recorded by the host come out. Fixture owns the fakes
 * and the Manager, and most tests call build(), which constructs the Manager and wipes what
 * construction recorded, so that later calls count from zero. Anything that changes construction,
 * such as a refused script, must be set before build(). Signals from the same thread reach the
 * host at once, while a signal from a worker thread and the refresh timer need the event loop to
 * run.
 */
#include "Logging/Logging.h"
#include "Manager/Manager.h"
#include "common/FakeArtNet.h"
#include "common/FakesACN.h"
#include "common/FakeLua.h"
#include "common/FakeZenthra.h"
#include "common/LogCapture.h"

#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

using KeltoManager::ArtNet::ArtRdmDevice;
using KeltoManager::ArtNet::I_ArtNetDevice;
using KeltoManager::DisplayFormat;
using KeltoManager::Manager;
using KeltoManager::Zenthra::I_ZenthraDevice;

namespace {

// Makes a recognisable pointer with no object behind it. It must not be dereferenced: the Manager
// may only pass it on, and the host records it as text, so 0x10 comes back as "pointer:0x10".
template <typename T>
T* fakePointer(quintptr address)
{
    return reinterpret_cast<T*>(address);
}

struct Fixture {
    KeltoTest::FakeLua lua;
    KeltoTest::FakeZenthra zenthra;
    KeltoTest::FakeArtNet artnet;
    KeltoTest::FakesACN sacn;
    // Declared last, so it is destroyed first, while the fakes it works with still exist.
    std::unique_ptr<Manager> manager;

    // Each accessor notes its call in the host's journal.
    Manager::Controllers controllers()
    {
        Manager::Controllers accessors;
        // The accessors capture the fixture and return pointers to its members, so the fixture
        // must outlive any Manager built from them.
        accessors.zenthra = [this] {
            // The note goes into the same journal as the script work, which lets one list prove
            // the order between loading scripts and fetching controllers.
            lua.journal.append(QStringLiteral("controller:zenthra"));
            return &zenthra;
        };
        accessors.artnet = [this] {
            lua.journal.append(QStringLiteral("controller:artnet"));
            return &artnet;
        };
        accessors.sacn = [this] {
            lua.journal.append(QStringLiteral("controller:sacn"));
            return &sacn;
        };
        return accessors;
    }

    void build()
    {
        manager = std::make_unique<Manager>(&lua, controllers());
        // Construction has already called main in each accepted script and fetched the
        // controllers. Without clearing both lists, a test that expects exactly one call would
        // also count those.
        lua.journal.clear();
        lua.calls.clear();
    }
};

using Emitter = std::function<void(Fixture&)>;

} // namespace

// Lets an Emitter travel through a QVariant, which the test data table needs for its column. The
// macro specialises a Qt template and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Emitter)

class TestManager : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { KeltoManager::Logging::initLogging(false); }

    void constructionOrder()
    {
        // The capture is opened before the Manager exists, because the lines it should catch are
        // written by the constructor. The Manager is built directly here, since build() would wipe
        // the journal under test.
        KeltoTest::LogCapture core(KeltoManager::Logging::kCoreLoggerName);
        Fixture fixture;
        Manager manager(&fixture.lua, fixture.controllers());

        // The three main scripts receive the same argument, so its recorded form is written once.
        // The regex script is loaded without a call to main.
        const QString main = QStringLiteral("(string:load_profiles:dmx_nodes|!led_nodes|!eth_switches)");
        // Each main script is created, loaded and started before the next one is created. The
        // controllers come last, when the scripts that take their events are already loaded.
        QCOMPARE(fixture.lua.journal,
                 (QStringList{ "createScript:regex", "loadFile:regex.lua::/scripts/regex.lua",
                               "createScript:main_deviceList", "loadFile:main_deviceList.lua::/scripts/main_deviceList.lua",
                               "call:main_deviceList.lua:main" + main, "createScript:main_deviceListSidePanel",
                               "loadFile:main_deviceListSidePanel.lua::/scripts/main_deviceListSidePanel.lua",
                               "call:main_deviceListSidePanel.lua:main" + main, "createScript:main_artnetDeviceList",
                               "loadFile:main_artnetDeviceList.lua::/scripts/main_artnetDeviceList.lua",
                               "call:main_artnetDeviceList.lua:main" + main, "controller:zenthra", "controller:artnet",
                               "controller:sacn" }));
        QCOMPARE(core.messages(spdlog::level::info),
                 (QStringList{ "Initializing Manager", "Initializing Device List", "Initializing Device Side Panel",
                               "Initializing Device ArtNetDeviceList" }));
        QCOMPARE(manager.displayFormat(), DisplayFormat::Decimal);
    }

    // Each row holds a function that emits one signal, the script that should hear it and the
    // recorded arguments, event name first. Zenthra events belong to main_deviceList, Art-Net and
    // RDM events to main_artnetDeviceList.
    void deviceSignalsBecomeScriptEvents_data()
    {
        QTest::addColumn<Emitter>("emitSignal");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("arguments");

        auto* node = fakePointer<I_ZenthraDevice>(0x10);
        // The node is captured by value because the emitter runs later, after this data function
        // has returned.
        QTest::newRow("zenthra added") << Emitter([node](Fixture& f) { emit f.zenthra.deviceAdded(node); })
                                       << "main_deviceList.lua" << QStringList{ "string:_zt_deviceAdded", "pointer:0x10" };
        QTest::newRow("zenthra online") << Emitter([node](Fixture& f) { emit f.zenthra.deviceOnline(node); })
                                        << "main_deviceList.lua" << QStringList{ "string:_zt_deviceOnline", "pointer:0x10" };
        QTest::newRow("zenthra offline") << Emitter([node](Fixture& f) { emit f.zenthra.deviceOffline(node); })
                                         << "main_deviceList.lua" << QStringList{ "string:_zt_deviceOffline", "pointer:0x10" };
        QTest::newRow("zenthra config changed")
            << Emitter([node](Fixture& f) { emit f.zenthra.deviceConfigChanged(node); }) << "main_deviceList.lua"
            << QStringList{ "string:_zt_deviceConfigChanged", "pointer:0x10" };

        auto* artNode = fakePointer<I_ArtNetDevice>(0x20);
        auto* responder = fakePointer<ArtRdmDevice>(0x30);
        const QString list = QStringLiteral("main_artnetDeviceList.lua");
        QTest::newRow("art-net added") << Emitter([artNode](Fixture& f) { emit f.artnet.ArtDeviceAdded(artNode); }) << list
                                       << QStringList{ "string:_an_deviceAdded", "pointer:0x20" };
        QTest::newRow("art-net online") << Emitter([artNode](Fixture& f) { emit f.artnet.ArtDeviceOnline(artNode); }) << list
                                        << QStringList{ "string:_an_deviceOnline", "pointer:0x20" };
        QTest::newRow("art-net offline") << Emitter([artNode](Fixture& f) { emit f.artnet.ArtDeviceOffline(artNode); }) << list
                                         << QStringList{ "string:_an_deviceOffline", "pointer:0x20" };
        // The responder comes before its node. Their addresses differ (0x30 and 0x20), so swapped
        // arguments would fail the comparison.
        QTest::newRow("rdm added") << Emitter([=](Fixture& f) { emit f.artnet.ArtRDMDeviceAdded(responder, artNode); }) << list
                                   << QStringList{ "string:_an_rdm_deviceAdded", "pointer:0x30", "pointer:0x20" };
        QTest::newRow("rdm online") << Emitter([=](Fixture& f) { emit f.artnet.ArtRDMDeviceOnline(responder, artNode); }) << list
                                    << QStringList{ "string:_an_rdm_deviceOnline", "pointer:0x30", "pointer:0x20" };
        QTest::newRow("rdm offline") << Emitter([=](Fixture& f) { emit f.artnet.ArtRDMDeviceOffline(responder, artNode); })
                                     << list << QStringList{ "string:_an_rdm_deviceOffline", "pointer:0x30", "pointer:0x20" };
    }

    void deviceSignalsBecomeScriptEvents()
    {
        QFETCH(Emitter, emitSignal);
        QFETCH(QString, script);
        QFETCH(QStringList, arguments);
        Fixture fixture;
        fixture.build();
        emitSignal(fixture);
        // Exactly one call also proves that the event is not sent to a second script. A failed
        // QCOMPARE returns from the test, so first() below is not reached with an empty list.
        QCOMPARE(fixture.lua.calls.size(), 1);
        const KeltoTest::ScriptCall& call = fixture.lua.calls.first();
        QCOMPARE(call.script, script);
        QCOMPARE(call.function, QStringLiteral("EventHandler"));
        QCOMPARE(call.arguments, arguments);
    }

    // USB workers report responders from their own threads; the script must still run on the
    // GUI thread, where its Lua state lives.
    void rdmSignalFromAWorkerThreadRunsOnTheGuiThread()
    {
        Fixture fixture;
        fixture.build();
        auto* node = fakePointer<I_ArtNetDevice>(0x20);
        auto* responder = fakePointer<ArtRdmDevice>(0x30);
        std::unique_ptr<QThread> worker(QThread::create([&] { emit fixture.artnet.ArtRDMDeviceOffline(responder, node); }));
        worker->start();
        // wait() blocks this thread without running its event loop, so the queued call is still
        // pending afterwards and the list must be empty. A direct connection would already have
        // recorded a call from the worker.
        QVERIFY(worker->wait(5000));
        QVERIFY(fixture.lua.calls.isEmpty());

        // Runs the event loop until the queued call has been delivered.
        QTRY_COMPARE(fixture.lua.calls.size(), 1);
        const KeltoTest::ScriptCall& call = fixture.lua.calls.first();
        QCOMPARE(call.thread, QThread::currentThread());
        QCOMPARE(call.script, QStringLiteral("main_artnetDeviceList.lua"));
        QCOMPARE(call.arguments, (QStringList{ "string:_an_rdm_deviceOffline", "pointer:0x30", "pointer:0x20" }));
    }

    void refreshTimerSendsZenthraListRefresh()
    {
        Fixture fixture;
        fixture.build();
        // Finds the timer by type among the Manager's children, so a second QTimer there would
        // make the choice ambiguous.
        auto* timer = fixture.manager->findChild<QTimer*>();
        QVERIFY(timer);
        QCOMPARE(timer->interval(), 1500);
        QVERIFY(timer->isActive());
        QVERIFY(!timer->isSingleShot());

        // The real interval is checked above and then shortened: two ticks at 1500 ms would take
        // three seconds. Two calls are needed to show that the timer repeats.
        timer->setInterval(5);
        QTRY_VERIFY(fixture.lua.calls.size() >= 2);
        for (const KeltoTest::ScriptCall& call : qAsConst(fixture.lua.calls)) {
            QCOMPARE(call.script, QStringLiteral("main_deviceList.lua"));
            QCOMPARE(call.arguments, QStringList{ "string:ZenthraListRefresh" });
        }
    }

    void refusedScriptIsSkipped()
    {
        Fixture fixture;
        // Has to be set before build(), because the Manager creates its scripts in its
        // constructor.
        fixture.lua.refused = QStringList{ "main_deviceList", "main_artnetDeviceList" };
        KeltoTest::LogCapture core(KeltoManager::Logging::kCoreLoggerName);
        fixture.build();
        // One line for each refused script, in order of creation. The side panel script is
        // accepted and must not appear.
        QCOMPARE(core.messages(spdlog::level::critical),
                 (QStringList{ "Script main_deviceList could not be created; its events are dropped",
                               "Script main_artnetDeviceList could not be created; its events are dropped" }));

        emit fixture.zenthra.deviceAdded(fakePointer<I_ZenthraDevice>(0x10));
        emit fixture.artnet.ArtRDMDeviceOnline(fakePointer<ArtRdmDevice>(0x30), fakePointer<I_ArtNetDevice>(0x20));
        auto* timer = fixture.manager->findChild<QTimer*>();
        // The spy proves that the timer really fired twice. Without it, the empty call list could
        // merely mean that the test ended before the first tick.
        QSignalSpy ticks(timer, &QTimer::timeout);
        timer->setInterval(1);
        QTRY_VERIFY(ticks.count() >= 2);
        QVERIFY(fixture.lua.calls.isEmpty());
    }

    void settingTheFormatAlwaysEmits()
    {
        Fixture fixture;
        fixture.build();
        QSignalSpy spy(fixture.manager.get(), &KeltoManager::I_Manager::displayFormatChanged);
        fixture.manager->setDisplayFormat(DisplayFormat::Hex);
        fixture.manager->setDisplayFormat(DisplayFormat::Hex);
        // The second call sets the value already held and must still emit, so two calls give two
        // signals.
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(1).at(0).value<DisplayFormat>(), DisplayFormat::Hex);
        QCOMPARE(fixture.manager->displayFormat(), DisplayFormat::Hex);
    }

    // Indexes 0 to 3 follow the order of the entries in the box. Anything outside that range, such
    // as -1 for a box with no selection or 4, falls back to Decimal.
    void formatFromBoxIndex_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<DisplayFormat>("format");
        QTest::newRow("empty box") << -1 << DisplayFormat::Decimal;
        QTest::newRow("Decimal") << 0 << DisplayFormat::Decimal;
        QTest::newRow("HEX") << 1 << DisplayFormat::Hex;
        QTest::newRow("Base 16") << 2 << DisplayFormat::Base16;
        QTest::newRow("ABC") << 3 << DisplayFormat::Letters;
        QTest::newRow("beyond") << 4 << DisplayFormat::Decimal;
    }

    void formatFromBoxIndex()
    {
        QFETCH(int, index);
        QFETCH(DisplayFormat, format);
        QCOMPARE(KeltoManager::displayFormatFromIndex(index), format);
    }
};

// Creates a QCoreApplication, which supplies the event loop for timers and queued calls without
// needing a display.
QTEST_GUILESS_MAIN(TestManager)
#include "tst_Manager.moc"
