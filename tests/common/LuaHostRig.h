#pragma once

#include "Lua/Lua.h"
#include "Lua/LuaScript/I_LuaScript.h"
#include "Lua/LuaScript/LuaStack.h"
#include "Resource/ResourceManager.h"
#include "common/FakeArtNet.h"
#include "common/FakeResourceManager.h"
#include "common/FakeZenthra.h"
#include "common/RecordingErrorReporter.h"

#include <lua.hpp>

#include <memory>
#include <vector>

namespace KeltoTest {

// describe (value): a compact text of any value ("int:5", "float:2.5", "str:x",
// "{1=int:7,Name=str:A}", "nil", "true"), tables with their keys sorted.
inline const char* const kDescribeFunction = R"(
    function describe(v)
      if math.type(v) == 'integer' then return 'int:' .. v end
      if math.type(v) == 'float' then return 'float:' .. tostring(v) end
      if type(v) == 'string' then return 'str:' .. v end
      if type(v) ~= 'table' then return tostring(v) end
      local keys = {}
      for k in pairs(v) do keys[#keys + 1] = k end
      table.sort(keys, function(a, b) return tostring(a) < tostring(b) end)
      local parts = {}
      for _, k in ipairs(keys) do parts[#parts + 1] = tostring(k) .. '=' .. describe(v[k]) end
      return '{' .. table.concat(parts, ',') .. '}'
    end
)";

// A real Lua host whose host functions reach fake controllers and a made-up interface list.
// Every script has `describe` (above). With the stand-in core library the scripts' core is
// only that function; with the embedded one the host reads the program's own script tree.
struct LuaHostRig {
    enum class Core { StandIn, Embedded };

    FakeResourceManager resources;
    RecordingErrorReporter reporter;
    FakeZenthra zenthra;
    FakeArtNet artnet;
    std::vector<KeltoManager::Network::InterfaceEntry> interfaces;
    // The Zenthra controller the host functions reach: the fake unless a test sets another.
    KeltoManager::Zenthra::I_Zenthra* zenthraController = &zenthra;
    std::unique_ptr<KeltoManager::Lua::Lua> host;
    const Core core;
    const bool withServices;

    explicit LuaHostRig(bool withServices = true, Core core = Core::StandIn) : core(core), withServices(withServices)
    {
        resources.files.insert(QStringLiteral(":/scripts/keltomanager/keltocore.lua"), QString::fromLatin1(kDescribeFunction));
        KeltoManager::Lua::HostServices services;
        if (withServices) {
            services.zenthra = [this] { return zenthraController; };
            services.artnet = [this] { return &artnet; };
            services.interfaces = [this] { return interfaces; };
        }
        KeltoManager::Resource::I_ResourceManager* scripts = &resources;
        if (core == Core::Embedded)
            scripts = &KeltoManager::Resource::ResourceManager::instance();
        host = std::make_unique<KeltoManager::Lua::Lua>(scripts, reporter, services);
    }

    // The script of that name, made on first use.
    KeltoManager::Lua::I_LuaScript* script(const QString& name = QStringLiteral("main_deviceList"))
    {
        for (KeltoManager::Lua::I_LuaScript* existing : host->getScripts()) {
            if (existing->name() == name + QStringLiteral(".lua"))
                return existing;
        }
        KeltoManager::Lua::I_LuaScript* created = host->createScript(name);
        if (created && core == Core::Embedded)
            created->loadString(QString::fromLatin1(kDescribeFunction));
        return created;
    }

    // Registers the address with the host's handles as the Manager does when it hands a
    // device over, when the controllers the host reaches list it.
    void handOver(const void* address)
    {
        if (!withServices)
            return;
        KeltoManager::Lua::ScriptHandles& handles = host->handles();
        if (zenthraController) {
            for (KeltoManager::Zenthra::I_ZenthraDevice* node : *zenthraController->devices()) {
                if (node == address)
                    handles.addZenthraNode(node);
            }
        }
        for (KeltoManager::ArtNet::I_ArtNetDevice* device : artnet.devices()) {
            if (device == address)
                handles.addArtNetDevice(device);
        }
        for (KeltoManager::ArtNet::ArtRdmDevice* responder : artnet.rdmDevices()) {
            if (responder == address)
                handles.addResponder(responder, &artnet);
        }
    }

    // Makes `name` a global light userdata holding the address, as device events hand them.
    void setPointer(const char* name, const void* address, const QString& scriptName = QStringLiteral("main_deviceList"))
    {
        handOver(address);
        lua_State* state = script(scriptName)->state();
        lua_pushlightuserdata(state, const_cast<void*>(address));
        lua_setglobal(state, name);
    }

    // describe() of the expression's first value; "<failed>" when the chunk fails.
    QString eval(const QString& expression, const QString& scriptName = QStringLiteral("main_deviceList"))
    {
        KeltoManager::Lua::I_LuaScript* target = script(scriptName);
        if (!target->loadString(QStringLiteral("__result = describe(%1)").arg(expression)))
            return QStringLiteral("<failed>");
        return KeltoManager::Lua::LuaStack::globalText(target->state(), "__result");
    }
};

} // namespace KeltoTest
