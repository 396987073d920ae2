// The pictures of docs/, one per window: the real program under Xvfb inside the lab, beside
// simulated Zenthra nodes (port 1 of each an RDM port), an Art-Net node with RDM responders on
// that port's universe, an sACN source and a USB interface with responders of its own. Each
// window is opened as a user opens it, grabbed once its content is there, and closed. The
// pictures go to --out; the exit code is 0 only when every window filled in time.
// scripts/screenshots.sh runs it:
//   tests/netns/netlab-run --peer-ips 14 -- xvfb-run -a build/tests/UI_Main_shots_Windows --out DIR
#include "Application/ProcessServices.h"
#include "ArtNet/ArtNet.h"
#include "ArtNet/Device/ArtRdmDevice.h"
#include "Config/I_DynamicConfig.h"
#include "QML/WindowModel.h"
#include "Shutdown/ShutdownRegistry.h"
#include "UI/ChangeLog/ChangeLogWindow.h"
#include "UI/Config/UIConfig.h"
#include "UI/CustomRDM/CustomPID.h"
#include "UI/CustomRDM/CustomRDMResponse.h"
#include "UI/DMXGenerator/DMXGeneratorWindow.h"
#include "UI/DMXView/UIDMXView.h"
#include "UI/LuaExec/LuaExecDialog.h"
#include "UI/Main/MainWindow.h"
#include "UI/ModularList/UIModularList.h"
#include "UI/PortView/DMXPort.h"
#include "UI/PortView/DMXPortView.h"
#include "UI/RDM/RDMList.h"
#include "UI/USBList/UIUSBList.h"
#include "UI/USBList/USBListRows.h"
#include "USB/USBDevice.h"
#include "USB/USBNode.h"
#include "Zenthra/Zenthra.h"
#include "common/ProgramDriving.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QQuickWindow>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace KeltoManager;
using KeltoTest::click;
using KeltoTest::topLevel;

namespace {

// The simulated set-up. The node kinds take the peer addresses in turn, so the new-generation
// node (kind 3) sits on the fourth; the Art-Net node shares its address, as its own Art-Net
// side would.
const char* const kNodeKinds = "0,1,2,3,4,5,6";
constexpr int kNodes = 14;
constexpr int kNewGenerationIndex = 3;
constexpr int kRdmUniverse = 5;
constexpr int kArtNetResponders = 6;
constexpr int kUsbResponders = 3;
constexpr int kSacnUniverse = 1;
const char* const kUsbSerial = "KSIM0001";
// UIDs of their own: the Art-Net node's responders count from device id 0.
const char* const kUsbFirstId = "256";

const QSize kMainWindowSize(1600, 900);
const QByteArray kNewLabel("Truss 2 SR");

// Simulators as child processes, each writing to a log file of its own in the run folder.
class Simulators {
public:
    explicit Simulators(std::string folder) : binFolder(std::move(folder)) {}
    ~Simulators() { stop(); }

    // On the lab's peer side.
    void startInPeer(const std::string& name, const std::vector<std::string>& arguments)
    {
        std::vector<std::string> command{ "ip", "netns", "exec", std::getenv("KELTO_LAB_PEER_NS"), binFolder + name };
        command.insert(command.end(), arguments.begin(), arguments.end());
        start(name, command);
    }
    // In this process's namespace: for simulators that open no socket.
    void startHere(const std::string& name, const std::vector<std::string>& arguments)
    {
        std::vector<std::string> command{ binFolder + name };
        command.insert(command.end(), arguments.begin(), arguments.end());
        start(name, command);
    }

