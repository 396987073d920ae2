#pragma once

#include "Lua/HostServices.h"
#include "Lua/I_Lua.h"
#include "Lua/LuaScript/I_ErrorReporter.h"
#include "Lua/ScriptHandles.h"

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
    // Failures and the scripts' boxes go to `reporter`. Without services the host functions
    // see no devices and no interfaces.
    explicit Lua(Resource::I_ResourceManager* resources, I_ErrorReporter& reporter, HostServices services = {});
    // Closes the states of the scripts still alive.
    ~Lua() override;

    // Closes every script's state now, so their finalizers run while the controllers they
    // reach still exist. The host is left without scripts.
    void closeScripts();

    I_LuaScript* createScript(const QString& name) override;
    const QList<I_LuaScript*>& getScripts() override;
    I_LuaScript* getScriptByName(const QString& name) override;
    void setModularList(const QString& name, I_ScriptList* list) override;
    void broadcastEvent(const QString& event) override;
    QStringList regexMatch(const QString& source, const QString& pattern) override;
    QString regexEnglishify(const QString& text) override;

    // The list registered under that name, or null (also once the list is gone).
    I_ScriptList* modularList(const QString& name) const;
    // Every registered list that still exists.
    QList<I_ScriptList*> registeredLists() const;
    ScriptHandles& handles() override { return scriptHandles; }
    // The host that created the state (for host functions, which carry no upvalues).
    static Lua* fromState(lua_State* state);
    const HostServices& hostServices() const { return services; }
    Resource::I_ResourceManager* resourceManager() const { return resources; }

    // For the host functions: a failure of a script (a box and a log line through the
    // reporter), and a message a script shows the user.
    void reportError(const QString& script, const QString& function, const QString& text, const char* origin);
    void showScriptMessage(const QString& title, const QString& text);

private:
    void removeScript(LuaScript* script);

    Resource::I_ResourceManager* resources;
    QList<I_LuaScript*> scripts;
    QStringList scriptNames;
    struct RegisteredList {
        QPointer<QObject> object;
        I_ScriptList* list = nullptr;
    };
    QMap<QString, RegisteredList> modularLists;
    ScriptHandles scriptHandles;
    QTimer* tickTimer;
    I_ErrorReporter& reporter;
    const HostServices services;
};

} // namespace KeltoManager::Lua
