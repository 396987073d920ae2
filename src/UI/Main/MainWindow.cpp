/*
 * Assembles the main window and connects its buttons, lists and timer to the services it is given.
 * The constructor builds the form, hands the lists to the Lua host, runs the scripts' init() and
 * only then creates the RDM list controller, an order the scripts and the controller rely on.
 * After that the window reacts to clicks, which open other windows or send events to scripts, and
 * to a repeating timer that polls the device and interface counts. Closing the window calls the
 * endProgram callback.
 */
#include "UI/Main/MainWindow.h"

#include "Application/Application.h"
#include "ArtNet/Device/ArtRdmDevice.h"
#include "ArtNet/I_ArtNet.h"
#include "Logging/Logging.h"
#include "Lua/I_Lua.h"
#include "Lua/LuaScript/I_LuaScript.h"
#include "Lua/MainScripts.h"
#include "Lua/ScriptEvent.h"
#include "Manager/I_Manager.h"
#include "Network/I_InterfaceList.h"
#include "QML/ViewFactory.h"
#include "QML/WindowModel.h"
#include "Shutdown/ShutdownRegistry.h"
#include "UI/ChangeLog/ChangeLogWindow.h"
#include "UI/Config/UIConfig.h"
#include "UI/ConfigFiles/ConfigFiles.h"
#include "UI/DMXView/UIDMXView.h"
#include "UI/ModularList/UIModularList.h"
#include "UI/RDM/RDMList.h"
#include "UI/USBList/UIUSBList.h"
#include "UI/USBList/USBListRows.h"
#include "Zenthra/I_Zenthra.h"
#include "sACN/I_sACN.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDebug>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace KeltoManager::UI {
namespace {

const char* const kChannel = "MAINWINDOW";
using Lua::MainScripts::kArtnetDeviceList;
using Lua::MainScripts::kDeviceList;
using Lua::MainScripts::kDeviceListSidePanel;

// Texts of this window are translated in the form's context.
QString uiText(const char* source) { return QCoreApplication::translate("MainWindow", source); }

QIcon icon(const char* path) { return QIcon(QLatin1String(path)); }

} // namespace

