/*
 * Drives the program's main window offscreen through a Qt Test class and checks what its buttons,
 * lists, timer and title do. Before each test a new Fixture builds fakes, then a Manager, then the
 * window, which gets its surroundings through one Services struct of pointers and callbacks. Tests
 * act on the window by mouse, key or direct call, then read the outcome back from child widgets
 * found by object name, from counters in the fakes, or from the event list that each Lua script
 * keeps. Tests that need read-only mode set the global flag first and then build a second Fixture,
 * because the window takes the flag in while it is constructed.
 */
#include "Application/Application.h"
#include "Application/ProcessServices.h"
#include "ArtNet/ArtNet.h"
#include "DMX/DmxOutputBuffer.h"
#include "DMX/GeneratorStreams.h"
#include "Logging/Logging.h"
#include "Manager/Manager.h"
#include "Shutdown/ShutdownRegistry.h"
#include "UI/ChangeLog/ChangeLogWindow.h"
#include "UI/Config/UIConfig.h"
#include "UI/DMXGenerator/DMXGeneratorWindow.h"
#include "UI/DMXView/DmxMergeFeeder.h"
#include "UI/DMXView/UIDMXView.h"
#include "UI/Main/MainWindow.h"
#include "UI/ModularList/UIModularList.h"
#include "UI/RDM/RDMList.h"
#include "UI/ThemeManager/ThemeManager.h"
#include "UI/USBList/UIUSBList.h"
#include "UI/USBList/USBListRows.h"
#include "USB/USBSettings.h"
#include "common/FakeArtNetStreams.h"
#include "common/FakeDialogs.h"
#include "common/FakeInterfaceList.h"
#include "common/FakePortEnumerator.h"
#include "common/FakeRdmLine.h"
#include "common/FakeUsbOutput.h"
#include "common/FakesACN.h"
#include "common/GuiTestMain.h"
#include "common/LuaHostRig.h"
#include "common/MadeUpInterfaces.h"
#include "common/ScriptedList.h"
#include "sim/RdmSimResponder.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSplitter>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <cstdio>
#include <memory>

using KeltoManager::DisplayFormat;
using KeltoManager::UI::MainWindow;
using KeltoManager::UI::UIModularList;

namespace {

// Every script writes what it is called with into `events`, the host's tick left out.
const char* const kRecordingScript = R"(
events = {}
function main(arguments) events[#events + 1] = 'main' end
function init() events[#events + 1] = 'init' end
function EventHandler(event, ...)
  if event ~= 'TIMER_60' then events[#events + 1] = event end
end
)";

// Counts forced discoveries; sends nothing.
class DiscoveryCountingArtNet : public KeltoTest::FakeStreamingArtNet {
public:
    void flushTod() override { ++flushes; }
    int flushes = 0;
};

// The window on a real Lua host and Manager whose scripts record their calls, with fake
// controllers. Closing the window only counts.
struct Fixture {
    // Member order matters: the window and the manager hold pointers into the members above them.
    // Members are destroyed in reverse, so the window goes first, then the manager, and the Lua
    // host in the rig last. A new fake that the window uses belongs above `manager`.
    KeltoTest::LuaHostRig rig;
    DiscoveryCountingArtNet artnet;
    KeltoTest::FakesACN sacn;
    KeltoTest::FakeUsbOutput usb;
    KeltoTest::FakePortEnumerator serialPorts;
    KeltoManager::ShutdownRegistry shutdown;
    KeltoManager::DMX::DmxOutputBuffer dmxOutput;
    KeltoManager::DMX::GeneratorStreams generatorStreams;
    // Built from four members declared above it; moving any of them below this line would pass on
    // a reference to an object that is not constructed yet.
    KeltoManager::USB::USBSettings usbSettings{ artnet, serialPorts, shutdown, dmxOutput };
    KeltoManager::UI::USBListRows usbRows{ usbSettings };
    KeltoManager::UI::DmxMergeFeeder dmxFeeder{ generatorStreams };
    KeltoTest::FakeInterfaceList interfaces;
    std::unique_ptr<KeltoManager::Manager> manager;
    std::unique_ptr<MainWindow> window;
    int endCalls = 0;

    Fixture()
    {
        // Three interfaces, kmA0 to kmA2, with addresses ending in a0 to a2 and 2, 3 and 4 as the
        // last argument. Tests can therefore enable from none to three of them.
        for (int i = 0; i < 3; ++i)
            interfaces.add(KeltoTest::interfaceRecord(QStringLiteral("kmA%1").arg(i), QNetworkInterface::Ethernet,
                                                      QStringLiteral("02:00:00:00:00:a%1").arg(i), 2 + i));
        // The scripts have to be in the resources before the window is constructed: its
        // constructor already runs main() and init(), so a script added later would be missed.
        rig.resources.files.insert(QStringLiteral(":/scripts/regex.lua"), QString::fromLatin1(kRecordingScript));
        for (const char* name : { "main_deviceList", "main_deviceListSidePanel", "main_artnetDeviceList" })
            rig.resources.files.insert(QStringLiteral(":/scripts/%1.lua").arg(QLatin1String(name)), QString::fromLatin1(kRecordingScript));
        // The manager gets an empty set of controllers; the fakes reach the window through the
        // services below instead.
        manager = std::make_unique<KeltoManager::Manager>(rig.host.get(), KeltoManager::Manager::Controllers{});
        MainWindow::Services services;
        // The lambda captures `this`, as endProgram does below, so a Fixture must stay at its
        // address. Tests hold it by unique_ptr and never copy or move it. The read-only flag goes
        // in as a pointer to the global.
        services.lists = { rig.host.get(), manager.get(), &rig.resources, [this] { return &rig.zenthra; },
                           &KeltoManager::readOnlyMode };
        services.zenthra = &rig.zenthra;
        services.artnet = &artnet;
        services.sacn = &sacn;
        services.interfaces = &interfaces;
        services.generatorOutputs.artNet = &artnet;
        services.generatorOutputs.sacn = &sacn;
        services.generatorOutputs.usb = &usb;
        services.usbRows = &usbRows;
        services.dmxFeeder = &dmxFeeder;
        services.shutdown = &shutdown;
        // Stands in for quitting: the test process goes on, and closeEndsTheProgram reads the
        // count.
        services.endProgram = [this] { ++endCalls; };
        window = std::make_unique<MainWindow>(services);
    }

    // The first `count` interfaces enabled, the others not.
    void enableInterfaces(int count)
    {
        // The position is compared before it is incremented: for a count of 2 the tests are 0 < 2,
        // 1 < 2 and 2 < 2, which gives on, on, off. A count of 0 turns all of them off.
        int i = 0;
        for (KeltoManager::Network::InterfaceEntry& entry : interfaces.entries)
            entry.enabled = i++ < count;
    }

    // The events the script recorded, comma separated.
    QString events(const char* script)
    {
        // The text from eval has four characters in front of the value, and mid(4) drops them. A
        // script that recorded nothing gives an empty string, which compares equal to QString().
        return rig.eval(QStringLiteral("table.concat(events, ',')"), QLatin1String(script)).mid(4);
    }

    // Searches the whole widget tree by object name and type. The result is null if either does
    // not match, and most callers use it unchecked, so renaming a widget in the form or changing
    // its class crashes the test rather than failing it neatly.
    template <class Widget>
    Widget* child(const char* name) const
    {
        return window->findChild<Widget*>(QLatin1String(name));
    }
    QTabWidget* tabs() const { return child<QTabWidget>("tabWidget"); }
    QToolButton* netButton() const { return child<QToolButton>("networkSettingsButton"); }
};

// Counts visible windows only, so one that is closed but still waiting for its deferred deletion
// is left out. topLevelWidgets() promises no order, so callers must not take the first entry for
// the oldest window.
template <class Window>
QList<Window*> openWindows()
{
    QList<Window*> found;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<Window*>(widget); window && window->isVisible())
            found.append(window);
    }
    return found;
}

// QIcon has no comparison of its own, so icons are compared as pixels. Both sides are drawn at 30
// by 30 and brought to one format, as QImage also counts differing formats as a difference.
QImage iconImage(const QIcon& icon) { return icon.pixmap(30, 30).toImage().convertToFormat(QImage::Format_ARGB32); }
QImage fileImage(const QString& path) { return iconImage(QIcon(path)); }

} // namespace

