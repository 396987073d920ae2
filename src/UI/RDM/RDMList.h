#pragma once

#include "RDM/RDMDeviceConfigModel.h"
#include "RDM/RDMDeviceModel.h"
#include "UI/ModularList/I_ResponderLookup.h"
#include "UI/RDM/RDMConfigPanel.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVector>

#include <memory>
#include <vector>

class QTreeWidgetItem;

namespace KeltoManager::ArtNet {
class ArtRdmDevice;
class I_ArtNet;
} // namespace KeltoManager::ArtNet

namespace KeltoManager::RDM {
class RDMProcessor;
}

namespace KeltoManager::UI {

class UIModularList;

// The columns of the RDM device list.
namespace RDMListColumn {
constexpr int Select = 0;
constexpr int Identify = 1;
constexpr int Lamp = 2;
constexpr int Uid = 3;
constexpr int Label = 4;
constexpr int Manufacturer = 5;
constexpr int Model = 6;
constexpr int Mode = 7;
constexpr int Address = 8;
constexpr int Footprint = 9;
constexpr int Count = 11;
} // namespace RDMListColumn

// One responder's row of the RDM device list.
struct RDMListItem {
    QTreeWidgetItem* item = nullptr;
    ArtNet::ArtRdmDevice* device = nullptr;
    // The row is the selected one, drawn tinted.
    bool selected = false;
    // Identify was switched on from this row.
    bool identifying = false;
    // The state its icon and cells were last drawn for.
    bool shownOnline = true;
    // What its answers allow to edit: the label came, every personality is described, the
    // start address is known and the responder has a footprint.
    bool labelKnown = false;
    bool modeKnown = false;
    bool addressKnown = false;
};

// The controller of the RDM tab: fills the responder list ("artnetDeviceList") and the
// configuration panel ("rdmConfigPanel") of the selected responder from the RDM engine's
// events, switches identify, writes a responder's label, personality, start address and
// panel values, and hides offline responders on request. It builds the parameter dictionary
// and creates the one RDM engine. The device list's context menu finds its responders here.
// GUI thread only; lives for the whole run.
class RDMList : public QObject, public I_ResponderLookup {
    Q_OBJECT
public:
    static constexpr int kBlinkIntervalMs = 150;

    // On the process-wide Art-Net controller.
    RDMList(UIModularList* deviceList, UIModularList* configPanel, ArtNet::I_ArtNet& artnet);
    ~RDMList() override;

    RDM::RDMProcessor* engine() const override { return processor; }
    // The responder shown in that row of the device list, or null.
    ArtNet::ArtRdmDevice* FindDeviceByItem(QTreeWidgetItem* item) const override;
    const RDMDeviceConfigModel& configModel(int index) const { return panel->models().at(index); }
    // The device list's title row and the panel's top row.
    QTreeWidgetItem* deviceListHeader() const { return deviceHeader; }
    QTreeWidgetItem* panelHeader() const { return panel->topRow(); }
    // The selected responder, or null.
    ArtNet::ArtRdmDevice* selectedDevice() const;

Q_SIGNALS:
    void RowSelected(KeltoManager::ArtNet::ArtRdmDevice* device,
                     QVector<KeltoManager::UI::RDMDeviceConfigModel> configModels);
    void SetRDMConfigInt(KeltoManager::ArtNet::ArtRdmDevice* device, ushort PID, int value);
    void SetRDMConfigString(KeltoManager::ArtNet::ArtRdmDevice* device, ushort PID, QString text);
    void RDMIdentifyDevice(KeltoManager::ArtNet::ArtRdmDevice* device, bool toggle);

public Q_SLOTS:
    void AddNewRDMDevice(KeltoManager::ArtNet::ArtRdmDevice* rdmDevice);
    void UpdateRDMDevice(KeltoManager::ArtNet::ArtRdmDevice* rdmDevice, KeltoManager::RDM::RDMDeviceModel deviceModel,
                         int pid);
    void RDMDeviceOffline(KeltoManager::ArtNet::ArtRdmDevice* dev);
    void RDMDeviceOnline(KeltoManager::ArtNet::ArtRdmDevice* dev);
    void ListItemPressed(QTreeWidgetItem* item, int column);
    void ClearConfigPanel(int panelIndex);
    void ButtonPressed(QString buttonData);
    // Hides the rows of offline responders; they show again when their responder returns.
    void ClearOfflineDevices();
    void UpdateConfigPanels(KeltoManager::ArtNet::ArtRdmDevice* device, KeltoManager::RDM::RDMDeviceModel deviceModel,
                            int pid);
    // Editors of the two lists closed. An edit is written to the responder of the edited row,
    // only while it is online, and only when committed with a value other than the one the
    // cell showed when the editor opened.
    void deviceListEdited(QString text, int selectionIndex, int row, int column, void* internalPointer,
                          bool committed);
    void configPanelEdited(QString text, int selectionIndex, int row, int column, void* internalPointer,
                           bool committed);
    void blinkIdentify();

private:
    // The cell an editor was opened on, with the text it showed then.
    struct OpenedEdit {
        const QTreeWidgetItem* item = nullptr;
        int column = -1;
        QString text;
    };

    void setUpDeviceList();
    void plainCell(QTreeWidgetItem* item, int column);
    RDMListItem* rowOf(const ArtNet::ArtRdmDevice* device);
    // Enables an editing cell when the answers allow it and the row shows online.
    void allowEdit(const RDMListItem& row, int column, bool allowed);
    void showFootprint(RDMListItem& row);
    void showPersonalities(RDMListItem& row, const RDM::RDMDeviceModel& model);
    void unselect(RDMListItem& row);
    void clearAllConfigPanels();
    static void remember(OpenedEdit& opened, QTreeWidgetItem* item, int column);
    // Whether a committed edit of the cell changes what it showed when its editor opened.
    static bool changes(OpenedEdit& opened, const QTreeWidgetItem* item, int column, const QString& text);

    UIModularList* deviceList;
    UIModularList* configPanel;
    RDM::RDMProcessor* processor = nullptr;
    std::unique_ptr<RDMConfigPanel> panel;
    QTreeWidgetItem* deviceHeader = nullptr;
    QTimer timer;
    // One per responder, in the order they came; rows are hidden, never removed. A row's
    // index is its key.
    std::vector<RDMListItem> rowTable;
    QHash<const ArtNet::ArtRdmDevice*, int> rowOfDevice;
    QHash<const QTreeWidgetItem*, int> rowOfItem;
    // Index of the selected row, or -1.
    int selectedRow = -1;
    QVector<int> identifyingRows;
    bool identifyBlink = false;
    OpenedEdit deviceListEdit;
    OpenedEdit panelEdit;
};

} // namespace KeltoManager::UI