// The struct is copied, but the objects its pointers name are not owned and must outlive the
// window. The Lua host and the Art-Net engine are dereferenced in here, so both must be set.
MainWindow::MainWindow(const Services& services) : services(services), statusTimer(new QTimer(this))
{
    // Comes before everything else in the body, since the widgets used below are reached through
    // the form.
    ui.setupUi(this, services.lists);
    // Read-only mode shows in the title, next to the version, where it stays visible.
    const QString version = QLatin1String(kProgramVersion) + (services.lists.isReadOnly() ? uiText(" (read-only)") : QString());
    // The date and time are those of this source file's own compilation; a build that does not
    // recompile it keeps the old ones. The arg() call fills all three places in one pass, so a
    // percent sign in the version text is not taken for a place.
    setWindowTitle(uiText("Veranto Kelto Manager %1 [build_time: %2 @ %3]")
                       .arg(version, QLatin1String(__DATE__), QLatin1String(__TIME__)));

    // The three icons are kept as members, so the blinking swaps ready icons instead of building
    // new ones at each change.
    netIcon = icon(":/img/theme/ethIcon.png");
    netIconRed = icon(":/img/theme/ethIcon_RED.png");
    netIconDarkRed = icon(":/img/theme/ethIcon_DARK_RED.png");
    const QIcon cleanIcon = icon(":/img/theme/cleanButton.png");
    setWindowIcon(icon(":/img/keltomanagericon2.png"));

    ui.networkSettingsButton->setIcon(netIcon);
    ui.usbNodeButton->setIcon(icon(":/img/theme/usb_interface.png"));
    ui.dmxViewButton->setIcon(icon(":/img/theme/dmxViewButton.png"));
    ui.dmxGenButton->setIcon(icon(":/img/theme/dmxGenButton.png"));
    ui.debugButton->setIcon(icon(":/img/GEAR2.png"));
    ui.clearZenthraListButton->setIcon(cleanIcon);
    ui.collapseAllButton->setIcon(icon(":/img/theme/collapse.png"));
    ui.expandAllButton->setIcon(icon(":/img/theme/expand.png"));
    ui.saveAllButton->setIcon(icon(":/img/theme/saveAll.png"));
    ui.loadAllButton->setIcon(icon(":/img/theme/loadMultiple.png"));
    ui.clearRDMDeviceListButton->setIcon(cleanIcon);
    ui.forceDiscoveryButton->setIcon(icon(":/img/theme/ForceDiscovery.png"));
    ui.debugButton->hide();
    ui.usbNodeButton->setEnabled(services.usbRows != nullptr);

    // The clear events go out on mouse down.
    connect(ui.clearZenthraListButton, &QPushButton::pressed, this, &MainWindow::clearZenthraList);
    connect(ui.clearRDMDeviceListButton, &QPushButton::pressed, this, &MainWindow::clearRdmList);
    connect(ui.expandAllButton, &QPushButton::pressed, this, &MainWindow::expandAll);
    connect(ui.collapseAllButton, &QPushButton::pressed, this, &MainWindow::collapseAll);

    // The theme's style sheet picks the script-built lists by this name.
    for (UIModularList* list : lists()) {
        list->setAccessibleName(QStringLiteral("list"));
        list->tree()->setAccessibleName(QStringLiteral("list"));
    }
    ui.zenthraDeviceList->tree()->setSortingEnabled(true);
    ui.artnetDeviceList->tree()->setSortingEnabled(true);

    connect(ui.forceDiscoveryButton, &QPushButton::clicked, this, &MainWindow::forceRdmDiscovery);
    connect(ui.networkSettingsButton, &QToolButton::clicked, this, &MainWindow::openNetworkSettings);
    connect(ui.usbNodeButton, &QToolButton::clicked, this, &MainWindow::openUSBNodeSettings);
    connect(ui.dmxViewButton, &QToolButton::clicked, this, &MainWindow::openDmxView);
    connect(ui.dmxGenButton, &QToolButton::clicked, this, &MainWindow::openDmxGen);
    connect(ui.debugButton, &QToolButton::clicked, this, &MainWindow::openDebugWindow);
    connect(statusTimer, &QTimer::timeout, this, &MainWindow::uiTimerEvent);
    connect(ui.menuBar, &QMenuBar::triggered, this, &MainWindow::menuButtonPressed);
    // QOverload names the variant with an int argument, which is needed where the signal is
    // overloaded.
    connect(ui.comboUniverseDisplay, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &MainWindow::displayComboBoxChanged);
    connect(ui.saveAllButton, &QPushButton::clicked, this, &MainWindow::saveAllButtonPressed);
    connect(ui.loadAllButton, &QPushButton::clicked, this, &MainWindow::loadAllButtonPressed);
    // This only arms the timer; the ticks are delivered by the event loop.
    statusTimer->start(kStatusIntervalMs);

    // The scripts address the lists by these names.
    Lua::I_Lua& lua = *services.lists.lua;
    // Registered before the callInit() calls below, so a script's init() already finds the lists
    // under their names.
    lua.setModularList(QStringLiteral("zenthraModularList"), ui.zenthraDeviceList);
    lua.setModularList(QStringLiteral("zenthraModularListSidePanel"), ui.zenthraDeviceListSidePanel);
    lua.setModularList(QStringLiteral("artnetDeviceList"), ui.artnetDeviceList);
    lua.setModularList(QStringLiteral("zenthraErrorPanel"), ui.zenthraErrorPanel);
    lua.setModularList(QStringLiteral("rdmConfigPanel"), ui.rdmConfigPanel);

    callInit(kDeviceList);
    callInit(kDeviceListSidePanel);
    callInit(kArtnetDeviceList);

    // After the scripts' init(): the RDM list fills artnetDeviceList and rdmConfigPanel itself.
    // Its clearing runs on the click, after the script's on the press.
    rdmList = std::make_unique<RDMList>(ui.artnetDeviceList, ui.rdmConfigPanel, *services.artnet);
    connect(ui.clearRDMDeviceListButton, &QPushButton::clicked, rdmList.get(), &RDMList::ClearOfflineDevices);

    if (services.lists.isReadOnly())
        ui.loadAllButton->setEnabled(false);
}

