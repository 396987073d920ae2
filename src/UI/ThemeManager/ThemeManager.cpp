/*
 * Joins a theme's style sheets into one string and hands it to the application on request. The
 * constructor reads the dark theme once, so setTheme(Dark) only installs the text already held.
 * The resource manager is kept as a plain pointer and must outlive this object, because loadTheme
 * uses it on each call.
 */
#include "UI/ThemeManager/ThemeManager.h"

#include "Logging/Logging.h"
#include "Resource/I_ResourceManager.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QStyleFactory>

namespace KeltoManager::UI {
namespace {

const char* const kChannel = "THEMEMANAGER";
const char* const kThemeRoot = ":/stylesheets/themes/";
// The style sheets name the monospace font by its former family name; the font embedded
// under that file name is its successor, registered under the new name.
const char* const kFormerMonospaceFamily = "Droid Sans Mono";

} // namespace

ThemeManager::ThemeManager(Resource::I_ResourceManager* resources) : resources(resources)
{
    const QStringList monospace = registerFont("Droid", resources->resolvePath(QStringLiteral(":/fonts/DroidSansMono.ttf")));
    // The emptiness test also guards first(), which needs a non-empty list.
    if (!monospace.isEmpty() && !monospace.contains(QLatin1String(kFormerMonospaceFamily)))
        QFont::insertSubstitution(QLatin1String(kFormerMonospaceFamily), monospace.first());
    registerFont("SCP", resources->resolvePath(QStringLiteral(":/fonts/SCP_SB_NS.ttf")));
    loadTheme(QStringLiteral("dark"), darkStyleSheet);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

QStringList ThemeManager::registerFont(const char* label, const QString& path)
{
    KM_CORE_LOG(spdlog::level::info, "LOADING FONT {0}", label);
    // addApplicationFont gives -1 for a font it cannot load, and the family list for that id is
    // empty, so one test covers the failure.
    const QStringList families = QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(path));
    if (families.isEmpty())
        KM_ERROR(kChannel, "Failed to register font {0}", path);
    return families;
}

void ThemeManager::setTheme(int theme)
{
    switch (theme) {
    case Light:
        KM_WARN(kChannel, "Light style not implemented yet");
        break;
    case Dark:
        // This replaces the application's previous style sheet, so repeated calls do not add up.
        qApp->setStyleSheet(darkStyleSheet);
        break;
    default:
        break;
    }
}

bool ThemeManager::loadTheme(const QString& name, QString& out)
{
    // For "dark" the folder is ":/stylesheets/themes/dark" and the main file in it
    // "ui_theme_dark_Main.main_css". The main file is read first; if that fails, the folder is not
    // read.
    const QString folder = QLatin1String(kThemeRoot) + name;
    const QString mainFile = folder + QStringLiteral("/ui_theme_") + name + QStringLiteral("_Main.main_css");
    // The main file's extension keeps it out of the "*.css" files that follow it.
    const bool loaded = resources->loadString(resources->resolvePath(mainFile), out)
                        && resources->loadStrings(resources->resolvePath(folder), QStringLiteral("*.css"), out);
    if (!loaded) {
        KM_ERROR(kChannel, "Failed to load theme \"{0}\"", name);
        return false;
    }
    KM_INFO(kChannel, "Loaded theme {0}", name);
    return true;
}

} // namespace KeltoManager::UI
