#include "Application/ChangeLogMarker.h"

#include "Application/Application.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace KeltoManager {

ChangeLogMarker::ChangeLogMarker(const QString& folder, const QString& version)
    : markerPath(folder + QLatin1Char('/') + version + QStringLiteral(".zt2"))
{
}

ChangeLogMarker ChangeLogMarker::forRunningVersion()
{
    return ChangeLogMarker(QDir::tempPath(), QString::fromLatin1(kProgramVersion));
}

bool ChangeLogMarker::claimShowing() const
{
    QFile existing(markerPath);
    if (existing.open(QIODevice::ReadOnly))
        return false;

    // NewOnly refuses any existing entry, a planted symlink included.
    QFile created(markerPath);
    if (created.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return true;

    // exists() alone reports a dangling symlink as absent. With no entry at all, as in an
    // unwritable folder, the log shows again.
    const QFileInfo entry(markerPath);
    return !(entry.exists() || entry.isSymLink());
}

} // namespace KeltoManager
