#pragma once

class QObject;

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

    // Creates the window in the process-wide QML engine and records it in the WindowModel.
    // Null (logged) when the QML cannot be loaded. Null resources stand for the process-wide
    // resource manager.
    static QObject* CreateWindowComponent(Resource::I_ResourceManager* resources = nullptr);
};

} // namespace KeltoManager
