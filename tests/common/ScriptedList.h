#pragma once

#include "Manager/Manager.h"
#include "UI/ModularList/UIModularList.h"
#include "common/FakeLua.h"
#include "common/LuaHostRig.h"

#include <QHash>
#include <QStringList>

#include <memory>

class QTreeWidgetItem;

namespace KeltoTest {

// The real Lua host of LuaHostRig with the scripts "main_deviceList" and "main_artnetDeviceList", a Manager
// (over a fake host) for the display format, and one list registered as
// "zenthraModularList", shown offscreen. Both scripts' EventHandler write every event but
// "TIMER_60" into `events` as "script:Event(arg,...)"; a light userdata shows as the name
// given to it with `name`, else as "ptr".
class ScriptedList {
public:
    ScriptedList();
    ~ScriptedList();
    ScriptedList(const ScriptedList&) = delete;
    ScriptedList& operator=(const ScriptedList&) = delete;

    static constexpr const char* kListName = "zenthraModularList";

    // Runs Lua code in "main_deviceList" (or in "main_artnetDeviceList"); false when it fails.
    bool run(const QString& code);
    bool runInArtnetList(const QString& code);
    // A global of "main_deviceList": a light userdata's address, or a value as text
    // ("nil", "true", numbers in Lua's text form).
    void* pointer(const char* global);
    QString value(const char* global);
    QTreeWidgetItem* row(const char* global) { return static_cast<QTreeWidgetItem*>(pointer(global)); }
    // Events show the global's address under its name from now on.
    void name(const char* global);

    // A real mouse click in the middle of the cell, in this fixture's list or another one.
    void click(QTreeWidgetItem* row, int column);
    static void click(KeltoManager::UI::UIModularList& list, QTreeWidgetItem* row, int column);
    // The editor the view opened over a cell: a visible child of the viewport that is no cell
    // widget; null when none is open.
    static QWidget* openEditor(KeltoManager::UI::UIModularList& list);
    // Focus leaves the editor for somewhere outside it, as a click elsewhere does.
    static void moveFocusAway(QWidget* editor);
    // Runs the event loop once: the list lays out, sorts and places its widgets, and releases
    // the widgets of deleted rows, which it deletes later (done here too).
    static void settle();

    KeltoManager::UI::UIModularList& list() { return *modularList; }
    // The host, Manager, resources and Zenthra controller of this fixture, for more lists.
    KeltoManager::UI::ListServices services();

    LuaHostRig rig;
    FakeResourceManager& resources = rig.resources;
    RecordingErrorReporter& reporter = rig.reporter;
    std::unique_ptr<KeltoManager::Lua::Lua>& host = rig.host;
    FakeLua managerHost;
    std::unique_ptr<KeltoManager::Manager> manager;
    KeltoManager::Lua::I_LuaScript* deviceList = nullptr;
    KeltoManager::Lua::I_LuaScript* artnetList = nullptr;
    QStringList events;
    QHash<const void*, QString> names;

private:
    void addRecorder(KeltoManager::Lua::I_LuaScript* script, const char* label);

    KeltoManager::UI::UIModularList* modularList = nullptr;
};

} // namespace KeltoTest
