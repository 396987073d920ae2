#pragma once

class QObject;
class QQmlEngine;

namespace KeltoManager::Resource {
class I_ResourceManager;
}

namespace KeltoManager {

// Makes the QML universe window.
class ViewFactory {
public:
    // Registers the QML modules the window imports, KeltoManager.UniverseViewController and
    // KeltoManager.Theme; once, before the first window.
    static void registerQmlTypes(Resource::I_ResourceManager& resources);

    // Creates the window in `engine` and records it in the WindowModel. Null (logged) when
    // there is no engine or the QML cannot be loaded.
    static QObject* CreateWindowComponent(QQmlEngine* engine, Resource::I_ResourceManager* resources);
};

} // namespace KeltoManager
