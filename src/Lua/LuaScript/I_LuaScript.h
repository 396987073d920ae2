#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

struct lua_State;
class QTreeWidgetItem;

namespace KeltoManager::Zenthra {
class I_ZenthraDevice;
}

namespace KeltoManager::Lua {

// One script running in its own Lua state. Callers run code in it and call its global
// functions with arguments they push through the push operations.
class I_LuaScript {
public:
    virtual const QString& name() const = 0;
    virtual bool loadFile(const QString& path) = 0;
    virtual bool loadString(const QString& code) = 0;
    virtual bool include(const QString& module) = 0;
    // Calls the global `function` with the values pushArgs pushes. On success the state is
    // returned with the results on top of its stack (the caller pops them); on failure the
    // failure has been reported, the stack is as it was before the call, and null is returned.
    virtual lua_State* executeFunction(const QString& function, std::function<void(I_LuaScript*)> pushArgs,
                                       int resultCount) = 0;
    virtual lua_State* executeFunction(const QString& function, std::function<void()> pushArgs, int resultCount) = 0;
    virtual ~I_LuaScript() = default;

    virtual void pushPointer(void* pointer) = 0;
    virtual void pushPointer(QTreeWidgetItem* item) = 0;
    virtual void pushPointer(KeltoManager::Zenthra::I_ZenthraDevice* device) = 0;
    virtual void pushNil() = 0;
    virtual void pushByteArray(const QByteArray& bytes) = 0;
    virtual void pushBool(bool value) = 0;
    virtual void pushString(const QString& text) = 0;
    // A null pointer pushes nil.
    virtual void pushString(const char* text) = 0;
    virtual void pushNumber(double value) = 0;
    virtual void pushNumber(float value) = 0;
    virtual void pushInteger(int value) = 0;

    virtual lua_State* state() = 0;
    virtual void setName(const QString& name) = 0;
};

} // namespace KeltoManager::Lua
