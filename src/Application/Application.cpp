/*
 * Starts the program and runs its event loop. The constructor reads the command line, then brings
 * up logging, embedded resources, the network layer, the shared services and the QML engine, in
 * that order. run() builds the main window from those services, adds the change log and, if asked,
 * a Lua console, and blocks until the loop ends. readOnlyMode and qmlEngine are globals that the
 * constructor sets and the service builders use, so the Application must be complete before the
 * main window's services are put together.
 */
#include "Application/Application.h"

#include "Application/ChangeLogMarker.h"
#include "Application/ProcessServices.h"
#include "ArtNet/ArtNet.h"
#include "Logging/Logging.h"
#include "Lua/Lua.h"
#include "Manager/Manager.h"
#include "Network/InterfaceController.h"
#include "Network/SocketController.h"
#include "QML/ViewFactory.h"
#include "Resource/ResourceManager.h"
#include "UI/ChangeLog/ChangeLogWindow.h"
#include "UI/LuaExec/LuaExecDialog.h"
#include "UI/Main/MainWindow.h"
#include "UI/MessageBoxes/Dialogs.h"
#include "UI/ThemeManager/ThemeManager.h"
#include "Zenthra/Zenthra.h"
#include "sACN/sACN.h"

#include <QCommandLineParser>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QSurfaceFormat>

#include <cstdlib>
#include <memory>

// Stays at global scope: Q_INIT_RESOURCE declares an external function, which inside KeltoManager
// would name a different symbol and fail to link.
static void registerEmbeddedResources() { Q_INIT_RESOURCE(keltoresources); }

namespace KeltoManager {

bool readOnlyMode = false;
QQmlApplicationEngine* qmlEngine = nullptr;

void showBindFailure(quint16 port)
{
    UI::Dialogs::get().critical(QStringLiteral("Manager V2"), QStringLiteral("Couldn't bind socket %1").arg(port));
}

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
    // An unknown option prints an error and ends the process here, before logging or any service
    // is up.
    parser.process(*this);

    readOnlyMode = parser.isSet(readOnlyOption);
    luaExecRequested = parser.isSet(luaExecOption);

    Logging::initLogging(parser.isSet(logOption));
    KM_CORE_LOG(spdlog::level::info, "Initialized Logging!");

    registerEmbeddedResources();
    KM_CORE_LOG(spdlog::level::info, "Initializing Application");

    Network::InterfaceController::Init();
    // Installed before the services are made: the Art-Net controller opens its socket while it is
    // constructed, so a handler set later would miss that failure.
    Network::SocketController::setBindFailureHandler(showBindFailure);

    Resource::ResourceManager& resources = Resource::ResourceManager::instance();
    // Called for its side effect: the first call builds the Lua host and then the Manager, which
    // the main window's services rely on.
    ProcessServices::manager();
    // Statics are destroyed at exit in the reverse order of their making: the controllers, made
    // by the Manager after the host, would go before the host closes its states. This runs
    // before any of them goes, so finalizers that call host functions find the controllers.
    std::atexit([] { ProcessServices::luaHost().closeScripts(); });

    QSurfaceFormat format;
    format.setSamples(8);
    // Applies to surfaces made afterwards, so it comes before the QML engine and the windows.
    QSurfaceFormat::setDefaultFormat(format);

    qmlEngine = new QQmlApplicationEngine(this);
    qmlEngine->rootContext()->setContextProperty(QStringLiteral("__DEBUG"), false);
    ViewFactory::registerQmlTypes(resources);
}

int Application::run()
{
    KM_CORE_LOG(spdlog::level::info, "Resolving Application/MainWindow");
    const auto mainWindow = std::make_shared<UI::MainWindow>(ProcessServices::mainWindowServices());
    ProcessServices::themeManager().setTheme(UI::ThemeManager::Dark);
    KM_CORE_LOG(spdlog::level::info, "showing window");
    mainWindow->show();

    // Closing the main window ends the process; closing any other window must not.
    setQuitOnLastWindowClosed(false);
    const QPointer<UI::ChangeLogWindow> changeLog =
        UI::ChangeLogWindow::showOncePerVersion(ChangeLogMarker::forRunningVersion(), &Resource::ResourceManager::instance());
    std::unique_ptr<UI::LuaExecDialog> luaConsole;
    if (luaExecRequested) {
        luaConsole = std::make_unique<UI::LuaExecDialog>(&ProcessServices::luaHost());
        luaConsole->show();
    }

    const int exitCode = exec();
    // If the window is already gone, the QPointer reads null and this does nothing.
    delete changeLog;
    return exitCode;
}

} // namespace KeltoManager
