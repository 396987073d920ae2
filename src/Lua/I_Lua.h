#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace KeltoManager::Lua {

class I_LuaScript;
class I_ScriptList;
class I_ScriptHandles;

// Owns the scripts: creates them by name, finds them, and sends them host events.
class I_Lua : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Null when a script of that (bare) name was created before.
    virtual I_LuaScript* createScript(const QString& name) = 0;
    virtual const QList<I_LuaScript*>& getScripts() = 0;
    // The script named name + ".lua"; null (after an error box) when there is none.
    virtual I_LuaScript* getScriptByName(const QString& name) = 0;
    // Registers or replaces the list the list host functions address by that name.
    virtual void setModularList(const QString& name, I_ScriptList* list) = 0;
    // The devices, rows and port views handed to this host's scripts.
    virtual I_ScriptHandles& handles() = 0;
    // Calls EventHandler(event) in every script but "regex.lua".
    virtual void broadcastEvent(const QString& event) = 0;
    // Through the "regex" script: the captures of a Lua pattern, and a readable label made of
    // an identifier such as "DMX_START_ADDRESS". Empty when the script call fails.
    virtual QStringList regexMatch(const QString& source, const QString& pattern) = 0;
    virtual QString regexEnglishify(const QString& text) = 0;
};

} // namespace KeltoManager::Lua
