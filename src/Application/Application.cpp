#include "Application/Application.h"

#include "ArtNet/ArtNet.h"
#include "Logging/Logging.h"
#include "Lua/Lua.h"
#include "Manager/Manager.h"
#include "Network/InterfaceController.h"
#include "Resource/ResourceManager.h"
#include "UI/ThemeManager/ThemeManager.h"
#include "Zenthra/Zenthra.h"
#include "sACN/sACN.h"

#include <QCommandLineParser>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QSurfaceFormat>

#include <cstdlib>

static void registerEmbeddedResources() { Q_INIT_RESOURCE(keltoresources); }

namespace KeltoManager {

bool readOnlyMode = false;
QQmlApplicationEngine* qmlEngine = nullptr;

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    const QCommandLineOption logOption(QStringList{ QStringLiteral("log"), QStringLiteral("l") },
                                       QCoreApplication::translate("Application", "Log to file"));
    const QCommandLineOption luaExecOption(QStringList{ QStringLiteral("luaexec"), QStringLiteral("x") },
                                           QCoreApplication::translate("Lua Environment", "Show LuaExec window"));
    const QCommandLineOption readOnlyOption(QStringList{ QStringLiteral("readonly"), QStringLiteral("r") },
                                            QCoreApplication::translate("Application", "Read Only mode"));
    QCommandLineParser parser;
    parser.addOption(logOption);
    parser.addOption(luaExecOption);
    parser.addOption(readOnlyOption);
    parser.process(*this);

    readOnlyMode = parser.isSet(readOnlyOption);
    luaExecRequested = parser.isSet(luaExecOption);

    Logging::initLogging(parser.isSet(logOption));
    KM_CORE_LOG(spdlog::level::info, "Initialized Logging!");

    registerEmbeddedResources();
    KM_CORE_LOG(spdlog::level::info, "Initializing Application");

    Network::InterfaceController::Init();

    Resource::ResourceManager& resources = Resource::ResourceManager::instance();
    Lua::Lua& lua = Lua::Lua::instance(&resources);
    Manager::Controllers controllers;
    controllers.zenthra = [] { return Zenthra::Zenthra::instance(); };
    controllers.artnet = [] { return &ArtNet::ArtNet::instance(); };
    controllers.sacn = [] { return &sACN::sACN::instance(); };
    Manager::instance(&lua, controllers);
    // Statics are destroyed at exit in the reverse order of their making: the controllers, made
    // by the Manager after the host, would go before the host closes its states. This runs
    // before any of them goes, so finalizers that call host functions find the controllers.
    std::atexit([] { Lua::Lua::instance().closeScripts(); });

    QSurfaceFormat format;
    format.setSamples(8);
    QSurfaceFormat::setDefaultFormat(format);

    qmlEngine = new QQmlApplicationEngine(this);
    qmlEngine->rootContext()->setContextProperty(QStringLiteral("__DEBUG"), false);
}

int Application::run()
{
    KM_CORE_LOG(spdlog::level::info, "Resolving Application/MainWindow");
    UI::ThemeManager::instance(&Resource::ResourceManager::instance()).setTheme(UI::ThemeManager::Dark);
    KM_CORE_LOG(spdlog::level::info, "showing window");

    // The change log is shown once per version by its window, which claims the marker as it
    // opens (ChangeLogMarker::forRunningVersion); with no such window, nothing may claim it.

    return exec();
}

} // namespace KeltoManager