    // The first line of a simulator's log that starts with `prefix`, waited for up to 5 s.
    static std::string lineOf(const std::string& name, const std::string& prefix)
    {
        for (int tries = 0; tries < 50; ++tries) {
            QFile log(QString::fromStdString(name + ".log"));
            if (log.open(QIODevice::ReadOnly)) {
                for (const QByteArray& line : log.readAll().split('\n')) {
                    if (line.startsWith(prefix.c_str()))
                        return line.trimmed().toStdString();
                }
            }
            ::usleep(100'000);
        }
        return {};
    }

    void stop()
    {
        for (const pid_t pid : pids)
            ::kill(pid, SIGTERM);
        for (const pid_t pid : pids)
            ::waitpid(pid, nullptr, 0);
        pids.clear();
    }

private:
    void start(const std::string& name, const std::vector<std::string>& command)
    {
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int log = ::open((name + ".log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(log, STDOUT_FILENO);
            ::dup2(log, STDERR_FILENO);
            std::vector<char*> argv;
            for (const std::string& part : command)
                argv.push_back(const_cast<char*>(part.c_str()));
            argv.push_back(nullptr);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        pids.push_back(pid);
    }

    const std::string binFolder;
    std::vector<pid_t> pids;
};

int onlineNodes()
{
    int online = 0;
    for (const Zenthra::I_ZenthraDevice* node : *Zenthra::Zenthra::instance()->devices())
        online += node->isOnline() ? 1 : 0;
    return online;
}

// Responders online whose DEVICE_INFO has been read.
QList<ArtNet::ArtRdmDevice*> describedResponders()
{
    QList<ArtNet::ArtRdmDevice*> described;
    for (ArtNet::ArtRdmDevice* responder : ArtNet::ArtNet::instance().rdmDevices()) {
        if (responder->online && responder->config()->hasField(QStringLiteral("Device Info")))
            described.append(responder);
    }
    return described;
}

class Driver {
public:
    Driver(const QString& outFolder, Simulators& simulators) : out(outFolder), simulators(simulators) {}

    void run()
    {
        window = topLevel<UI::MainWindow>();
        if (!window) {
            std::fprintf(stderr, "no main window\n");
            ::_exit(1);
        }
        defaultSize = window->size();
        window->resize(kMainWindowSize);
        // Shown at the first start of a version; opened again from the menu below.
        if (auto* startLog = topLevel<UI::ChangeLogWindow>())
            startLog->close();

        const bool nodesListed = waitForNodes();
        luaConsole();
        settings();
        usbList();
        dmxMonitor();
        dmxGenerator();
        changeLog();
        universeWindow();
        rdmTab();
        customPid();
        // Last, so that the tab captions count the responders too.
        nodeTab(nodesListed);
        nodeMenu();

        std::printf("%d pictures in %s%s\n", saved, qPrintable(out.path()), failures ? ", some not filled" : "");
        std::fflush(stdout);
        simulators.stop();
        // Outputs and worker threads stop as at the program's end; then the process ends at
        // once, so that only the pictures decide the exit code.
        ProcessServices::shutdownRegistry().stopAll();
        std::fflush(nullptr);
        ::_exit(failures ? 1 : 0);
    }

private:
    template <class Widget>
    Widget* child(const char* name) const
    {
        return window->findChild<Widget*>(QLatin1String(name));
    }
    UI::UIModularList* list(const char* name) const { return child<UI::UIModularList>(name); }

    // Waits for `ready`, then lets the last changes paint.
    bool waitFor(const char* what, const std::function<bool()>& ready, int timeoutMs)
    {
        const bool filled = QTest::qWaitFor(ready, timeoutMs);
        if (!filled)
            std::printf("not filled in %d ms: %s\n", timeoutMs, what);
        QTest::qWait(500);
        return filled;
    }

    void save(const QImage& image, const char* name, bool filled)
    {
        const QString path = out.filePath(QLatin1String(name) + QStringLiteral(".png"));
        // Colours as shown, without alpha; the strongest compression.
        const bool written = image.convertToFormat(QImage::Format_RGB32).save(path, "PNG", 0);
        std::printf("%-24s %dx%d%s\n", name, image.width(), image.height(), written ? "" : " NOT SAVED");
        std::fflush(stdout);
        saved += written ? 1 : 0;
        failures += written && filled ? 0 : 1;
    }

    void save(QWidget* widget, const char* name, bool filled) { save(widget->grab().toImage(), name, filled); }

    // The main window with an open popup menu painted where it shows, cut to the menu's
    // surroundings; `clicked` is where the right click was, in the window.
    QImage withMenu(QMenu* menu, const QPoint& clicked) const
    {
        QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect menuRect(menu->geometry().topLeft() - window->mapToGlobal(QPoint(0, 0)), menu->size());
        {
            QPainter painter(&image);
            painter.drawPixmap(menuRect.topLeft(), menu->grab());
        }
        const QRect area = QRect(QPoint(0, clicked.y() - 70), QPoint(menuRect.right() + 240, menuRect.bottom() + 70));
        return image.copy(area & image.rect());
    }

    QMenu* rightClick(QTreeWidget* tree, const QPoint& at)
    {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree->viewport(), &event);
        const QList<QMenu*> menus = tree->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
        return menus.isEmpty() ? nullptr : menus.last();
    }

    void selectTab(int index)
    {
        auto* tabs = child<QTabWidget>("tabWidget");
        click(tabs->tabBar(), tabs->tabBar()->tabRect(index).center());
        QTest::qWait(300);
    }

    bool waitForNodes()
    {
        QTreeWidget* tree = list("zenthraDeviceList")->tree();
        return waitFor("nodes listed", [tree] { return onlineNodes() >= kNodes && tree->topLevelItemCount() >= kNodes; },
                       30000);
    }

    // Every node listed, the rows collapsed but that of the node with the responders behind it.
    void nodeTab(bool filled)
    {
        window->resize(kMainWindowSize);
        selectTab(0);
        QTreeWidget* tree = list("zenthraDeviceList")->tree();
        click(child<QPushButton>("collapseAllButton"));
        if (tree->topLevelItemCount() > kNewGenerationIndex)
            tree->topLevelItem(kNewGenerationIndex)->setExpanded(true);
        QTest::qWait(500);
        // Its RDM port selected, so the side panel shows it.
        for (UI::DMXPortView* view : tree->viewport()->findChildren<UI::DMXPortView*>()) {
            if (view->isVisible() && view->port(1)) {
                click(view->viewport(), view->mapFromScene(view->port(1)->sceneBoundingRect().center()));
                break;
            }
        }
        QTest::qWait(1000);
        save(window, "main-window", filled);
    }

    // The shown window of that kind; null, counted as a failure, when there is none.
    template <class Window>
    Window* shown(const char* what)
    {
        auto* window = topLevel<Window>();
        if (!window)
            missing(what);
        return window;
    }

    void missing(const char* what)
    {
        std::printf("no %s\n", what);
        ++failures;
    }

    // The window the main window's button opened.
    template <class Window>
    Window* openedBy(const char* button, const char* what)
    {
        click(child<QToolButton>(button));
        return shown<Window>(what);
    }

    void luaConsole()
    {
        auto* console = shown<UI::LuaExecDialog>("Lua console");
        if (!console)
            return;
        save(console, "lua-console", true);
        console->hide();
    }

    void settings()
    {
        auto* settingsWindow = openedBy<UI::UIConfig>("networkSettingsButton", "settings window");
        if (!settingsWindow)
            return;
        auto* table = settingsWindow->findChild<QTableWidget*>();
        const bool filled = waitFor("interfaces listed", [table] { return table && table->rowCount() > 0; }, 5000);
        save(settingsWindow, "settings-network", filled);
        settingsWindow->close();
    }

    // The simulated interface listed, then opened with a click on its row.
    void usbList()
    {
        auto* usb = openedBy<UI::UIUSBList>("usbNodeButton", "USB interface list");
        if (!usb)
            return;
        QTableWidget* table = usb->table();
        bool filled = waitFor("USB interface listed", [table] { return table->rowCount() > 0; }, 5000);
        if (filled) {
            click(table->viewport(), table->visualItemRect(table->item(0, 0)).center());
            filled = waitFor("USB interface open", [] {
                const QVector<UI::USBListRow>& rows = ProcessServices::usbListRows().rows();
                return !rows.isEmpty() && rows[0].node && rows[0].node->device->state() == USB::USBDevice::State::Open;
            }, 5000);
        }
        save(usb, "usb-list", filled);
        usb->close();
    }

    void dmxMonitor()
    {
        auto* monitor = openedBy<UI::UIDMXView>("dmxViewButton", "DMX monitor");
        if (!monitor)
            return;
        monitor->findChild<QSpinBox*>(QStringLiteral("universeSpinBox"))->setValue(kSacnUniverse);
        const bool filled = waitFor("sACN source seen", [monitor] { return monitor->sacnSources() > 0; }, 5000);
        save(monitor, "dmx-monitor", filled);
        monitor->close();
    }

    // A sine over Art-Net, running.
    void dmxGenerator()
    {
        auto* generator = openedBy<UI::DMXGeneratorWindow>("dmxGenButton", "DMX generator");
        if (!generator)
            return;
        generator->findChild<QTabWidget*>(QStringLiteral("tabWidget"))->setCurrentIndex(1);
        click(generator->findChild<QPushButton*>(QStringLiteral("startBtn")));
        const bool filled = waitFor("generator running", [generator] {
            return generator->isRunning() && generator->levels().count('\0') < generator->levels().size();
        }, 3000);
        save(generator, "dmx-generator", filled);
        // Stopped, on sACN, with a universe sACN cannot send typed in.
        click(generator->findChild<QPushButton*>(QStringLiteral("stopBtn")));
        generator->findChild<QComboBox*>(QStringLiteral("protField"))->setCurrentIndex(UI::DMXGeneratorWindow::SacnProtocol);
        auto* universe = generator->findChild<QSpinBox*>(QStringLiteral("uniField"));
        universe->setFocus();
        universe->selectAll();
        QTest::keyClicks(universe, QStringLiteral("64000"));
        QTest::keyClick(universe, Qt::Key_Return);
        QTest::qWait(300);
        save(generator, "dmx-generator-universe", !generator->isRunning());
        generator->close();
    }

    void changeLog()
    {
        auto* action = window->findChild<QAction*>(QStringLiteral("viewChangelog"));
        if (action)
            action->trigger();
        auto* log = shown<UI::ChangeLogWindow>("change log");
        if (!log)
            return;
        QTest::qWait(1000); // it scrolls to the newest page once laid out
        save(log, "change-log", true);
        log->close();
    }

    // Its only opener is the hidden debug button.
    void universeWindow()
    {
        QMetaObject::invokeMethod(window, "openDebugWindow");
        auto* quick = qobject_cast<QQuickWindow*>(WindowModel::instance().window());
        if (!quick) {
            missing("universe window");
            return;
        }
        const bool filled = waitFor("universe window exposed", [quick] { return quick->isExposed(); }, 5000);
        QTest::qWait(1000);
        save(quick->grabWindow(), "universe-window", filled);
        WindowModel::instance().Delete();
    }

    QTreeWidgetItem* rowOf(QTreeWidget* tree, const ArtNet::ArtRdmDevice* responder) const
    {
        const QString uid = QString::fromLatin1(responder->uid().toHex(':').toUpper());
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            if ((*it)->text(UI::RDMListColumn::Uid) == uid)
                return *it;
        }
        return nullptr;
    }

    // Every responder of both roads described, one selected and its panels filled.
    void rdmTab()
    {
        selectTab(1);
        bool filled = waitFor("responders described", [] {
            return describedResponders().size() >= kArtNetResponders + kUsbResponders;
        }, 30000);
        // At the size the window opens with.
        window->resize(defaultSize);
        QTest::qWait(300);
        QTreeWidget* tree = list("artnetDeviceList")->tree();
        const QList<ArtNet::ArtRdmDevice*> described = describedResponders();
        QTreeWidgetItem* row = described.isEmpty() ? nullptr : rowOf(tree, described.first());
        if (row) {
            selected = described.first();
            const QRect rect = tree->visualItemRect(row);
            const int x = tree->header()->sectionViewportPosition(UI::RDMListColumn::Uid) + 20;
            click(tree->viewport(), QPoint(x, rect.center().y()));
            QTreeWidget* panel = list("rdmConfigPanel")->tree();
            filled = waitFor("panels filled", [panel] { return panelFilled(panel); }, 10000) && filled;
        } else {
            std::printf("no row of a described responder\n");
            filled = false;
        }
        save(window, "rdm-tab", filled);
    }

    // Every value row of every panel shows a value.
    static bool panelFilled(QTreeWidget* panel)
    {
        int values = 0;
        for (int p = 0; p < panel->topLevelItemCount(); ++p) {
            QTreeWidgetItem* top = panel->topLevelItem(p);
            for (int i = 0; i < top->childCount(); ++i) {
                if (top->child(i)->text(1).isEmpty())
                    return false;
                ++values;
            }
        }
        return values > 0;
    }

    // The responder's row menu, then its custom PID dialog asking for the device label.
    void customPid()
    {
        QTreeWidget* tree = list("artnetDeviceList")->tree();
        QTreeWidgetItem* row = selected ? rowOf(tree, selected) : nullptr;
        if (!row) {
            missing("responder for the custom PID dialog");
            return;
        }
        const int uidColumn = tree->header()->sectionViewportPosition(UI::RDMListColumn::Uid);
        const QPoint at(uidColumn + 40, tree->visualItemRect(row).center().y());
        QMenu* menu = rightClick(tree, at);
        QAction* custom = nullptr;
        for (QAction* action : menu ? menu->actions() : QList<QAction*>()) {
            if (action->text() == QStringLiteral("Custom PID"))
                custom = action;
        }
        if (!custom) {
            missing("Custom PID in the responder's menu");
            return;
        }
        QTest::qWait(300);
        save(withMenu(menu, tree->viewport()->mapTo(window, at)), "responder-menu", true);
        custom->trigger();
        menu->close();

        auto* dialog = shown<UI::CustomPID>("custom PID dialog");
        if (!dialog)
            return;
        auto* pid = dialog->findChild<QLineEdit*>(QStringLiteral("PIDEdit"));
        pid->selectAll();
        QTest::keyClicks(pid, QStringLiteral("0x0082"));
        click(dialog->findChild<QPushButton*>(QStringLiteral("getButton")));
        const bool answered = waitFor("custom PID answer", [] { return topLevel<UI::CustomRDMResponse>() != nullptr; }, 5000);
        // A new label typed into the hex editor, ready for a SET.
        dialog->findChild<QSpinBox*>(QStringLiteral("byteAmount"))->setValue(int(kNewLabel.size()));
        QWidget* hex = dialog->findChild<QWidget*>(QStringLiteral("hexEdit"));
        click(hex, QPoint(hex->width() / 4, 10));
        QTest::keyClicks(hex, QString::fromLatin1(kNewLabel.toHex()));
        QTest::qWait(300);
        save(dialog, "custom-pid", true);
        // Text that is no PID, and a value too large for one byte: refused beside the fields.
        pid->selectAll();
        QTest::keyClicks(pid, QStringLiteral("0X82"));
        dialog->findChild<QTabWidget*>(QStringLiteral("tabWidget"))->setCurrentIndex(0);
        QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("byteEdit")), QStringLiteral("300"));
        click(dialog->findChild<QPushButton*>(QStringLiteral("getButton")));
        QTest::qWait(300);
        save(dialog, "custom-pid-refused", true);
        if (auto* response = topLevel<UI::CustomRDMResponse>()) {
            save(response, "custom-pid-response", answered);
            response->close();
        } else {
            missing("custom PID response");
        }
        dialog->close();
    }

