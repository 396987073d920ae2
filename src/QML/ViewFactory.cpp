/*
 * Registers the singletons that the universe window's QML imports, then builds the window from a
 * QML resource. Registration has to come first, since the engine resolves imports while it loads
 * the window's file. The created object, or null after a failed load, goes to the WindowModel
 * singleton and back to the caller.
 */
#include "QML/ViewFactory.h"

#include "Logging/Logging.h"
#include "QML/UniverseViewController.h"
#include "QML/WindowModel.h"
#include "Resource/I_ResourceManager.h"

#include <QQmlEngine>
#include <QQmlComponent>
#include <QUrl>

namespace KeltoManager {
namespace {

// A resource path (":/...") as the URL the QML engine loads it from.
QUrl resourceUrl(Resource::I_ResourceManager& resources, const QString& path)
{
    // The path keeps its leading colon, so one that resolves to ":/QML/Colors.qml" becomes
    // "qrc:/QML/Colors.qml".
    return QUrl(QStringLiteral("qrc") + resources.resolvePath(path));
}

QString errorText(const QQmlComponent& component)
{
    QStringList lines;
    for (const QQmlError& error : component.errors())
        lines.append(error.toString());
    return lines.join(QLatin1Char('\n'));
}

} // namespace

void ViewFactory::registerQmlTypes(Resource::I_ResourceManager& resources)
{
    qmlRegisterSingletonType<UniverseViewController>("KeltoManager.UniverseViewController", 1, 0,
                                                     "UniverseViewController", &UniverseViewController::provide);
    qmlRegisterSingletonType(resourceUrl(resources, QStringLiteral(":/QML/Colors.qml")), "KeltoManager.Theme", 1, 0,
                             "Colors");
}

QObject* ViewFactory::CreateWindowComponent(QQmlEngine* engine, Resource::I_ResourceManager* resources)
{
    if (!engine) {
        KM_CORE_LOG(spdlog::level::err, "No QML engine for the universe window");
        return nullptr;
    }
    QQmlComponent component(engine,
                            resourceUrl(*resources, QStringLiteral(":/QML/UniverseView/UniverseView.qml")));
    QObject* window = nullptr;
    // Nothing waits for a component that is still loading: that state takes the failure branch
    // too, with the warning but no error text.
    if (component.isReady()) {
        window = component.create();
        if (!window)
            KM_CORE_LOG(spdlog::level::err, "The universe window could not be created: {0}", errorText(component));
    } else {
        KM_CORE_LOG(spdlog::level::warn, "COMPONENT WAS NOT READY");
        if (component.isError())
            KM_CORE_LOG(spdlog::level::err, "{0}", errorText(component));
    }
    // Also reached with null after a failure, which makes the model forget an earlier window
    // without deleting it.
    WindowModel::instance().setWindow(window);
    return window;
}

} // namespace KeltoManager
