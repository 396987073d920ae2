#include "ArtNet/Device/ArtRdmDevice.h"
#include "Logging/Logging.h"
#include "Lua/Lua.h"
#include "Lua/LuaScript/I_LuaScript.h"
#include "Lua/LuaScript/LuaStack.h"
#include "Manager/Manager.h"
#include "common/FakeArtNet.h"
#include "common/FakeResourceManager.h"
#include "common/RecordingErrorReporter.h"

#include <QThread>
#include <QtTest>

#include <lua.hpp>

#include <memory>
#include <vector>

using KeltoManager::ArtNet::ArtRdmDevice;
using KeltoManager::ArtNet::I_ArtNetDevice;
using KeltoManager::Manager;

namespace {

constexpr int kResponders = 5000;

// The Art-Net device list script ignores responder events; its handler only dispatches on
// the event name, and counts its calls. The other main scripts get the same text.
const char* const kMainScript = R"(
local handlers = {}
calls = 0
function main(arguments) end
function init() end
function EventHandler(event, ...)
  calls = calls + 1
  local handler = handlers[event]
  if handler then handler(...) end
end
)";

} // namespace

// One 100 ms ageing tick in which each of 5,000 RDM responders reports offline, forwarded by
// the Manager to main_artnetDeviceList. The figure is the time one tick takes, against its
// 100 ms budget.
class BenchManager : public QObject {
    Q_OBJECT

    KeltoTest::FakeResourceManager resources;
    KeltoTest::RecordingErrorReporter reporter;
    KeltoTest::FakeArtNet artnet;
    std::unique_ptr<KeltoManager::Lua::Lua> lua;
    std::unique_ptr<Manager> manager;
    std::vector<std::unique_ptr<ArtRdmDevice>> responders;
    I_ArtNetDevice* node = reinterpret_cast<I_ArtNetDevice*>(quintptr(0x1000));

private Q_SLOTS:
    void initTestCase()
    {
        KeltoManager::Logging::initLogging(false);
        resources.files.insert(QStringLiteral(":/scripts/keltomanager/keltocore.lua"), QString());
        resources.files.insert(QStringLiteral(":/scripts/regex.lua"), QString());
        for (const char* name : { "main_deviceList", "main_deviceListSidePanel", "main_artnetDeviceList" })
            resources.files.insert(QStringLiteral(":/scripts/%1.lua").arg(QLatin1String(name)), QString::fromLatin1(kMainScript));
        lua = std::make_unique<KeltoManager::Lua::Lua>(&resources, reporter);
        Manager::Controllers controllers;
        controllers.artnet = [this] { return &artnet; };
        manager = std::make_unique<Manager>(lua.get(), controllers);
        for (int i = 0; i < kResponders; ++i)
            responders.push_back(std::make_unique<ArtRdmDevice>(QByteArray(6, char(i))));
    }

    void cleanupTestCase()
    {
        manager.reset();
        lua.reset();
        QVERIFY2(reporter.reports.isEmpty(), qPrintable(reporter.texts().join(QLatin1Char('\n'))));
    }

    // EventHandler calls the Art-Net list script has seen.
    lua_Integer scriptCalls()
    {
        lua_State* state = lua->getScriptByName(QStringLiteral("main_artnetDeviceList"))->state();
        return KeltoManager::Lua::LuaStack::globalText(state, "calls").toLongLong();
    }

    void offlineTickOnTheGuiThread()
    {
        const lua_Integer before = scriptCalls();
        QBENCHMARK {
            for (const auto& responder : responders)
                emit artnet.ArtRDMDeviceOffline(responder.get(), node);
        }
        QVERIFY(scriptCalls() - before >= kResponders);
    }

    // The USB road: a worker thread emits, the GUI thread runs the queued calls.
    void offlineTickFromAWorkerThread()
    {
        const lua_Integer before = scriptCalls();
        QBENCHMARK {
            std::unique_ptr<QThread> worker(QThread::create([this] {
                for (const auto& responder : responders)
                    emit artnet.ArtRDMDeviceOffline(responder.get(), node);
            }));
            worker->start();
            worker->wait();
            // Every queued call is posted once the worker ends; run them all.
            QCoreApplication::sendPostedEvents(manager.get(), QEvent::MetaCall);
        }
        QVERIFY(scriptCalls() - before >= kResponders);
    }
};

QTEST_GUILESS_MAIN(BenchManager)
#include "bench_Manager.moc"