    void nodeMenu()
    {
        selectTab(0);
        QTreeWidget* tree = list("zenthraDeviceList")->tree();
        QTreeWidgetItem* row = tree->topLevelItemCount() > 1 ? tree->topLevelItem(1) : nullptr;
        QMenu* menu = nullptr;
        if (row) {
            const QPoint at(tree->header()->sectionViewportPosition(1) + 20, tree->visualItemRect(row).center().y());
            menu = rightClick(tree, at);
            QTest::qWait(300);
            if (menu) {
                save(withMenu(menu, tree->viewport()->mapTo(window, at)), "node-menu", true);
                menu->close();
                return;
            }
        }
        missing("node row menu");
    }

    const QDir out;
    Simulators& simulators;
    UI::MainWindow* window = nullptr;
    // The size the window opens with.
    QSize defaultSize;
    ArtNet::ArtRdmDevice* selected = nullptr;
    int saved = 0;
    int failures = 0;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || std::string(argv[1]) != "--out") {
        std::fprintf(stderr, "usage: %s --out FOLDER\n", argv[0]);
        return 2;
    }
    if (const int skipped = KeltoTest::outsideTheLab())
        return skipped;
    const QString outFolder = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
    if (!QDir().mkpath(outFolder)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(outFolder));
        return 1;
    }
    std::string binFolder = argv[0];
    binFolder = binFolder.substr(0, binFolder.rfind('/') + 1);
    if (binFolder.empty() || binFolder[0] != '/') {
        char* cwd = ::getcwd(nullptr, 0);
        binFolder = std::string(cwd) + "/" + binFolder;
        std::free(cwd);
    }

    // The logs of the program and the simulators, and the change-log marker, go to a folder
    // of their own.
    char runFolder[] = "/tmp/kelto-shots-XXXXXX";
    if (!::mkdtemp(runFolder) || ::chdir(runFolder) != 0)
        return 1;
    ::setenv("TMPDIR", runFolder, 1);
    std::printf("run folder               %s\n", runFolder);

    const QStringList peers = QString::fromLocal8Bit(std::getenv("KELTO_LAB_PEER_IPS")).split(' ', Qt::SkipEmptyParts);
    if (peers.size() <= kNewGenerationIndex) {
        std::fprintf(stderr, "the lab needs at least %d peer addresses (--peer-ips)\n", kNewGenerationIndex + 1);
        return 2;
    }
    Simulators simulators(binFolder);
    simulators.startInPeer("kelto-sim-zenthra", { "--nodes", std::to_string(kNodes), "--kinds", kNodeKinds, "--rdm-universe",
                                                  std::to_string(kRdmUniverse) });
    simulators.startInPeer("kelto-sim-artnetnode",
                           { "--node", peers[kNewGenerationIndex].toStdString() + ",02aa00000003,Rack 1", "--responders",
                             std::to_string(kArtNetResponders), "--universe", std::to_string(kRdmUniverse) });
    simulators.startInPeer("kelto-sim-sacnsource", { "--universe", std::to_string(kSacnUniverse), "--ramp" });
    simulators.startHere("kelto-sim-usbinterface",
                         { "--responders", std::to_string(kUsbResponders), "--first-id", kUsbFirstId, "--serial", kUsbSerial });
    const std::string serialPorts = Simulators::lineOf("kelto-sim-usbinterface", "KELTO_EXTRA_SERIAL_PORTS=");
    if (serialPorts.empty()) {
        std::fprintf(stderr, "the USB interface simulator gave no port\n");
        return 1;
    }
    const std::string name = "KELTO_EXTRA_SERIAL_PORTS";
    ::setenv(name.c_str(), serialPorts.substr(name.size() + 1).c_str(), 1);
    ::usleep(300'000); // the devices are on the network before the program starts

    char logOption[] = "--log";
    char luaOption[] = "--luaexec";
    Driver driver(outFolder, simulators);
    return KeltoTest::runProgram(argv[0], { logOption, luaOption }, [&driver] { driver.run(); });
}
