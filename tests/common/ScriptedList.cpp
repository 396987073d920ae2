/*
 * Sets up a Lua host with two scripts whose events are written down as text, and a shown list that
 * is driven by mouse events. Each script gets a C closure that holds the fixture's address and the
 * script's label; an event call runs through it, turns its arguments into text and appends one
 * line to the shared event log. Lists take their services from the fixture's members, so those
 * lists must be gone before the fixture is.
 */
#include "common/ScriptedList.h"

#include "Application/Application.h"
#include "Lua/LuaScript/I_LuaScript.h"
#include "Lua/LuaScript/LuaStack.h"

#include "UI/PortView/DMXPortView.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <lua.hpp>

namespace KeltoTest {
namespace {

// Null is told apart before the names are looked up, so it reads "NULL" even if a name was given
// to a global that held no pointer.
QString describe(lua_State* state, int index, const ScriptedList& fixture)
{
    switch (lua_type(state, index)) {
    case LUA_TNIL:
        return QStringLiteral("nil");
    case LUA_TBOOLEAN:
        return lua_toboolean(state, index) ? QStringLiteral("true") : QStringLiteral("false");
    case LUA_TLIGHTUSERDATA: {
        const void* pointer = lua_touserdata(state, index);
        if (!pointer)
            return QStringLiteral("NULL");
        return fixture.names.value(pointer, QStringLiteral("ptr"));
    }
    default:
        return KeltoManager::Lua::LuaStack::textAt(state, index);
    }
}

// record(...): upvalue 1 the fixture, upvalue 2 the script's label.
int record(lua_State* state)
{
    auto* fixture = static_cast<ScriptedList*>(lua_touserdata(state, lua_upvalueindex(1)));
    const QString label = QString::fromUtf8(lua_tostring(state, lua_upvalueindex(2)));
    const int count = lua_gettop(state);
    // The event name is the first argument. This one is dropped here, so that it does not mix with
    // the events a test compares.
    if (count >= 1 && describe(state, 1, *fixture) == QLatin1String("TIMER_60"))
        return 0;
    QStringList arguments;
    for (int i = 2; i <= count; ++i)
        arguments.append(describe(state, i, *fixture));
    // EventHandler("Click", true, nil) in "main_deviceList" gives
    // "main_deviceList:Click(true,nil)". The three texts are filled in by one call, so a percent
    // sign inside an argument is not taken for a place marker.
    fixture->events.append(QStringLiteral("%1:%2(%3)").arg(label, describe(state, 1, *fixture), arguments.join(',')));
    return 0;
}

} // namespace

ScriptedList::ScriptedList()
{
    manager = std::make_unique<KeltoManager::Manager>(&managerHost, KeltoManager::Manager::Controllers{});
    deviceList = rig.script(QStringLiteral("main_deviceList"));
    artnetList = rig.script(QStringLiteral("main_artnetDeviceList"));
    addRecorder(deviceList, "main_deviceList");
    addRecorder(artnetList, "main_artnetDeviceList");

    modularList = new KeltoManager::UI::UIModularList(nullptr, services());
    host->setModularList(QString::fromLatin1(kListName), modularList);
    modularList->resize(805, 386);
    modularList->show();
}

ScriptedList::~ScriptedList()
{
    // The list was given a pointer to the host, so it goes first. The host is then ended here,
    // while the manager, the names and the event log that a script could still reach exist.
    delete modularList;
    host.reset();
}

// Hands out plain pointers and a lambda that holds this fixture, with no ownership passed on.
KeltoManager::UI::ListServices ScriptedList::services()
{
    KeltoManager::UI::ListServices services;
    services.lua = host.get();
    services.manager = manager.get();
    services.resources = &resources;
    services.zenthra = [this] { return &rig.zenthra; };
    services.readOnly = &KeltoManager::readOnlyMode;
    return services;
}

void ScriptedList::addRecorder(KeltoManager::Lua::I_LuaScript* script, const char* label)
{
    lua_State* state = script->state();
    lua_pushlightuserdata(state, this);
    lua_pushstring(state, label);
    // Takes the two values just pushed as its upvalues, in push order, and setglobal pops the
    // closure, so the stack ends as it began.
    lua_pushcclosure(state, record, 2);
    lua_setglobal(state, "record");
    script->loadString(QStringLiteral("function EventHandler(...) record(...) end"));
}

bool ScriptedList::run(const QString& code) { return deviceList->loadString(code); }

bool ScriptedList::runInArtnetList(const QString& code) { return artnetList->loadString(code); }

// A global that is no userdata, or is not set, gives null.
void* ScriptedList::pointer(const char* global)
{
    lua_State* state = deviceList->state();
    lua_getglobal(state, global);
    void* address = lua_touserdata(state, -1);
    lua_pop(state, 1);
    return address;
}

QString ScriptedList::value(const char* global)
{
    lua_State* state = deviceList->state();
    lua_getglobal(state, global);
    const QString text = describe(state, -1, *this);
    lua_pop(state, 1);
    return text;
}

// The name belongs to the address held now. If the global is later given another pointer, name it
// again.
void ScriptedList::name(const char* global) { names.insert(pointer(global), QString::fromLatin1(global)); }

void ScriptedList::settle()
{
    QCoreApplication::processEvents();
    // This comes second because the pass above can itself schedule deletions, which processEvents
    // does not deliver outside a running loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void ScriptedList::click(QTreeWidgetItem* row, int column) { click(*modularList, row, column); }

void ScriptedList::click(KeltoManager::UI::UIModularList& list, QTreeWidgetItem* row, int column)
{
    QTreeWidget* tree = list.tree();
    const QRect rowRect = tree->visualItemRect(row);
    // The header position takes sideways scrolling into account: a section at 200 that is 100 wide
    // is clicked at 250. The row has to be within the visible part of the tree.
    const int x = tree->header()->sectionViewportPosition(column) + tree->header()->sectionSize(column) / 2;
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, rowRect.center().y()));
}

// Editors and cell widgets are both direct children of the viewport, so they are told apart by
// type. A new kind of cell widget has to be added to this check, or it is returned as an editor.
QWidget* ScriptedList::openEditor(KeltoManager::UI::UIModularList& list)
{
    const QList<QWidget*> children
        = list.tree()->viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        const bool cellWidget = qobject_cast<QPushButton*>(child) || qobject_cast<QLabel*>(child)
                                || qobject_cast<KeltoManager::UI::DMXPortView*>(child);
        if (child->isVisible() && !cellWidget)
            return child;
    }
    return nullptr;
}

void ScriptedList::moveFocusAway(QWidget* editor)
{
    // Losing focus can close and delete the editor, so the raw pointer may not be used after
    // clearFocus.
    QPointer<QWidget> guard(editor);
    if (editor->hasFocus())
        editor->clearFocus();
    // An editor that never had focus gets no event from clearFocus, so one is sent directly.
    if (guard && guard->isVisible()) {
        QFocusEvent focusOut(QEvent::FocusOut, Qt::MouseFocusReason);
        QApplication::sendEvent(guard, &focusOut);
    }
}

} // namespace KeltoTest
