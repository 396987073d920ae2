#pragma once

#include <QString>

namespace KeltoManager {

// The empty file that records that this program version has shown its change log.
class ChangeLogMarker {
public:
    ChangeLogMarker(const QString& folder, const QString& version);
    // The running version's marker in the system's temp folder.
    static ChangeLogMarker forRunningVersion();

    QString path() const { return markerPath; }
    // Called by the change-log window as it is about to show itself, and by nothing else:
    // true when the change log is to be shown now, because the marker was created by this
    // call or can be neither read nor created. Never follows or truncates an existing entry.
    bool claimShowing() const;

private:
    QString markerPath;
};

} // namespace KeltoManager
