#pragma once

#include <QString>

namespace KeltoManager {

// The empty file that records that this program version has shown its change log.
class ChangeLogMarker {
public:
    ChangeLogMarker(const QString& folder, const QString& version);

    QString path() const { return markerPath; }
    // True when the change log should be shown: the marker was created now, or it can be
    // neither read nor created. Never follows or truncates an existing entry.
    bool claimFirstStart() const;

private:
    QString markerPath;
};

} // namespace KeltoManager
