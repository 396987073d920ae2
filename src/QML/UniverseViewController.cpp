/*
 * Supplies QML with the tab names, built once at construction, and holds the selected universe.
 * The single instance also passes the request to close the window on to WindowModel.
 */
#include "QML/UniverseViewController.h"

#include "QML/WindowModel.h"

#include <QQmlEngine>

namespace KeltoManager {

UniverseViewController::UniverseViewController()
{
    tabNames.reserve(kTabCount);
    // Tab 0 reads "0 - 63", tab 1 "64 - 127" and the last, 999, "63936 - 63999".
    for (int i = 0; i < kTabCount; ++i)
        tabNames.append(QStringLiteral("%1 - %2").arg(kUniversesPerTab * i).arg(kUniversesPerTab * i + kUniversesPerTab - 1));
}

QObject* UniverseViewController::provide(QQmlEngine*, QJSEngine*)
{
    // The static initialiser runs once, so repeated requests do not add a second connection.
    static UniverseViewController* controller = [] {
        static UniverseViewController instance;
        // The engine would otherwise delete the process-wide instance with itself.
        QQmlEngine::setObjectOwnership(&instance, QQmlEngine::CppOwnership);
        connect(&instance, &UniverseViewController::deleteWindow, &WindowModel::instance(), &WindowModel::Delete,
                Qt::QueuedConnection);
        return &instance;
    }();
    return controller;
}

void UniverseViewController::setSelectedUniverse(int universe)
{
    if (universe == selected)
        return;
    selected = universe;
    emit SelectedUniverseChanged();
}

} // namespace KeltoManager
