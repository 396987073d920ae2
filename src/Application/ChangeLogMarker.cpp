#include "Application/ChangeLogMarker.h"

#include <QFile>
#include <QFileInfo>

namespace KeltoManager {

ChangeLogMarker::ChangeLogMarker(const QString& folder, const QString& version)
    : markerPath(folder + QLatin1Char('/') + version + QStringLiteral(".zt2"))
{
}

bool ChangeLogMarker::claimFirstStart() const
{
    QFile existing(markerPath);
    if (existing.open(QIODevice::ReadOnly))
        return false;

    // NewOnly refuses any existing entry, a planted symlink included.
    QFile created(markerPath);
    if (created.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return true;

    const QFileInfo entry(markerPath);
    return !(entry.exists() || entry.isSymLink());
}

} // namespace KeltoManager