// The main window offscreen, on fake controllers and a made-up interface list.
class TestMainWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<Fixture> fixture;

private Q_SLOTS:
    // Runs once, before the first Fixture. Q_INIT_RESOURCE registers the pictures explicitly,
    // which is required when resources are linked in from a static library; unregistered, the
    // ":/img" paths would lead nowhere. The macro must not be used inside a namespace, and this
    // class is outside one.
    void initTestCase()
    {
        KeltoManager::Logging::initLogging(false);
        Q_INIT_RESOURCE(keltoresources);
    }

    // The flag is global and outlives a Fixture, so it is reset before the window is built and
    // reads it.
    void init()
    {
        KeltoManager::readOnlyMode = false;
        fixture = std::make_unique<Fixture>();
    }

    // Destroys the window while the flag still has the test's value, then restores the default for
    // whatever runs next. This runs after a failed test too, so a read-only test cannot leak its
    // mode.
    void cleanup()
    {
        fixture.reset();
        KeltoManager::readOnlyMode = false;
    }

    // nodes and responders: one letter each, '1' online and '0' offline.
    void statusTick_data()
    {
        // One node or responder is made for each letter, so an empty string means none at all.
        QTest::addColumn<QString>("nodes");
        QTest::addColumn<QString>("responders");
        QTest::addColumn<int>("enabled");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QString>("nodeCaption");
        QTest::addColumn<QString>("rdmCaption");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QString>("icon");

        const QString none = QStringLiteral("No network interfaces selected");
        // Zero is a count like any other: the first tick has to turn the bare caption into one
        // ending in "(0)".
        QTest::newRow("no node, first tick") << "" << "" << 1 << 1 << "Veranto Kelto Devices (0)" << "ArtNet RDM Devices (0)"
                                            << "1 network interface selected" << "ethIcon";
        // Offline nodes exist but are not counted: "10" makes two nodes and the caption says 1.
        // The tip switches to the plural from two interfaces on.
        QTest::newRow("one online of two") << "10" << "" << 2 << 1 << "Veranto Kelto Devices (1)" << "ArtNet RDM Devices (0)"
                                          << "2 network interfaces selected" << "ethIcon";
        // The second tick finds the same counts, so the captions must come out as after one tick.
        // Of the responders "110", two are online.
        QTest::newRow("two online") << "11" << "110" << 3 << 2 << "Veranto Kelto Devices (2)" << "ArtNet RDM Devices (2)"
                                    << "3 network interfaces selected" << "ethIcon";
        QTest::newRow("offline only") << "000" << "00" << 1 << 1 << "Veranto Kelto Devices (0)" << "ArtNet RDM Devices (0)"
                                      << "1 network interface selected" << "ethIcon";
        // With no interface the icon changes every two ticks: dark red, red, red, dark red, dark red.
        QTest::newRow("none selected, tick 1") << "1" << "1" << 0 << 1 << "Veranto Kelto Devices (1)" << "ArtNet RDM Devices (1)"
                                               << none << "ethIcon_DARK_RED";
        QTest::newRow("none selected, tick 2") << "1" << "" << 0 << 2 << "Veranto Kelto Devices (1)" << "ArtNet RDM Devices (0)"
                                               << none << "ethIcon_RED";
        QTest::newRow("none selected, tick 3") << "" << "" << 0 << 3 << "Veranto Kelto Devices (0)" << "ArtNet RDM Devices (0)"
                                               << none << "ethIcon_RED";
        QTest::newRow("none selected, tick 4") << "" << "" << 0 << 4 << "Veranto Kelto Devices (0)" << "ArtNet RDM Devices (0)"
                                               << none << "ethIcon_DARK_RED";
        // Tick 6 shows the same red as tick 2, so the pattern repeats after four ticks.
        QTest::newRow("none selected, tick 6") << "" << "" << 0 << 6 << "Veranto Kelto Devices (0)" << "ArtNet RDM Devices (0)"
                                               << none << "ethIcon_RED";
    }

    void statusTick()
    {
        QFETCH(QString, nodes);
        QFETCH(QString, responders);
        QFETCH(int, enabled);
        QFETCH(int, ticks);
        QFETCH(QString, nodeCaption);
        QFETCH(QString, rdmCaption);
        QFETCH(QString, tip);
        QFETCH(QString, icon);

        Fixture& f = *fixture;
        // Every node gets the same address, yet each call makes a node of its own: "11" has to
        // count as 2.
        for (const QChar state : nodes)
            f.rig.zenthra.addNode(QHostAddress(QStringLiteral("198.18.0.20")))->online = state == QLatin1Char('1');
        // Six bytes, all equal to the index, give each responder a different id: the second one is
        // 01 six times over.
        for (int i = 0; i < responders.size(); ++i)
            f.artnet.addResponder(QByteArray(6, char(i)), nullptr)->online = responders[i] == QLatin1Char('1');
        f.enableInterfaces(enabled);
        // No tick has run yet, so the caption is still the one from the form, without a count.
        QCOMPARE(f.tabs()->tabText(0), QStringLiteral("Veranto Kelto Devices"));

        // Ticks are called directly to get an exact number of them. Nothing in this test runs the
        // event loop, so the window's own timer cannot add one and shift the colour of the
        // blinking icon.
        for (int i = 0; i < ticks; ++i)
            f.window->uiTimerEvent();

        QCOMPARE(f.tabs()->tabText(0), nodeCaption);
        QCOMPARE(f.tabs()->tabText(1), rdmCaption);
        QCOMPARE(f.netButton()->toolTip(), tip);
        QCOMPARE(iconImage(f.netButton()->icon()), fileImage(QStringLiteral(":/img/theme/%1.png").arg(icon)));
    }

    // A caption is written only when its count changes; the next change writes it again.
    void captionsFollowChangesOnly()
    {
        Fixture& f = *fixture;
        auto* node = f.rig.zenthra.addNode(QHostAddress(QStringLiteral("198.18.0.20")));
        auto* responder = f.artnet.addResponder(QByteArray(6, '\1'), nullptr);
        f.window->uiTimerEvent();
        // A marker that a tick would overwrite if it wrote the caption regardless of the count.
        // The count stays at 1 over the next tick, so the marker has to survive it.
        f.tabs()->setTabText(0, QStringLiteral("kept"));
        f.tabs()->setTabText(1, QStringLiteral("kept"));
        f.window->uiTimerEvent();
        QCOMPARE(f.tabs()->tabText(0), QStringLiteral("kept"));
        QCOMPARE(f.tabs()->tabText(1), QStringLiteral("kept"));

        // Both counts go from 1 to 0, and the next tick must replace the marker. The objects stay
        // in their lists; only their online state differs.
        node->online = false;
        responder->online = false;
        f.window->uiTimerEvent();
        QCOMPARE(f.tabs()->tabText(0), QStringLiteral("Veranto Kelto Devices (0)"));
        QCOMPARE(f.tabs()->tabText(1), QStringLiteral("ArtNet RDM Devices (0)"));
    }

    // The timer drives the tick by itself.
    void statusTimerRuns()
    {
        // Unlike the tests above, this one lets the event loop run, for up to two seconds, and
        // never calls the tick itself. The count in the caption can then only come from the timer.
        QTRY_COMPARE_WITH_TIMEOUT(fixture->tabs()->tabText(0), QStringLiteral("Veranto Kelto Devices (0)"), 2000);
    }

    void deleteKeyReachesTheScript_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("events");
        // An empty target means the window itself. The next three rows send the key to a child,
        // which must not swallow it: the script has to hear of it wherever the key lands.
        QTest::newRow("window") << "" << int(Qt::Key_Delete) << "main,init,ClearPortSelection";
        QTest::newRow("display box") << "comboUniverseDisplay" << int(Qt::Key_Delete) << "main,init,ClearPortSelection";
        QTest::newRow("tabs") << "tabWidget" << int(Qt::Key_Delete) << "main,init,ClearPortSelection";
        QTest::newRow("node list") << "zenthraDeviceList" << int(Qt::Key_Delete) << "main,init,ClearPortSelection";
        // Backspace and letters must leave the scripts alone; the list still ends at init.
        QTest::newRow("backspace") << "" << int(Qt::Key_Backspace) << "main,init";
        QTest::newRow("letter") << "" << int(Qt::Key_A) << "main,init";
    }

    void deleteKeyReachesTheScript()
    {
        QFETCH(QString, target);
        QFETCH(int, key);
        QFETCH(QString, events);
        Fixture& f = *fixture;
        // keyClick delivers the event to the given widget, not to the one with the focus, so the
        // window need not be shown here.
        QWidget* receiver = target.isEmpty() ? f.window.get() : f.window->findChild<QWidget*>(target);
        QVERIFY(receiver);
        QTest::keyClick(receiver, Qt::Key(key));
        // Only the node list's script is told, and exactly once. The side panel and the responder
        // list must record nothing beyond their start.
        QCOMPARE(f.events("main_deviceList"), events);
        QCOMPARE(f.events("main_deviceListSidePanel"), QStringLiteral("main,init"));
        QCOMPARE(f.events("main_artnetDeviceList"), QStringLiteral("main,init"));
    }

    // Registered by name for the scripts, and init() called once in each main script after its
    // main(); the regex script is left alone.
    void listsAndScriptsAreBound()
    {
        // Each pair holds the name that scripts use and the widget's object name. They are not
        // always equal: "zenthraModularList" leads to the widget "zenthraDeviceList".
        Fixture& f = *fixture;
        const QList<QPair<QString, QString>> names{ { "zenthraModularList", "zenthraDeviceList" },
                                                    { "zenthraModularListSidePanel", "zenthraDeviceListSidePanel" },
                                                    { "artnetDeviceList", "artnetDeviceList" },
                                                    { "zenthraErrorPanel", "zenthraErrorPanel" },
                                                    { "rdmConfigPanel", "rdmConfigPanel" } };
        for (const auto& name : names) {
            KeltoManager::Lua::I_ScriptList* registered = f.rig.host->modularList(name.first);
            QVERIFY2(registered, qPrintable(name.first));
            auto* list = qobject_cast<UIModularList*>(registered->object());
            QVERIFY2(list, qPrintable(name.first));
            QCOMPARE(list->objectName(), name.second);
            // Shows that the list sits inside the main window and is not a window of its own.
            QCOMPARE(list->window(), f.window.get());
            QCOMPARE(list->accessibleName(), QStringLiteral("list"));
            QCOMPARE(list->tree()->accessibleName(), QStringLiteral("list"));
        }
        for (const char* script : { "main_deviceList", "main_deviceListSidePanel", "main_artnetDeviceList" })
            QCOMPARE(f.events(script), QStringLiteral("main,init"));
        QCOMPARE(f.events("regex"), QString());
        // Nothing may have been reported while the scripts were loaded and started.
        QCOMPARE(f.rig.reporter.texts(), QStringList());
    }

    // The clear events go out on mouse down; force discovery on the click.
    void barButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("nodeEvents");
        QTest::addColumn<QString>("rdmEvents");
        QTest::addColumn<int>("discoveries");
        // Each row names what the two scripts have recorded by the end and how many discoveries
        // were forced. A clear button reaches the script of its own list only.
        QTest::newRow("clear nodes") << "clearZenthraListButton" << "main,init,list_clear" << "main,init" << 0;
        QTest::newRow("clear responders") << "clearRDMDeviceListButton" << "main,init" << "main,init,list_clear" << 0;
        QTest::newRow("force discovery") << "forceDiscoveryButton" << "main,init" << "main,init" << 1;
    }

    void barButtons()
    {
        QFETCH(QString, button);
        QFETCH(QString, nodeEvents);
        QFETCH(QString, rdmEvents);
        QFETCH(int, discoveries);
        Fixture& f = *fixture;
        f.window->show();
        // Shows page 0 for the node button and page 1 for the other two, so that the button is in
        // view when the mouse events arrive.
        f.tabs()->setCurrentIndex(button == QLatin1String("clearZenthraListButton") ? 0 : 1);
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        auto* pushButton = f.window->findChild<QPushButton*>(button);
        QVERIFY(pushButton);

        // Press and release are sent apart, as a single mouseClick could not tell which half had
        // the effect. After the press the clear event is already there and the discovery count is
        // still 0; the release may add only the discovery, not a second clear event.
        QTest::mousePress(pushButton, Qt::LeftButton);
        QCOMPARE(f.events("main_deviceList"), nodeEvents);
        QCOMPARE(f.events("main_artnetDeviceList"), rdmEvents);
        QCOMPARE(f.artnet.flushes, 0);
        QTest::mouseRelease(pushButton, Qt::LeftButton);
        QCOMPARE(f.events("main_deviceList"), nodeEvents);
        QCOMPARE(f.events("main_artnetDeviceList"), rdmEvents);
        QCOMPARE(f.artnet.flushes, discoveries);
    }

    // Only the top-level rows change; their children keep their own state.
    void collapseAndExpandTopLevelRows()
    {
        Fixture& f = *fixture;
        auto* list = f.child<UIModularList>("zenthraDeviceList");
        QList<QTreeWidgetItem*> nodes;
        QList<QTreeWidgetItem*> ports;
        // Three nodes, each with one port, and under each port one more item, so that a port has
        // something of its own to expand.
        for (int i = 0; i < 3; ++i) {
            nodes.append(list->createItem(nullptr));
            ports.append(list->createItem(nodes.last()));
            list->createItem(ports.last());
        }
        // One port is open and the others are closed beforehand. Expanding must leave ports[0]
        // closed and collapsing must leave ports[1] open, so a change that reaches below the top
        // level shows up in either direction.
        ports[1]->setExpanded(true);
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));

        // The rows are checked while the mouse button is still down, so the press alone has to do
        // the work. The release afterwards only leaves the button in a normal state.
        QTest::mousePress(f.child<QPushButton>("expandAllButton"), Qt::LeftButton);
        for (QTreeWidgetItem* node : nodes)
            QVERIFY(node->isExpanded());
        QCOMPARE(ports[0]->isExpanded(), false);
        QTest::mouseRelease(f.child<QPushButton>("expandAllButton"), Qt::LeftButton);

        QTest::mousePress(f.child<QPushButton>("collapseAllButton"), Qt::LeftButton);
        for (QTreeWidgetItem* node : nodes)
            QVERIFY(!node->isExpanded());
        QCOMPARE(ports[1]->isExpanded(), true);
        QTest::mouseRelease(f.child<QPushButton>("collapseAllButton"), Qt::LeftButton);
    }

    // The RDM tab on the window's controller: responders get rows, a press selects one for the
    // configuration panel, and the clear button hides the offline ones on its click.
    void rdmTab()
    {
        Fixture& f = *fixture;
        f.window->show();
        f.tabs()->setCurrentIndex(1);
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        KeltoTest::FakeRdmLine line(f.artnet);
        KeltoManager::ArtNet::ArtRdmDevice* kept = line.add(1);
        KeltoManager::ArtNet::ArtRdmDevice* gone = line.add(2);
        // Both responders are added before the line runs; their rows are expected once it returns.
        line.run();
        auto* devices = f.child<UIModularList>("artnetDeviceList");
        auto* panel = f.child<UIModularList>("rdmConfigPanel");
        // Responder rows are children of the first top-level item, not top-level rows themselves.
        QTreeWidgetItem* header = devices->tree()->topLevelItem(0);
        QCOMPARE(header->childCount(), 2);
        // Finds a row by the UID in column 3, so the test does not depend on the order in which
        // responders were listed. Gives null for an unknown UID, which is checked before the rows
        // are used.
        auto rowOf = [&](const char* uid) -> QTreeWidgetItem* {
            for (int i = 0; i < header->childCount(); ++i) {
                if (header->child(i)->text(3) == QLatin1String(uid))
                    return header->child(i);
            }
            return nullptr;
        };
        QTreeWidgetItem* keptRow = rowOf("7A:70:00:00:00:01");
        QTreeWidgetItem* goneRow = rowOf("7A:70:00:00:00:02");
        QVERIFY(keptRow && goneRow);
        QCOMPARE(keptRow->text(4), QStringLiteral("Sim responder"));
        // A footprint of 16 slots from address 1 ends at 1 + 16 - 1 = 16.
        QCOMPARE(keptRow->text(9), QStringLiteral("16 [1-16]"));

        // The press puts the UID into the panel at once. The lamp's values are read only after the
        // line has run a second time.
        KeltoTest::ScriptedList::click(*devices, keptRow, 3);
        QCOMPARE(panel->tree()->topLevelItem(0)->text(0), QStringLiteral("7A:70:00:00:00:01"));
        line.run();
        QTreeWidgetItem* lamp = panel->tree()->topLevelItem(2);
        QCOMPARE(lamp->text(0), QStringLiteral("Lamp"));
        QCOMPARE(lamp->child(2)->text(1), QStringLiteral("567"));

        // Setting the field tells nobody, so the signal is emitted by hand as well. Going offline
        // alone does not hide the row; that waits for the clear button.
        gone->online = false;
        Q_EMIT f.artnet.ArtRDMDeviceOffline(gone, nullptr);
        auto* clear = f.child<QPushButton>("clearRDMDeviceListButton");
        // Both halves of a click matter on this button: the script hears list_clear on the press,
        // while the row is hidden on the release.
        QTest::mousePress(clear, Qt::LeftButton);
        QVERIFY(!goneRow->isHidden());
        QTest::mouseRelease(clear, Qt::LeftButton);
        QVERIFY(goneRow->isHidden());
        QVERIFY(!keptRow->isHidden());
        // StartEdit and ItemPress come from the one click on the row, in that order. list_clear
        // appears once although the button was both pressed and released.
        QCOMPARE(f.events("main_artnetDeviceList"), QStringLiteral("main,init,StartEdit,ItemPress,list_clear"));
        // Clearing must hide the row, not delete it: the same item pointer is used again here and
        // has to be shown once its responder is back.
        gone->online = true;
        Q_EMIT f.artnet.ArtRDMDeviceOnline(gone, nullptr);
        QVERIFY(!goneRow->isHidden());
        QVERIFY(kept->online);
    }

    // At the default window size, in the program's theme, the RDM tab shows every column of a
    // long responder list with labels of usual length uncut, and the panel both its columns.
    void rdmTabShowsEveryColumnAtTheDefaultSize()
    {
        Fixture& f = *fixture;
        KeltoManager::ProcessServices::themeManager().setTheme(KeltoManager::UI::ThemeManager::Dark);
        // The style sheet belongs to the whole application. The guard removes it even when a
        // failing check returns early, so later tests do not measure a themed window.
        const auto unthemed = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        f.tabs()->setCurrentIndex(1);
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        // The width checks below mean something only at this size. If the default size changes,
        // this fails first and gives the reason.
        QCOMPARE(f.window->size(), QSize(1658, 767));
        KeltoTest::FakeRdmLine line(f.artnet);
        KeltoTest::RdmSimResponder::Model model;
        model.manufacturerLabel = "Robe Lighting s.r.o.";
        model.modelDescription = "MegaPointe Spot/Beam";
        model.personalities = { { 34, "Standard 16-bit" }, { 39, "Extended 16-bit" } };
        // Forty rows are more than the list can show, which brings up the vertical scroll bar. The
        // bar narrows the viewport, so this is the tight case for the columns.
        for (quint32 number = 1; number <= 40; ++number)
            line.add(number, model);
        line.run();

        QTreeWidget* list = f.child<UIModularList>("artnetDeviceList")->tree();
        QTreeWidgetItem* row = list->topLevelItem(0)->child(0);
        QVERIFY(row);
        row->setText(KeltoManager::UI::RDMListColumn::Label, QStringLiteral("Truss 2 SR Spot 12"));
        // The bar appears only after the layout has caught up, and the viewport is measured after
        // that; measuring sooner could give a width that is too generous.
        QTRY_VERIFY(list->verticalScrollBar()->isVisible());
        const QHeaderView* header = list->header();
        for (int column = KeltoManager::UI::RDMListColumn::Select; column <= KeltoManager::UI::RDMListColumn::Footprint; ++column) {
            // The right edge of the column in viewport coordinates: a column that starts at 300
            // and is 100 wide ends at 400. An edge beyond the viewport would mean sideways
            // scrolling.
            const int end = header->sectionViewportPosition(column) + header->sectionSize(column);
            QVERIFY2(end <= list->viewport()->width(),
                     qPrintable(QStringLiteral("column %1 ends at %2 of %3").arg(column).arg(end).arg(list->viewport()->width())));
            const int text = QFontMetrics(row->font(column)).horizontalAdvance(row->text(column));
            QVERIFY2(text <= header->sectionSize(column),
                     qPrintable(QStringLiteral("\"%1\" is cut: %2 of %3").arg(row->text(column)).arg(text).arg(header->sectionSize(column))));
        }
        // The identify button shows its text.
        auto* identify = qobject_cast<QPushButton*>(list->itemWidget(row, KeltoManager::UI::RDMListColumn::Identify));
        QVERIFY(identify);
        // initFrom copies the general state of the widget but knows nothing of a button's label,
        // so the text is set by hand. The style then gives the area left for the label inside
        // frame and padding, which is narrower than the button itself.
        QStyleOptionButton button;
        button.initFrom(identify);
        button.text = identify->text();
        const QRect inside = identify->style()->subElementRect(QStyle::SE_PushButtonContents, &button, identify);
        QVERIFY2(QFontMetrics(identify->font()).horizontalAdvance(identify->text()) <= inside.width(),
                 qPrintable(QStringLiteral("\"%1\" in %2 pixels").arg(identify->text()).arg(inside.width())));
        QTreeWidget* panel = f.child<UIModularList>("rdmConfigPanel")->tree();
        // If twice the first column fits, at least as much room as the first column takes is left
        // for the second.
        QVERIFY(panel->columnWidth(0) * 2 <= panel->viewport()->width());
    }

    void displayFormatBoxEmitsTheManagersSignal_data()
    {
        QTest::addColumn<QList<int>>("indexes");
        QTest::addColumn<QList<int>>("formats");
        QTest::newRow("HEX") << QList<int>{ 1 } << QList<int>{ 1 };
        QTest::newRow("Base 16") << QList<int>{ 2 } << QList<int>{ 2 };
        QTest::newRow("ABC") << QList<int>{ 3 } << QList<int>{ 3 };
        // Every change of the selection is announced, so two changes give two signals, in order.
        QTest::newRow("ABC, then Decimal") << QList<int>{ 3, 0 } << QList<int>{ 3, 0 };
        // Index -1 clears the selection, and the manager is then expected to fall back to format
        // 0, the same as "Decimal".
        QTest::newRow("HEX, then no selection") << QList<int>{ 1, -1 } << QList<int>{ 1, 0 };
    }

    void displayFormatBoxEmitsTheManagersSignal()
    {
        QFETCH(QList<int>, indexes);
        QFETCH(QList<int>, formats);
        Fixture& f = *fixture;
        // The spy listens to the manager, not to the box, so the whole path from the selection to
        // the signal is covered.
        QSignalSpy changes(f.manager.get(), &KeltoManager::I_Manager::displayFormatChanged);
        auto* box = f.child<QComboBox>("comboUniverseDisplay");
        // The box starts at 0. Selecting 0 first would change nothing and emit nothing, so the
        // rows all begin with another index.
        QCOMPARE(box->currentIndex(), 0);
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items.append(box->itemText(i));
        // The order of the items is a contract: the index is compared with the numeric value of
        // the format, so moving an item would select the wrong format.
        QCOMPARE(items, (QStringList{ "Decimal", "HEX", "Base 16", "ABC" }));

        for (int index : indexes)
            box->setCurrentIndex(index);
        QCOMPARE(changes.size(), formats.size());
        for (int i = 0; i < formats.size(); ++i)
            QCOMPARE(int(changes[i][0].value<DisplayFormat>()), formats[i]);
        // The manager keeps the last format it announced.
        QCOMPARE(int(f.manager->displayFormat()), formats.last());
    }

    void readOnlyModeDisablesLoadAll_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("read-only") << true;
        QTest::newRow("normal") << false;
    }

    void readOnlyModeDisablesLoadAll()
    {
        QFETCH(bool, readOnly);
        // init() has already built a window in normal mode, so the flag is set and the Fixture is
        // built again. The new one is complete before the assignment destroys the old one, which
        // means two windows exist for a moment.
        KeltoManager::readOnlyMode = readOnly;
        fixture = std::make_unique<Fixture>();
        Fixture& f = *fixture;
        auto* load = f.child<QPushButton>("loadAllButton");
        auto* save = f.child<QPushButton>("saveAllButton");
        QCOMPARE(load->isEnabled(), !readOnly);
        QVERIFY(save->isEnabled());

        // Must exist before the clicks, as it answers and records the dialogs that they ask for.
        KeltoTest::FakeDialogs dialogs;
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        QTest::mouseClick(load, Qt::LeftButton);
        QTest::mouseClick(save, Qt::LeftButton);
        // A disabled button ignores the click, so read-only mode leaves just the folder request
        // from saving. Otherwise loading asks for files first and saving for a folder second.
        const QStringList asked = readOnly ? QStringList{ "folder" } : QStringList{ "files", "folder" };
        QCOMPARE(dialogs.kinds(), asked);
        // The dialog must belong to the window. The cast gives both sides the same pointer type,
        // which QCOMPARE needs.
        QCOMPARE(dialogs.requests.last().parent, static_cast<QWidget*>(f.window.get()));
    }

    void settingsButtonOpensTheSettingsWindow()
    {
        Fixture& f = *fixture;
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        QTest::mouseClick(f.netButton(), Qt::LeftButton);
        KeltoManager::UI::UIConfig* settings = nullptr;
        // Hidden windows are not filtered out here; visibility is checked separately below, so a
        // window that was made but not shown fails there.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<KeltoManager::UI::UIConfig*>(widget))
                settings = found;
        }
        QVERIFY(settings);
        // The window deletes itself some time after it is closed. The QPointer turns null at that
        // moment, while the raw pointer would dangle.
        QPointer<KeltoManager::UI::UIConfig> guard(settings);
        QVERIFY(settings->isVisible());
        // The window blocks input to the others, yet the click has already returned: it is shown
        // without waiting for it to be closed.
        QCOMPARE(settings->windowModality(), Qt::ApplicationModal);
        QCOMPARE(iconImage(settings->windowIcon()), fileImage(QStringLiteral(":/img/keltomanagericon2.png")));
        QCOMPARE(settings->findChild<QLabel*>(QStringLiteral("categoryNameLabel"))->text(), QStringLiteral("Network Configuration"));
        settings->close();
        QTRY_VERIFY(guard.isNull());
    }

    // Any number of monitors, each on the window's controllers, each gone when closed.
    void dmxViewButtonOpensMonitors()
    {
        Fixture& f = *fixture;
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        auto* button = f.child<QToolButton>("dmxViewButton");
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::mouseClick(button, Qt::LeftButton);
        const QList<KeltoManager::UI::UIDMXView*> monitors = openWindows<KeltoManager::UI::UIDMXView>();
        QCOMPARE(monitors.size(), 2);
        // Only one of the two monitors changes its universe, and exactly one request is expected.
        // The other monitor must not follow.
        monitors[1]->findChild<QSpinBox*>(QStringLiteral("universeSpinBox"))->setValue(5);
        QCOMPARE(f.sacn.receiveRequests, QList<ushort>{ 5 }); // asked of the window's controller
        // Closed monitors are deleted later from the event loop, hence the guarded pointers and
        // the waiting check at the end.
        QPointer<KeltoManager::UI::UIDMXView> first(monitors[0]);
        QPointer<KeltoManager::UI::UIDMXView> second(monitors[1]);
        first->close();
        second->close();
        QTRY_VERIFY(first.isNull() && second.isNull());
    }

    // One generator at a time: a second press replaces the open one, whose output stops; the
    // end of the program stops the one that is open.
    void dmxGenButtonOpensOneGenerator()
    {
        using KeltoManager::UI::DMXGeneratorWindow;
        Fixture& f = *fixture;
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        auto* button = f.child<QToolButton>("dmxGenButton");

        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(openWindows<DMXGeneratorWindow>().size(), 1);
        QPointer<DMXGeneratorWindow> first(openWindows<DMXGeneratorWindow>().first());
        QCOMPARE(first->windowTitle(), QStringLiteral("DMX Generator"));
        // A running generator is needed here: the press that replaces it has to stop its output as
        // well as remove the window.
        first->startGen();
        QVERIFY(first->isRunning());
        QCOMPARE(f.artnet.streams.size(), 1);
        QVERIFY(f.artnet.streams.first()->running);

        QTest::mouseClick(button, Qt::LeftButton);
        // Checked without waiting: the old generator has to be gone by the time the click returns,
        // not at some later turn of the event loop.
        QVERIFY(first.isNull());
        QCOMPARE(f.artnet.streams.size(), 1); // the first generator's stream went with it
        // The one stream left is that of the new generator, which nobody has started yet.
        QVERIFY(!f.artnet.streams.first()->running);
        QCOMPARE(openWindows<DMXGeneratorWindow>().size(), 1);
        QPointer<DMXGeneratorWindow> second(openWindows<DMXGeneratorWindow>().first());
        second->startGen();
        // Stops may have been counted already, for instance when the first generator went away, so
        // only the increase from here on counts.
        const int usbStops = f.usb.stops;

        // The shutdown must stop the output while the window stays open: the generator is still
        // there and reports that it is not running.
        QVERIFY(f.shutdown.stopAll(0));
        QVERIFY(!second->isRunning());
        QVERIFY(!f.artnet.streams.first()->running);
        QVERIFY(f.usb.stops > usbStops);

        second->close();
        QTRY_VERIFY(second.isNull());
        // A closed generator must have taken itself off the registry; an entry left behind would
        // call into a deleted window.
        QVERIFY(f.shutdown.stopAll(0)); // nothing left that is gone
    }

    // One USB list at a time, on the window's interfaces: a second press replaces the open one.
    void usbButtonOpensOneList()
    {
        using KeltoManager::UI::UIUSBList;
        Fixture& f = *fixture;
        // Added before the list is opened, and the open list is then expected to have exactly one
        // row.
        f.serialPorts.add(KeltoTest::FakePortEnumerator::port(QStringLiteral("/dev/null-kelto"), QStringLiteral("K1")));
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        auto* button = f.child<QToolButton>("usbNodeButton");
        QVERIFY(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(openWindows<UIUSBList>().size(), 1);
        QPointer<UIUSBList> first(openWindows<UIUSBList>().first());
        QCOMPARE(first->table()->rowCount(), 1); // the window's interfaces, not the system's
        QVERIFY(!first->windowIcon().isNull());
        QTest::mouseClick(button, Qt::LeftButton);
        // As with the generator, the old list has to be gone at once. After a plain close, in
        // contrast, the last check waits for the event loop.
        QVERIFY(first.isNull());
        QCOMPARE(openWindows<UIUSBList>().size(), 1);
        openWindows<UIUSBList>().first()->close();
        QTRY_COMPARE(openWindows<UIUSBList>().size(), 0);
    }

    // "View Changelog" opens a change-log window each time; no other action opens anything.
    void viewChangelogOpensTheChangeLog()
    {
        using KeltoManager::UI::ChangeLogWindow;
        Fixture& f = *fixture;
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        // An action that is not in the menu, passed straight to the handler. It must be told apart
        // by the action that is handed over, not by the mere fact of a call.
        QAction other(QStringLiteral("About"));
        other.setObjectName(QStringLiteral("actionAbout"));
        f.window->menuButtonPressed(&other);
        QCOMPARE(openWindows<ChangeLogWindow>().size(), 0);

        auto* viewChangelog = f.child<QAction>("viewChangelog");
        // Triggering a disabled action does nothing, so this check keeps the two triggers below
        // from failing for a hidden reason.
        QVERIFY(viewChangelog->isEnabled());
        viewChangelog->trigger();
        viewChangelog->trigger();
        const QList<ChangeLogWindow*> logs = openWindows<ChangeLogWindow>();
        QCOMPARE(logs.size(), 2);
        // Which of the two was opened first is unknown and does not matter; both have to disappear
        // when closed.
        QPointer<ChangeLogWindow> first(logs[0]);
        QPointer<ChangeLogWindow> second(logs[1]);
        first->close();
        second->close();
        QTRY_VERIFY(first.isNull() && second.isNull());
    }

    // Every picture the form names is one of the program's own files.
    void formShowsItsIcons_data()
    {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QString>("file");
        // Object name of the button and the picture it has to show. Two buttons share
        // cleanButton.png, one for each list.
        QTest::newRow("network") << "networkSettingsButton" << ":/img/theme/ethIcon.png";
        QTest::newRow("usb") << "usbNodeButton" << ":/img/theme/usb_interface.png";
        QTest::newRow("dmx view") << "dmxViewButton" << ":/img/theme/dmxViewButton.png";
        QTest::newRow("generator") << "dmxGenButton" << ":/img/theme/dmxGenButton.png";
        QTest::newRow("debug") << "debugButton" << ":/img/GEAR2.png";
        QTest::newRow("clear nodes") << "clearZenthraListButton" << ":/img/theme/cleanButton.png";
        QTest::newRow("collapse") << "collapseAllButton" << ":/img/theme/collapse.png";
        QTest::newRow("expand") << "expandAllButton" << ":/img/theme/expand.png";
        QTest::newRow("save") << "saveAllButton" << ":/img/theme/saveAll.png";
        QTest::newRow("load") << "loadAllButton" << ":/img/theme/loadMultiple.png";
        QTest::newRow("clear responders") << "clearRDMDeviceListButton" << ":/img/theme/cleanButton.png";
        QTest::newRow("discovery") << "forceDiscoveryButton" << ":/img/theme/ForceDiscovery.png";
    }

    void formShowsItsIcons()
    {
        QFETCH(QString, widget);
        QFETCH(QString, file);
        // Checked first because an icon made from a missing file draws nothing, and two such empty
        // images would compare as equal further down.
        QVERIFY(QFile::exists(file));
        // QAbstractButton covers both kinds of button in the table, QToolButton and QPushButton.
        auto* button = fixture->window->findChild<QAbstractButton*>(widget);
        QVERIFY(button);
        // Matches the size at which iconImage draws, so the comparison is made on the picture at
        // the size it is shown.
        QCOMPARE(button->iconSize(), QSize(30, 30));
        QVERIFY(button->text().isEmpty());
        QCOMPARE(iconImage(button->icon()), fileImage(file));
    }

    void titleAndWindowIcon_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("version");
        // This text goes into a regular expression, so the dots and the parentheses are escaped; a
        // bare dot would accept any character.
        QTest::newRow("normal") << false << R"(2\.1\.0\.2)";
        QTest::newRow("read-only") << true << R"(2\.1\.0\.2 \(read-only\))";
    }

    void titleAndWindowIcon()
    {
        QFETCH(bool, readOnly);
        QFETCH(QString, version);
        KeltoManager::readOnlyMode = readOnly;
        fixture = std::make_unique<Fixture>();
        Fixture& f = *fixture;
        // The build time differs from build to build, so only its form is checked. The day may be
        // padded with a blank, as __DATE__ does it: day 5 is written as a blank and a 5, which [
        // \d]\d accepts. The anchors rule out anything before or after.
        const QRegularExpression title(QStringLiteral(
            R"(^Veranto Kelto Manager %1 \[build_time: [A-Z][a-z]{2} [ \d]\d \d{4} @ \d{2}:\d{2}:\d{2}\]$)").arg(version));
        QVERIFY2(title.match(f.window->windowTitle()).hasMatch(), qPrintable(f.window->windowTitle()));
        QCOMPARE(iconImage(f.window->windowIcon()), fileImage(QStringLiteral(":/img/keltomanagericon2.png")));
        QCOMPARE(f.tabs()->currentIndex(), 0);
        QCOMPARE(f.window->findChild<QAction*>(QStringLiteral("viewChangelog"))->text(), QStringLiteral("View Changelog"));
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        // Child widgets of a window that is not shown are never visible, so the check would prove
        // nothing without the show() above.
        QVERIFY(!f.child<QToolButton>("debugButton")->isVisible());
    }

    // Closing the window hands the end of the program to its owner, once.
    void closeEndsTheProgram()
    {
        Fixture& f = *fixture;
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        // close() handles the event before it returns, so the count can be read without waiting.
        f.window->close();
        QCOMPARE(f.endCalls, 1);
    }

};

// A Q_OBJECT class defined in a source file has its meta-object code in the .moc file included
// below, which must come after the class definition.
KELTO_GUI_TEST_MAIN(TestMainWindow)

#include "tst_MainWindow.moc"
