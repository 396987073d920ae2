#include "UI/ModularList/MCDProcessor.h"

#include "Lua/LuaScript/I_LuaScript.h"
#include "Lua/MainScripts.h"
#include "Lua/ScriptEvent.h"
#include "UI/ModularList/UIModularList.h"

#include <QDebug>

namespace KeltoManager::UI::Private {
namespace {

// The list whose cell holds the button; its host receives the event.
UIModularList* owningList(QObject* button)
{
    for (QObject* object = button; object; object = object->parent()) {
        if (auto* list = qobject_cast<UIModularList*>(object))
            return list;
    }
    return nullptr;
}

} // namespace

MCDProcessor& MCDProcessor::instance()
{
    static MCDProcessor processor;
    return processor;
}

void MCDProcessor::buttonFieldPress()
{
    QObject* button = sender();
    if (!button)
        return;
    // Read once: a script may delete the button's row while it handles the press.
    const QString value = button->property("button_data").toString();
    qDebug() << "PRESS BTN - data:" << value;
    UIModularList* list = owningList(button);
    if (!list)
        return;
    Lua::I_Lua* host = list->scriptHost();
    for (const char* script : { Lua::MainScripts::kArtnetDeviceList, Lua::MainScripts::kDeviceList }) {
        Lua::sendScriptEvent(*host, QString::fromLatin1(script), [&value](Lua::I_LuaScript* target) {
            target->pushString("ButtonPress");
            target->pushString(value);
        });
    }
}

} // namespace KeltoManager::UI::Private
