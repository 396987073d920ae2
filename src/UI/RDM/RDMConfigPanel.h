#pragma once

#include "RDM/RDMDeviceConfigModel.h"
#include "RDM/RDMDeviceModel.h"

#include <QHash>
#include <QPair>
#include <QStringList>
#include <QVector>

#include <optional>

class QTreeWidgetItem;

namespace KeltoManager::ArtNet {
class ArtRdmDevice;
}

namespace KeltoManager::Lua {
class I_Lua;
}

namespace KeltoManager::RDM {
struct RDMValueTable;
}

namespace KeltoManager::UI {

class UIModularList;

// The widgets of one panel.
struct RDMConfigPanelView {
    // Index of the panel's model.
    int model = 0;
    QTreeWidgetItem* header = nullptr;
    // One per row of the model, in its order.
    QVector<QTreeWidgetItem*> rowItems;
};

// A value a panel edit writes.
struct RDMConfigWrite {
    quint16 pid = 0;
    // The value's bits: 4-byte counters above 2^31 arrive negative.
    int value = 0;
};

// The configuration panel list ("rdmConfigPanel") of the responder selected in the RDM list:
// the panels "Device Info", "Lamp" and "Config", each row a label bound to a parameter and to
// one decoded field of the responder's record. Shows the values the engine has stored and
// turns edits into the values to write. GUI thread only.
class RDMConfigPanel {
public:
    static constexpr int kPanelCount = 3;

    // Sets up the list: two columns, the top row with "Refresh All", the panels with their rows.
    // The Lua host gives value-table constants their display names; without one, or when it
    // fails, a constant shows its own name.
    RDMConfigPanel(UIModularList& list, Lua::I_Lua* lua);

    static QVector<RDMDeviceConfigModel> BuildConfigModels();
    const QVector<RDMDeviceConfigModel>& models() const { return configModels; }
    // The list's top row: the selected responder's UID, "Refresh All".
    QTreeWidgetItem* topRow() const { return panelHeader; }

    // The panel's rows back to their labels, empty and without an editor; nothing for an
    // index out of range.
    void clear(int panelIndex);
    void clearAll();
    // Fills every row of pid from the responder's record: "Not Supported" when the model does
    // not list it (rows of data every responder has excepted), else its value and editor.
    void update(ArtNet::ArtRdmDevice& device, const RDM::RDMDeviceModel& model, quint16 pid);
    // What an edit of a row writes: none for an item that is no panel row, a choice not made,
    // or a name that matches no constant.
    std::optional<RDMConfigWrite> writeFor(const QTreeWidgetItem* item, const QString& text, int selectionIndex);

    // The display names of the table's constants, in the table's (name) order; computed once.
    const QStringList& displayNames(const RDM::RDMValueTable& table);

private:
    struct RowRef {
        int panel = 0;
        int row = 0;
    };

    void setUp();
    void showChoiceRow(QTreeWidgetItem* item, const RDMDeviceConfigRow& row, ArtNet::ArtRdmDevice& device);
    void showValueRow(QTreeWidgetItem* item, const RDMDeviceConfigRow& row, ArtNet::ArtRdmDevice& device);
    void showChoice(QTreeWidgetItem* item, const QString& items, const QStringList& choices, int index,
                    quint32 value);

    UIModularList& list;
    Lua::I_Lua* lua;
    QVector<RDMDeviceConfigModel> configModels;
    QVector<RDMConfigPanelView> panelViews;
    QTreeWidgetItem* panelHeader = nullptr;
    QHash<const QTreeWidgetItem*, RowRef> rowOfItem;
    QHash<quint16, QVector<RowRef>> rowsOfPid;
    QHash<const RDM::RDMValueTable*, QStringList> names;
};

} // namespace KeltoManager::UI
