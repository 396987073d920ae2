#pragma once

#include "Lua/I_Lua.h"
#include "Lua/LuaScript/ErrorReporter.h"

#include <QMap>
#include <QPointer>

class QTimer;
struct lua_State;

namespace KeltoManager::Resource {
class I_ResourceManager;
}

namespace KeltoManager::Lua {

class LuaScript;

class Lua final : public I_Lua {
    Q_OBJECT
public:
    // The process-wide host, made by the first call with that call's resource manager.
    static Lua& instance(Resource::I_ResourceManager* resources = nullptr);

    explicit Lua(Resource::I_ResourceManager* resources, I_ErrorReporter& reporter = ErrorReporter::instance());
    // Closes the states of the scripts still alive.
    ~Lua() override;

    I_LuaScript* createScript(const QString& name) override;
    const QList<I_LuaScript*>& getScripts() override;
    I_LuaScript* getScriptByName(const QString& name) override;
    void setModularList(const QString& name, KeltoManager::UI::UIModularList* list) override;
    void broadcastEvent(const QString& event) override;
    QStringList regexMatch(const QString& source, const QString& pattern) override;
    QString regexEnglishify(const QString& text) override;

    // The list registered under that name, or null (also once the list is gone).
    KeltoManager::UI::UIModularList* modularList(const QString& name) const;
    // Every registered list that still exists.
    QList<KeltoManager::UI::UIModularList*> registeredLists() const;
    // The host that created the state (for host functions, which carry no upvalues).
    static Lua* fromState(lua_State* state);

    // Host functions.
    static int _include(lua_State* state);
    static int _msgbox(lua_State* state);

private:
    void removeScript(LuaScript* script);
    void reportError(const QString& script, const QString& function, const QString& text, const char* origin);

    Resource::I_ResourceManager* resources;
    QList<I_LuaScript*> scripts;
    QStringList scriptNames;
    QMap<QString, QPointer<KeltoManager::UI::UIModularList>> modularLists;
    QTimer* tickTimer;
    I_ErrorReporter& reporter;
};

} // namespace KeltoManager::Lua
