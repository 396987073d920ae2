#pragma once

#include <QString>

namespace KeltoManager::UI {

// Gives the widgets their look: fonts, widget style and the theme's style sheet.
class I_ThemeManager {
public:
    // 1 installs the dark style sheet; 0 (light) is not made yet; others do nothing.
    virtual void setTheme(int theme) = 0;
    virtual ~I_ThemeManager() = default;
    // The theme's main style sheet followed by its ".css" files, in name order ignoring case.
    // False (logged) when the main file or the folder is missing; what was read stays in `out`.
    virtual bool loadTheme(const QString& name, QString& out) = 0;
};

} // namespace KeltoManager::UI
