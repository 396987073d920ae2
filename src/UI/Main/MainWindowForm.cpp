/*
 * Builds the main window's widget tree and then fills in its texts. setupUi works from the top
 * down: button bar, separator line, a tab widget with a node page and an RDM page, and finally the
 * menu bar. Small local helpers create, name and size the repeated kinds of widget, so each kind
 * looks the same wherever it appears. Qt parents own what is built, and the form keeps plain
 * pointers to it. The texts are set separately in retranslateUi, which setupUi calls as its last
 * step, once the widgets, combo entries and tabs it writes to exist.
 */
#include "UI/Main/MainWindowForm.h"

#include "UI/ModularList/UIModularList.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace KeltoManager::UI {
namespace {

// The form is no QObject and has no tr of its own, so the context is given by hand. Translations
// are looked up under "MainWindow"; changing that string would detach the existing ones. Without a
// matching translation Qt returns the source text.
QString tr(const char* text) { return QCoreApplication::translate("MainWindow", text); }

QFont verdana(int pointSize, bool bold = false)
{
    QFont font(QStringLiteral("Verdana"));
    font.setPointSize(pointSize);
    font.setBold(bold);
    return font;
}

// Returns the pointer with its own type, so a widget can be created, named and assigned to its
// typed field in one expression.
template <class Widget>
Widget* named(Widget* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The fixed 36 x 36 button leaves 3 pixels on each side of a 30 x 30 icon. The icon itself is not
// set here.
QToolButton* toolButton(QWidget* parent, const char* name)
{
    auto* button = named(new QToolButton(parent), name);
    button->setFixedSize(36, 36);
    button->setIconSize(QSize(30, 30));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return button;
}

// Same measures as toolButton but a QPushButton, so style rules written for QToolButton don't
// reach it.
QPushButton* barButton(QWidget* parent, const char* name)
{
    auto* button = named(new QPushButton(parent), name);
    button->setFixedSize(36, 36);
    button->setIconSize(QSize(30, 30));
    return button;
}

// A VLine stands between groups of buttons in a bar; an HLine divides stacked parts of the window.
QFrame* separator(QWidget* parent, const char* name, QFrame::Shape shape)
{
    auto* line = named(new QFrame(parent), name);
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Passing the bar to the constructor installs the layout on it. With 2 pixel margins a 36 pixel
// button needs 2 + 36 + 2 = 40 pixels, the fixed height of frame_2 and frame_3.
QHBoxLayout* barLayout(QWidget* bar)
{
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(4);
    return layout;
}

// The lists are created through here, so each receives the same services object that setupUi was
// given.
UIModularList* modularList(QWidget* parent, const char* name, const ListServices& services)
{
    return named(new UIModularList(parent, services), name);
}

} // namespace

// Meant to run once per form: a second call would build another set of widgets and overwrite the
// pointers to the first. The window must not be null. Creation order matters in places, since the
// splitter and the tab widget number their pages in the order they receive them.
void MainWindowForm::setupUi(QMainWindow* window, const ListServices& services)
{
    window->setObjectName(QStringLiteral("MainWindow"));
    window->resize(1658, 767);
    window->setIconSize(QSize(128, 128));

    centralWidget = named(new QWidget(window), "centralWidget");
    auto* mainLayout = new QVBoxLayout(centralWidget);
    mainLayout->setContentsMargins(4, 4, 4, 4);
    mainLayout->setSpacing(4);

    frame = named(new QFrame(centralWidget), "frame");
    frame->setMinimumHeight(36);
    // The theme pads buttons for text; these show only their 30 x 30 icons.
    frame->setStyleSheet(QStringLiteral("QToolButton { padding: 2px; }"));
    auto* topBar = barLayout(frame);
    networkSettingsButton = toolButton(frame, "networkSettingsButton");
    usbNodeButton = toolButton(frame, "usbNodeButton");
    line_2 = separator(frame, "line_2", QFrame::VLine);
    dmxViewButton = toolButton(frame, "dmxViewButton");
    dmxGenButton = toolButton(frame, "dmxGenButton");
    line_4 = separator(frame, "line_4", QFrame::VLine);
    debugButton = toolButton(frame, "debugButton");
    label_4 = named(new QLabel(frame), "label_4");
    // Changes the size of a copy of the label's current font, so the family and style stay as they
    // were; the combo box below is handled the same way.
    QFont labelFont = label_4->font();
    labelFont.setPointSize(10);
    label_4->setFont(labelFont);
    comboUniverseDisplay = named(new QComboBox(frame), "comboUniverseDisplay");
    comboUniverseDisplay->setMinimumWidth(100);
    QFont comboFont = comboUniverseDisplay->font();
    comboFont.setPointSize(11);
    comboUniverseDisplay->setFont(comboFont);
    // Four empty entries reserve the indexes 0 to 3. retranslateUi then sets their texts in place,
    // which leaves the selected index alone when the language changes.
    comboUniverseDisplay->addItems({ QString(), QString(), QString(), QString() });
    // The element type is spelled out because the list mixes QToolButton and QFrame pointers, from
    // which no common type would be deduced. The order here is the order on screen.
    for (QWidget* widget : std::initializer_list<QWidget*>{ networkSettingsButton, usbNodeButton, line_2, dmxViewButton,
                                                           dmxGenButton, line_4, debugButton })
        topBar->addWidget(widget);
    // The stretch takes the spare width and so pushes the label and the combo box to the right
    // edge.
    topBar->addStretch();
    topBar->addWidget(label_4);
    topBar->addWidget(comboUniverseDisplay);
    mainLayout->addWidget(frame);

    line = separator(centralWidget, "line", QFrame::HLine);
    mainLayout->addWidget(line);

    tabWidget = named(new QTabWidget(centralWidget), "tabWidget");
    // Child widgets without a font of their own inherit this one; labels that need another size
    // set it themselves.
    tabWidget->setFont(verdana(14));
    // Stretch 1 against 0 for the bar and the line gives the tabs the spare height when the window
    // grows.
    mainLayout->addWidget(tabWidget, 1);

    // The node tab: the button bar and the list on the left, the side and error panels on the right.
    zenthraDeviceTab = named(new QWidget, "zenthraDeviceTab");
    auto* nodeGrid = new QGridLayout(zenthraDeviceTab);
    nodeGrid->setContentsMargins(4, 4, 4, 4);
    frame_2 = named(new QFrame(zenthraDeviceTab), "frame_2");
    frame_2->setFixedHeight(40);
    // The sheet is set on this frame, so its QFrame rule reaches the bar and frames inside it, not
    // those elsewhere in the window.
    frame_2->setStyleSheet(QStringLiteral("QFrame {background-color: rgba(0, 0, 0, 0); border: none}"));
    auto* nodeBar = barLayout(frame_2);
    clearZenthraListButton = barButton(frame_2, "clearZenthraListButton");
    line_3 = separator(frame_2, "line_3", QFrame::VLine);
    collapseAllButton = barButton(frame_2, "collapseAllButton");
    expandAllButton = barButton(frame_2, "expandAllButton");
    saveAllButton = barButton(frame_2, "saveAllButton");
    loadAllButton = barButton(frame_2, "loadAllButton");
    nodeBar->addWidget(clearZenthraListButton);
    nodeBar->addWidget(line_3);
    nodeBar->addWidget(collapseAllButton);
    nodeBar->addWidget(expandAllButton);
    // Splits the bar: clear, collapse and expand stay on the left, save and load go to the right.
    nodeBar->addStretch();
    nodeBar->addWidget(saveAllButton);
    nodeBar->addWidget(loadAllButton);
    nodeGrid->addWidget(frame_2, 0, 0);

    frame_4 = named(new QFrame(zenthraDeviceTab), "frame_4");
    // Together with the 430 maximum of frame_5 below, this settles the right column at about 430
    // pixels, so the header and the panels under it line up.
    frame_4->setMinimumWidth(430);
    auto* headerLayout = new QVBoxLayout(frame_4);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    label = named(new QLabel(frame_4), "label");
    label->setFont(verdana(12));
    headerLayout->addWidget(label);
    nodeGrid->addWidget(frame_4, 0, 1);

    zenthraDeviceList = modularList(zenthraDeviceTab, "zenthraDeviceList", services);
    nodeGrid->addWidget(zenthraDeviceList, 1, 0);

    frame_5 = named(new QFrame(zenthraDeviceTab), "frame_5");
    frame_5->setMaximumWidth(430);
    auto* panelLayout = new QVBoxLayout(frame_5);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    zenthraDeviceListSidePanel = modularList(frame_5, "zenthraDeviceListSidePanel", services);
    // 425 fits inside the 430 pixel limit of frame_5, whose layout has no margins.
    zenthraDeviceListSidePanel->setMinimumWidth(425);
    label_2 = named(new QLabel(frame_5), "label_2");
    zenthraErrorPanel = modularList(frame_5, "zenthraErrorPanel", services);
    zenthraErrorPanel->setMinimumWidth(425);
    // Spare height is shared 3 to 1 between the side panel and the error panel; the label between
    // them has no stretch. Of 400 spare pixels about 300 go to the upper panel and 100 to the
    // lower one.
    panelLayout->addWidget(zenthraDeviceListSidePanel, 3);
    panelLayout->addWidget(label_2);
    panelLayout->addWidget(zenthraErrorPanel, 1);
    nodeGrid->addWidget(frame_5, 1, 1);
    // Row 1 and column 0 take the spare room, so the device list grows in both directions while
    // the bar keeps its height and the right column its width.
    nodeGrid->setRowStretch(1, 1);
    nodeGrid->setColumnStretch(0, 1);
    // The page was created without a parent; addTab makes the tab widget its owner. The title
    // stays empty until retranslateUi finds the page again.
    tabWidget->addTab(zenthraDeviceTab, QString());

    // The RDM tab: responders on the left, the chosen responder's configuration on the right.
    artnetDeviceTab = named(new QWidget, "artnetDeviceTab");
    auto* rdmLayout = new QVBoxLayout(artnetDeviceTab);
    rdmLayout->setContentsMargins(4, 4, 4, 4);
    splitter = named(new QSplitter(Qt::Horizontal, artnetDeviceTab), "splitter");
    splitter->setFont(verdana(14, true));
    splitter->setHandleWidth(5);
    rdmLayout->addWidget(splitter);

    // A widget created with a splitter as its parent is added to it at once. This one therefore
    // becomes index 0 and rightSideAL index 1, which the stretch factors below rely on.
    leftSideAL = named(new QWidget(splitter), "leftSideAL");
    auto* leftLayout = new QVBoxLayout(leftSideAL);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    frame_3 = named(new QFrame(leftSideAL), "frame_3");
    frame_3->setFixedHeight(40);
    auto* rdmBar = barLayout(frame_3);
    clearRDMDeviceListButton = barButton(frame_3, "clearRDMDeviceListButton");
    forceDiscoveryButton = barButton(frame_3, "forceDiscoveryButton");
    rdmBar->addWidget(clearRDMDeviceListButton);
    rdmBar->addWidget(forceDiscoveryButton);
    rdmBar->addStretch();
    leftLayout->addWidget(frame_3);
    artnetDeviceList = modularList(leftSideAL, "artnetDeviceList", services);
    leftLayout->addWidget(artnetDeviceList, 1);

    rightSideAL = named(new QWidget(splitter), "rightSideAL");
    auto* rightLayout = new QVBoxLayout(rightSideAL);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    label_3 = named(new QLabel(rightSideAL), "label_3");
    label_3->setFont(verdana(12, true));
    // The minimum width also keeps the right side of the splitter from being dragged narrower than
    // the label, short of collapsing it.
    label_3->setMinimumSize(410, 40);
    rightLayout->addWidget(label_3);
    rdmConfigPanel = modularList(rightSideAL, "rdmConfigPanel", services);
    rightLayout->addWidget(rdmConfigPanel, 1);
    // The panel keeps the width it needs; the responder list, with its many columns, takes the rest.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    tabWidget->addTab(artnetDeviceTab, QString());
    tabWidget->setCurrentIndex(0);

    // The window takes ownership of the central widget and, through it, of the bar and both tabs.
    window->setCentralWidget(centralWidget);

    menuBar = named(new QMenuBar(window), "menuBar");
    menuHelp = named(new QMenu(menuBar), "menuHelp");
    viewChangelog = named(new QAction(window), "viewChangelog");
    menuHelp->addAction(viewChangelog);
    // A menu appears in a bar through its menuAction, which also carries the title that
    // retranslateUi sets.
    menuBar->addAction(menuHelp->menuAction());
    window->setMenuBar(menuBar);

    // Has to come last, since it writes to the combo entries, the tabs and the menu made above.
    retranslateUi(window);
}

// Creates nothing and only sets texts, so it can run again after a change of language. Needs a
// form that setupUi has filled, because it uses the pointers without checking them.
void MainWindowForm::retranslateUi(QMainWindow* window)
{
    window->setWindowTitle(tr("Veranto KeltoManager 2"));
    networkSettingsButton->setToolTip(tr("Network Interfaces"));
    usbNodeButton->setToolTip(tr("Select USB Node"));
    dmxViewButton->setToolTip(tr("DMX View"));
    dmxGenButton->setToolTip(tr("DMX Generator"));
    debugButton->setToolTip(tr("DebugOnly"));
    label_4->setText(tr(" Universe Display "));
    const char* const formats[] = { "Decimal", "HEX", "Base 16", "ABC" };
    // The bound matches both the formats array and the four entries added in setupUi; a new format
    // has to be added in both places. Index 1, for example, becomes "HEX".
    for (int i = 0; i < 4; ++i)
        comboUniverseDisplay->setItemText(i, tr(formats[i]));
    clearZenthraListButton->setToolTip(tr("Clear Offline Devices"));
    collapseAllButton->setToolTip(tr("Collapse All"));
    expandAllButton->setToolTip(tr("Expand All"));
    saveAllButton->setToolTip(tr("Save all configurations"));
    loadAllButton->setToolTip(tr("Load multiple configurations"));
    label->setText(tr(" Node Port Selection & Configuration"));
    // The tab is looked up by its page rather than by a fixed number, so reordering the tabs can't
    // swap their titles.
    tabWidget->setTabText(tabWidget->indexOf(zenthraDeviceTab), tr("Veranto Kelto Devices"));
    clearRDMDeviceListButton->setToolTip(tr("Clear Offline Devices"));
    forceDiscoveryButton->setToolTip(tr("Force RDM Device Discovery"));
    label_3->setText(tr(" RDM Device Selection & Configuration"));
    tabWidget->setTabText(tabWidget->indexOf(artnetDeviceTab), tr("ArtNet RDM Devices"));
    menuHelp->setTitle(tr("Help"));
    viewChangelog->setText(tr("View Changelog"));
}

} // namespace KeltoManager::UI
