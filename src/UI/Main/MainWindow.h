#pragma once

#include "UI/DMXGenerator/DMXGeneratorWindow.h"
#include "UI/Main/MainWindowForm.h"
#include "UI/ModularList/ListServices.h"

#include <QIcon>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QQmlEngine;
class QTimer;

namespace KeltoManager::ArtNet {
class I_ArtNet;
}

namespace KeltoManager::Zenthra {
class I_Zenthra;
}

namespace KeltoManager::Network {
class I_InterfaceList;
}

namespace KeltoManager::sACN {
class I_sACN;
}

namespace KeltoManager {
class ShutdownRegistry;
}

namespace KeltoManager::UI {

class DmxMergeFeeder;
class UIUSBList;
class USBListRows;
class RDMList;

// The program's one top-level window: the node and RDM tabs with their script-built lists,
// the buttons that open the other windows, the universe display format and a status tick
// that keeps the tab captions and the network button current. Closing it ends the program.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // What the window reaches outside itself.
    struct Services {
        // The Lua host, the Manager and the resource manager (the lists get the same).
        ListServices lists;
        Zenthra::I_Zenthra* zenthra = nullptr;
        ArtNet::I_ArtNet* artnet = nullptr;
        sACN::I_sACN* sacn = nullptr;
        // The interfaces the settings window lists and the network button counts.
        Network::I_InterfaceList* interfaces = nullptr;
        // Where a DMX generator opened here sends its values.
        DMXGeneratorWindow::Outputs generatorOutputs;
        // The USB interfaces the USB list shows; none: the USB button stays disabled.
        USBListRows* usbRows = nullptr;
        // The merge table the DMX monitors opened here share.
        DmxMergeFeeder* dmxFeeder = nullptr;
        // Where the universe window is made; none: it cannot be opened.
        QQmlEngine* qmlEngine = nullptr;
        // Where an open generator's outputs are stopped at the end of the program.
        ShutdownRegistry* shutdown = nullptr;
        // What closing the window does.
        std::function<void()> endProgram;
    };

    static constexpr int kStatusIntervalMs = 250;

    explicit MainWindow(const Services& services);
    ~MainWindow() override;

public Q_SLOTS:
    // "View Changelog" opens a new change-log window; other actions do nothing.
    void menuButtonPressed(QAction* action);
    void openNetworkSettings();
    // A fresh USB interface list in place of the open one; open interfaces keep running.
    void openUSBNodeSettings();
    // A new DMX monitor; any number may be open.
    void openDmxView();
    // A fresh generator in place of the open one, whose outputs stop as it goes.
    void openDmxGen();
    // The universe window, unless one is open.
    void openDebugWindow();
    void displayComboBoxChanged(int i);
    // Updates both tab captions (when their counts change) and the network button.
    void uiTimerEvent();
    void saveAllButtonPressed();
    void loadAllButtonPressed();
    void clearZenthraList();
    void clearRdmList();
    void collapseAll();
    void expandAll();
    void forceRdmDiscovery();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    enum class NetIcon { Normal, Red, DarkRed };

    QList<UIModularList*> lists() const;
    void sendEvent(const char* script, const char* event);
    void callInit(const char* script);
    void showNetIcon(NetIcon icon);

    MainWindowForm ui;
    Services services;
    QTimer* statusTimer;
    QPointer<DMXGeneratorWindow> generatorWindow;
    QPointer<UIUSBList> usbListWindow;
    QIcon netIcon;
    QIcon netIconRed;
    QIcon netIconDarkRed;
    // The counts last written into the tab captions; -1 until the first tick writes them.
    int lastOnlineNodeCount = -1;
    int lastOnlineResponderCount = -1;
    // Drives the blinking of the network button when no interface is selected.
    int statusTickCount = 0;
    NetIcon shownNetIcon = NetIcon::Normal;
    // The RDM tab's controller, with the RDM engine.
    std::unique_ptr<RDMList> rdmList;
};

} // namespace KeltoManager::UI
