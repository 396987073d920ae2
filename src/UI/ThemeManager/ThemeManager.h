#pragma once

#include "UI/ThemeManager/I_ThemeManager.h"

#include <QStringList>

namespace KeltoManager::Resource {
class I_ResourceManager;
}

namespace KeltoManager::UI {

class ThemeManager final : public I_ThemeManager {
public:
    enum Theme { Light = 0, Dark = 1 };


    // Registers the fonts, loads the dark theme and selects the Fusion style; installs no
    // style sheet.
    explicit ThemeManager(Resource::I_ResourceManager* resources);
    ThemeManager(const ThemeManager&) = delete;
    ThemeManager& operator=(const ThemeManager&) = delete;

    void setTheme(int theme) override;
    bool loadTheme(const QString& name, QString& out) override;

private:
    // The font's families; empty (logged) when it cannot be registered.
    static QStringList registerFont(const char* label, const QString& path);

    QString darkStyleSheet;
    Resource::I_ResourceManager* resources;
};

} // namespace KeltoManager::UI
