#pragma once

#include "UI/RDM/RDMList.h"
#include "common/ScriptedList.h"

#include <QString>
#include <QVariantMap>

#include <memory>

class QComboBox;
class QTreeWidgetItem;
class QWidget;

namespace KeltoManager::ArtNet {
class ArtRdmDevice;
class I_ArtNet;
} // namespace KeltoManager::ArtNet


namespace KeltoManager::Lua {
class I_LuaScript;
}

namespace KeltoTest {

namespace RdmColumn = KeltoManager::UI::RDMListColumn;

// The RDM list on two real lists shown offscreen, its engine on the given Art-Net controller.
// The lists use a real Lua host (ScriptedList's) whose "regex" script is the program's.
class RdmListFixture {
public:
    // Without the regex script, value-table constants have no display names.
    explicit RdmListFixture(KeltoManager::ArtNet::I_ArtNet& artnet, bool readableNames = true);
    ~RdmListFixture();
    RdmListFixture(const RdmListFixture&) = delete;
    RdmListFixture& operator=(const RdmListFixture&) = delete;

    // The responder's row; null before it has one.
    QTreeWidgetItem* rowOf(const KeltoManager::ArtNet::ArtRdmDevice* record) const;
    // The configuration panel's row of that label.
    QTreeWidgetItem* panelRow(const QString& label) const;
    static QVariantMap cell(QTreeWidgetItem* item, int column);
    static bool enabled(QTreeWidgetItem* item, int column);
    // The text of a device-list cell, with " (editable)" when its editor is enabled.
    QString shown(const KeltoManager::ArtNet::ArtRdmDevice* record, int column) const;

    // A click on the responder's row, in the UID column unless another is given.
    void press(const KeltoManager::ArtNet::ArtRdmDevice* record, int column = RdmColumn::Uid);
    // A click on the push button of a cell.
    static void pressButton(KeltoManager::UI::UIModularList& list, QTreeWidgetItem* item, int column);

    // Editors as a user works them.
    static QComboBox* openCombo(KeltoManager::UI::UIModularList& list, QTreeWidgetItem* item, int column);
    static void choose(QComboBox* combo, const QString& text);
    static void typeInto(QWidget* editor, const QString& text);
    // "escape", "enter" or "focus" (focus leaves the editor).
    static void closeEditor(QWidget* editor, const QString& how);
    // Opens the cell's editor, replaces its text and commits it with Enter.
    static void edit(KeltoManager::UI::UIModularList& list, QTreeWidgetItem* item, int column, const QString& text);

    std::unique_ptr<ScriptedList> host;
    KeltoManager::UI::UIModularList* devices = nullptr;
    KeltoManager::UI::UIModularList* panel = nullptr;
    std::unique_ptr<KeltoManager::UI::RDMList> list;
    KeltoManager::Lua::I_LuaScript* regex = nullptr;
};

} // namespace KeltoTest
