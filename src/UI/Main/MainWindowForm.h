/*
 * Declares the set of pointers through which the rest of the program reaches the main window's
 * widgets. They are null until setupUi has built the widgets, and retranslateUi may be called only
 * after that.
 */
#pragma once

#include "UI/ModularList/ListServices.h"

// Forward declarations are enough for pointers and keep the Qt widget headers out of the files
// that include this one.
class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMainWindow;
class QMenu;
class QMenuBar;
class QPushButton;
class QSplitter;
class QTabWidget;
class QToolButton;
class QWidget;

namespace KeltoManager::UI {

class UIModularList;

// The main window's widgets, built in code so that the five lists get the window's services.
// Object names are those the style sheets and the scripts refer to.
struct MainWindowForm {
    // None of these pointers owns its widget. Qt deletes the widgets along with their parents, so
    // the pointers must not be used once the window is gone.
    QWidget* centralWidget = nullptr;
    QFrame* frame = nullptr;
    QToolButton* networkSettingsButton = nullptr;
    QToolButton* usbNodeButton = nullptr;
    QFrame* line_2 = nullptr;
    QToolButton* dmxViewButton = nullptr;
    QToolButton* dmxGenButton = nullptr;
    QFrame* line_4 = nullptr;
    QToolButton* debugButton = nullptr;
    QLabel* label_4 = nullptr;
    QComboBox* comboUniverseDisplay = nullptr;
    QFrame* line = nullptr;
    QTabWidget* tabWidget = nullptr;

    // From here to zenthraErrorPanel: the first tab's page and what lies on it.
    QWidget* zenthraDeviceTab = nullptr;
    QFrame* frame_2 = nullptr;
    QPushButton* clearZenthraListButton = nullptr;
    QFrame* line_3 = nullptr;
    QPushButton* collapseAllButton = nullptr;
    QPushButton* expandAllButton = nullptr;
    QPushButton* saveAllButton = nullptr;
    QPushButton* loadAllButton = nullptr;
    QFrame* frame_4 = nullptr;
    QLabel* label = nullptr;
    UIModularList* zenthraDeviceList = nullptr;
    QFrame* frame_5 = nullptr;
    UIModularList* zenthraDeviceListSidePanel = nullptr;
    QLabel* label_2 = nullptr;
    UIModularList* zenthraErrorPanel = nullptr;

    // From here to rdmConfigPanel: the second tab's page, whose two sides are children of the
    // splitter.
    QWidget* artnetDeviceTab = nullptr;
    QSplitter* splitter = nullptr;
    QWidget* leftSideAL = nullptr;
    QFrame* frame_3 = nullptr;
    QPushButton* clearRDMDeviceListButton = nullptr;
    QPushButton* forceDiscoveryButton = nullptr;
    UIModularList* artnetDeviceList = nullptr;
    QWidget* rightSideAL = nullptr;
    QLabel* label_3 = nullptr;
    UIModularList* rdmConfigPanel = nullptr;

    QMenuBar* menuBar = nullptr;
    QMenu* menuHelp = nullptr;
    QAction* viewChangelog = nullptr;

    // Fills the pointers above and sets the texts, so a separate first call of retranslateUi isn't
    // needed.
    void setupUi(QMainWindow* window, const ListServices& services);
    void retranslateUi(QMainWindow* window);
};

} // namespace KeltoManager::UI
