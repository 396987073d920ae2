#pragma once

#include "Lua/LuaScript/I_LuaScript.h"

namespace KeltoManager::Resource {
class I_ResourceManager;
}

namespace KeltoManager::Lua {

class I_ErrorReporter;

class LuaScript final : public I_LuaScript {
public:
    using OnDestroy = std::function<void(LuaScript*)>;

    // Takes ownership of the state and closes it when destroyed.
    LuaScript(lua_State* state, Resource::I_ResourceManager* resources, I_ErrorReporter& reporter,
              OnDestroy onDestroy = {});
    ~LuaScript() override;
    LuaScript(const LuaScript&) = delete;
    LuaScript& operator=(const LuaScript&) = delete;

    const QString& name() const override;
    bool loadFile(const QString& path) override;
    // Failures are logged only.
    bool loadString(const QString& code) override;
    // Calls the global `include` with the module name.
    bool include(const QString& module) override;
    lua_State* executeFunction(const QString& function, std::function<void(I_LuaScript*)> pushArgs,
                               int resultCount) override;
    lua_State* executeFunction(const QString& function, std::function<void()> pushArgs, int resultCount) override;

    void pushPointer(void* pointer) override;
    void pushPointer(QTreeWidgetItem* item) override;
    void pushPointer(KeltoManager::Zenthra::I_ZenthraDevice* device) override;
    void pushNil() override;
    void pushByteArray(const QByteArray& bytes) override;
    void pushBool(bool value) override;
    void pushString(const QString& text) override;
    void pushString(const char* text) override;
    void pushNumber(double value) override;
    void pushNumber(float value) override;
    void pushInteger(int value) override;

    lua_State* state() override;
    void setName(const QString& name) override;

private:
    enum class Origin { ExecuteFunction, LoadFile, LoadString };

    // Pushes the function to call; false (failure reported, stack restored) when it is none.
    bool prepareCall(const QString& function, int top);
    lua_State* finishCall(const QString& function, int top, int resultCount);
    bool runChunk(const QByteArray& code, Origin origin, const QString& what);
    // Marks the current call failed when the stack cannot take `count` more values.
    bool reserve(int count);
    void reportFailure(Origin origin, int status, const QString& message, const QString& what);
    QString scriptNameGlobal();

    lua_State* luaState;
    QString scriptName;
    OnDestroy onDestroy;
    Resource::I_ResourceManager* resources;
    int argCount = 0;
    I_ErrorReporter& reporter;
    bool pushFailed = false;
};

} // namespace KeltoManager::Lua
