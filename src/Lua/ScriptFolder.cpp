/*
 * Checks script file names and builds their resource paths.
 */
#include "Lua/ScriptFolder.h"

#include <QStringList>

namespace KeltoManager::Lua::ScriptFolder {

bool holds(const QString& name)
{
    // Compares whole segments: "a/../b" is refused, "a..b" passes.
    return !name.startsWith(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && !name.split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

QString resourcePath(const QString& name) { return QStringLiteral(":/scripts/") + name; }

} // namespace KeltoManager::Lua::ScriptFolder
