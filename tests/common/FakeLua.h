/*
 * Simulates the Lua host without an interpreter and records what is asked of it. The host creates
 * the scripts, owns them and lends each a reference to its journal and call list, so the entries
 * of all scripts fall into one common order. Calling a function runs the caller's push callback,
 * which turns the arguments into text, and then files the finished call in both records. Nothing
 * is executed, so callers get a null Lua state back.
 */
#pragma once

#include "Lua/I_Lua.h"
#include "Lua/LuaScript/I_LuaScript.h"
#include "Lua/I_ScriptHandles.h"

#include <QStringList>
#include <QThread>

#include <memory>
#include <vector>

namespace KeltoTest {

// One call into a fake script: which function, the pushed arguments as "type:value", and
// the thread it ran on.
struct ScriptCall {
    QString script;
    QString function;
    QStringList arguments;
    // Lets a test check that a call was made on the thread it expected.
    QThread* thread = nullptr;
};

// A script that runs nothing and records what it is asked to do.
class FakeLuaScript : public KeltoManager::Lua::I_LuaScript {
public:
    // Keeps references to both lists, so they must outlive the script.
    FakeLuaScript(const QString& name, QStringList& journal, QList<ScriptCall>& calls)
        : scriptName(name), journal(journal), calls(calls)
    {
    }

    const QString& name() const override { return scriptName; }
    bool loadFile(const QString& path) override
    {
        // File loads are journalled and always succeed; loadString() and include() succeed too but
        // leave no trace.
        journal.append(QStringLiteral("loadFile:%1:%2").arg(scriptName, path));
        return true;
    }
    bool loadString(const QString&) override { return true; }
    bool include(const QString&) override { return true; }
    lua_State* executeFunction(const QString& function, std::function<void(I_LuaScript*)> pushArgs, int) override
    {
        // Drops arguments left from an earlier call or pushed outside one, so the record holds
        // just what this callback pushes. An empty callback is allowed and gives a call without
        // arguments.
        pending.clear();
        if (pushArgs)
            pushArgs(this);
        return record(function);
    }
    lua_State* executeFunction(const QString& function, std::function<void()> pushArgs, int) override
    {
        pending.clear();
        if (pushArgs)
            pushArgs();
        return record(function);
    }

    void pushPointer(void* pointer) override
    {
        // Written as a hexadecimal address: 255 becomes "pointer:0xff". A null pointer becomes
        // "pointer:0x0", not "nil".
        pending.append(QStringLiteral("pointer:0x") + QString::number(quintptr(pointer), 16));
    }
    void pushPointer(QTreeWidgetItem* item) override { pushPointer(static_cast<void*>(item)); }
    void pushPointer(KeltoManager::Zenthra::I_ZenthraDevice* device) override { pushPointer(static_cast<void*>(device)); }
    void pushNil() override { pending.append(QStringLiteral("nil")); }
    // Two lowercase hex digits per byte, so the bytes 1 and 255 give "bytes:01ff".
    void pushByteArray(const QByteArray& bytes) override { pending.append(QStringLiteral("bytes:") + bytes.toHex()); }
    void pushBool(bool value) override { pending.append(value ? QStringLiteral("bool:true") : QStringLiteral("bool:false")); }
    void pushString(const QString& text) override { pending.append(QStringLiteral("string:") + text); }
    void pushString(const char* text) override
    {
        // A null C string is recorded as nil, while an empty one stays a string with nothing after
        // the colon.
        pending.append(text ? QStringLiteral("string:") + QString::fromUtf8(text) : QStringLiteral("nil"));
    }
    // QString::number() keeps six significant digits by default: 0.5 gives "float:0.5", but
    // 1234567 gives "float:1.23457e+06".
    void pushNumber(double value) override { pending.append(QStringLiteral("float:") + QString::number(value)); }
    void pushNumber(float value) override { pushNumber(double(value)); }
    void pushInteger(int value) override { pending.append(QStringLiteral("integer:") + QString::number(value)); }

    lua_State* state() override { return nullptr; }
    void setName(const QString& name) override { scriptName = name; }

private:
    lua_State* record(const QString& function)
    {
        // Pushing 3 and then true for `init` of "a.lua" gives
        // "call:a.lua:init(integer:3,bool:true)". The three values go into one arg() call, so a
        // percent sign inside an argument is not taken for a placeholder.
        journal.append(QStringLiteral("call:%1:%2(%3)").arg(scriptName, function, pending.join(QLatin1Char(','))));
        calls.append({ scriptName, function, pending, QThread::currentThread() });
        return nullptr;
    }

    QString scriptName;
    QStringList& journal;
    QList<ScriptCall>& calls;
    QStringList pending;
};

// A host whose scripts are FakeLuaScripts. Names in `refused` are refused like duplicates.
// Registers nothing: the fake runs no host functions.
class NoScriptHandles : public KeltoManager::Lua::I_ScriptHandles {
public:
    void addZenthraNode(KeltoManager::Zenthra::I_ZenthraDevice*) override {}
    void addArtNetDevice(KeltoManager::ArtNet::I_ArtNetDevice*) override {}
    void addResponder(KeltoManager::ArtNet::ArtRdmDevice*, QObject*) override {}
    void addRow(KeltoManager::Lua::I_ScriptList*, QTreeWidgetItem*) override {}
    void removeRow(const QTreeWidgetItem*) override {}
};

// Creates and finds scripts by name without the ".lua" ending, though each script's own name
// carries it.
class FakeLua : public KeltoManager::Lua::I_Lua {
public:
    KeltoManager::Lua::I_LuaScript* createScript(const QString& name) override
    {
        // Journalled before the refusal check, so refused attempts show up as well.
        journal.append(QStringLiteral("createScript:") + name);
        if (refused.contains(name))
            return nullptr;
        // Each script is allocated separately, so the pointers handed out stay valid while the
        // vector grows. A repeated name is accepted unless the test put it in `refused`.
        owned.push_back(std::make_unique<FakeLuaScript>(name + QStringLiteral(".lua"), journal, calls));
        scripts.append(owned.back().get());
        return owned.back().get();
    }
    const QList<KeltoManager::Lua::I_LuaScript*>& getScripts() override { return scripts; }
    KeltoManager::Lua::I_LuaScript* getScriptByName(const QString& name) override
    {
        for (KeltoManager::Lua::I_LuaScript* script : qAsConst(scripts)) {
            // Compares with the current name: after setName("b") a script is no longer found as
            // "b", since the ending is added here. Among equal names the oldest script wins.
            if (script->name() == name + QStringLiteral(".lua"))
                return script;
        }
        return nullptr;
    }
    void setModularList(const QString&, KeltoManager::Lua::I_ScriptList*) override {}
    KeltoManager::Lua::I_ScriptHandles& handles() override { return scriptHandles; }
    // Only the journal sees the event; no script function is called for it.
    void broadcastEvent(const QString& event) override { journal.append(QStringLiteral("broadcast:") + event); }
    QStringList regexMatch(const QString&, const QString&) override { return {}; }
    QString regexEnglishify(const QString&) override { return {}; }

    QStringList refused;
    QStringList journal;
    QList<ScriptCall> calls;
    NoScriptHandles scriptHandles;

private:
    // Declared after the journal and the calls, so the scripts are destroyed before the lists they
    // refer to.
    std::vector<std::unique_ptr<FakeLuaScript>> owned;
    QList<KeltoManager::Lua::I_LuaScript*> scripts;
};

} // namespace KeltoTest