// Defaulted here rather than in the header because RDMList is only declared there, and the
// unique_ptr needs the complete type to delete it.
MainWindow::~MainWindow() = default;

// Valid only after setupUi(). A list added to the form must be added here as well to get the
// theme's name.
QList<UIModularList*> MainWindow::lists() const
{
    return { ui.zenthraDeviceList, ui.zenthraDeviceListSidePanel, ui.artnetDeviceList, ui.zenthraErrorPanel,
             ui.rdmConfigPanel };
}

// The callback keeps the bare pointer, not a copy of the text, so `event` must outlive the
// callback; the callers pass string literals.
void MainWindow::sendEvent(const char* script, const char* event)
{
    Lua::sendScriptEvent(*services.lists.lua, QLatin1String(script),
                         [event](Lua::I_LuaScript* target) { target->pushString(event); });
}

// A script that the host does not know is skipped silently. The empty function means that no
// arguments are pushed for init().
void MainWindow::callInit(const char* script)
{
    if (Lua::I_LuaScript* target = services.lists.lua->getScriptByName(QLatin1String(script)))
        target->executeFunction(QStringLiteral("init"), std::function<void()>(), 0);
}

void MainWindow::menuButtonPressed(QAction* action)
{
    // The action is told by its object name, which stays the same when the caption is translated.
    if (action->objectName() != QLatin1String("viewChangelog"))
        return;
    auto* changeLog = new ChangeLogWindow(services.lists.resources);
    // The window has no parent that would delete it, so closing it has to free it.
    changeLog->setAttribute(Qt::WA_DeleteOnClose);
    changeLog->show();
}

void MainWindow::openNetworkSettings()
{
    auto* settings = new UIConfig(*services.interfaces, services.lists.lua, services.zenthra);
    settings->setWindowIcon(windowIcon());
    settings->show();
}

void MainWindow::openUSBNodeSettings()
{
    // The button is disabled in this case, but the slot is public and can be called by other ways.
    if (!services.usbRows)
        return;
    // The QPointer turns null when the window deletes itself, so this either removes an open
    // window or does nothing. It runs before the new list is built, so the two never exist side by
    // side.
    delete usbListWindow;
    // Without parent: it is a window of its own, and deletes itself when closed.
    usbListWindow = new UIUSBList(*services.usbRows);
    usbListWindow->setWindowIcon(windowIcon());
    usbListWindow->show();
}

void MainWindow::openDmxView()
{
    auto* monitor = new UIDMXView(services.artnet, services.sacn, *services.dmxFeeder);
    monitor->setAttribute(Qt::WA_DeleteOnClose);
    monitor->show();
}

void MainWindow::openDmxGen()
{
    // Deleting an open generator emits its destroyed signal at once, so its stop entry is removed
    // from the registry before the new one is added.
    delete generatorWindow;
    auto* generator = new DMXGeneratorWindow(services.generatorOutputs);
    generator->setAttribute(Qt::WA_DeleteOnClose);
    generator->setWindowTitle(uiText("DMX Generator"));
    generatorWindow = generator;
    // Its outputs stop before the program ends; a generator that goes stops them itself.
    ShutdownRegistry& shutdown = *services.shutdown;
    // The entry holds a bare pointer to the generator and is valid only as long as the generator
    // lives; the connection below takes it out when the generator goes.
    const ShutdownRegistry::Token stop
        = shutdown.addOutputStop(QStringLiteral("DMX generator"), [generator] { generator->stopGen(); });
    // `destroyed` is emitted from the QObject destructor, when the generator's own part is already
    // gone, so the callback uses just the registry and the token. The registry is captured by
    // reference and must still exist then.
    connect(generator, &QObject::destroyed, this, [&shutdown, stop] { shutdown.remove(stop); });
    generator->show();
}

void MainWindow::openDebugWindow()
{
    if (!WindowModel::instance().window())
        ViewFactory::CreateWindowComponent(services.qmlEngine, services.lists.resources);
}

// The order of the entries in the box has to agree with displayFormatFromIndex().
void MainWindow::displayComboBoxChanged(int i) { services.lists.manager->setDisplayFormat(displayFormatFromIndex(i)); }

