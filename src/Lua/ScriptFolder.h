#pragma once

#include <QString>

// Scripts name files inside ":/scripts/" only; the host's include and file functions share
// this rule.
namespace KeltoManager::Lua::ScriptFolder {

// False for a name that could leave the folder: a ".." segment, a leading "/" or a "\".
bool holds(const QString& name);
// ":/scripts/" + name.
QString resourcePath(const QString& name);

} // namespace KeltoManager::Lua::ScriptFolder
