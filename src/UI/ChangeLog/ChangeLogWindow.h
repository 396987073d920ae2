#pragma once

#include <QDialog>
#include <QStringList>

class QTextEdit;
class QTimer;

namespace KeltoManager {
class ChangeLogMarker;
}

namespace KeltoManager::Resource {
class I_ResourceManager;
}

namespace KeltoManager::UI {

// The program's change log: the pages of ":/changelog/" joined oldest first in one
// read-only view that opens scrolled to its end, where the newest version stands.
class ChangeLogWindow : public QDialog {
    Q_OBJECT
public:
    // Always top-level.
    explicit ChangeLogWindow(Resource::I_ResourceManager* resources);

    // The start-up's showing: a window that deletes itself when closed, shown when the
    // marker says this version has not shown its change log yet; null otherwise.
    static ChangeLogWindow* showOncePerVersion(const ChangeLogMarker& marker, Resource::I_ResourceManager* resources);

    // The page files among `names` in the order they are shown: by the number before the
    // first "_", a later name with the same number in place of the earlier; names that do
    // not start with a number are no pages.
    static QStringList pageOrder(QStringList names);

private Q_SLOTS:
    void scrollToNewest();

private:
    QTextEdit* textEdit;
    QTimer* scrollTimer;
};

} // namespace KeltoManager::UI