// Recounts everything at each tick instead of following single changes, and touches the widgets
// only where the result differs from what they show.
void MainWindow::uiTimerEvent()
{
    ++statusTickCount;

    int onlineNodes = 0;
    for (const Zenthra::I_ZenthraDevice* node : *services.zenthra->devices())
        onlineNodes += node->isOnline() ? 1 : 0;
    // The stored count starts at -1, which no real count equals, so the first tick writes the
    // caption even for zero nodes. The index 0 ties this to the order of the tabs in the form, as
    // 1 does below.
    if (onlineNodes != lastOnlineNodeCount) {
        lastOnlineNodeCount = onlineNodes;
        ui.tabWidget->setTabText(0, uiText("Veranto Kelto Devices") + QStringLiteral(" (%1)").arg(onlineNodes));
    }

    // The records belong to the GUI thread; USB workers only report to it.
    int onlineResponders = 0;
    for (const ArtNet::ArtRdmDevice* responder : services.artnet->rdmDevices())
        onlineResponders += responder->online ? 1 : 0;
    if (onlineResponders != lastOnlineResponderCount) {
        lastOnlineResponderCount = onlineResponders;
        ui.tabWidget->setTabText(1, uiText("ArtNet RDM Devices") + QStringLiteral(" (%1)").arg(onlineResponders));
    }

    const int selected = services.interfaces->enabledCount();
    QString tip;
    NetIcon shown = NetIcon::Normal;
    if (selected == 0) {
        tip = uiText("No network interfaces selected");
        // Halving the counter holds each colour for two ticks, 500 ms at the 250 ms interval:
        // ticks 2 and 3 give Red, 4 and 5 DarkRed, 6 and 7 Red again.
        shown = (statusTickCount / 2) % 2 == 1 ? NetIcon::Red : NetIcon::DarkRed;
    } else if (selected == 1) {
        tip = uiText("1 network interface selected");
    } else {
        tip = uiText("%1 network interfaces selected").arg(selected);
    }
    // Compared first, so an unchanged text is not set again four times a second.
    if (ui.networkSettingsButton->toolTip() != tip)
        ui.networkSettingsButton->setToolTip(tip);
    showNetIcon(shown);
}

void MainWindow::showNetIcon(NetIcon icon)
{
    // shownNetIcon starts as Normal, which matches the icon the constructor puts on the button.
    // Changing one without the other would make this test skip a needed update.
    if (icon == shownNetIcon)
        return;
    shownNetIcon = icon;
    ui.networkSettingsButton->setIcon(icon == NetIcon::Red ? netIconRed : icon == NetIcon::DarkRed ? netIconDarkRed : netIcon);
}

void MainWindow::saveAllButtonPressed() { saveAllConfigurations(*services.zenthra, this); }

void MainWindow::loadAllButtonPressed() { loadAllConfigurations(*services.zenthra, this); }

void MainWindow::clearZenthraList() { sendEvent(kDeviceList, "list_clear"); }

void MainWindow::clearRdmList() { sendEvent(kArtnetDeviceList, "list_clear"); }

// Touches the top-level items only. Deeper items keep their own state and show it again when their
// parent is expanded.
void MainWindow::collapseAll()
{
    QTreeWidget* tree = ui.zenthraDeviceList->tree();
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        tree->topLevelItem(i)->setExpanded(false);
}

// Opens the first level only, unlike QTreeWidget's own expandAll(), which opens every level.
void MainWindow::expandAll()
{
    QTreeWidget* tree = ui.zenthraDeviceList->tree();
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        tree->topLevelItem(i)->setExpanded(true);
}

void MainWindow::forceRdmDiscovery() { services.artnet->flushTod(); }

// Qt offers a key to the focused widget first, so a Delete that a child accepts, such as one typed
// in a text field, does not get here and leaves the port selection alone.
void MainWindow::keyPressEvent(QKeyEvent* event)
{
    qDebug() << "press key" << event->key();
    if (event->key() == Qt::Key_Delete)
        sendEvent(kDeviceList, "ClearPortSelection");
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    KM_INFO(kChannel, "Main window closed; the program ends");
    event->accept();
    // The callback must be set: calling an empty std::function throws.
    services.endProgram();
}

} // namespace KeltoManager::UI
