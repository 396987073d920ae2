/*
 * Holds the process-wide record of the open window and its title, created on first use.
 */
#include "QML/WindowModel.h"

namespace KeltoManager {

WindowModel& WindowModel::instance()
{
    static WindowModel model;
    return model;
}

void WindowModel::setWindowTitle(const QString& windowTitle)
{
    if (windowTitle == title)
        return;
    title = windowTitle;
    emit WindowTitleChanged(this);
}

void WindowModel::Delete()
{
    // Deleting null does nothing, so no open window is needed.
    delete openWindow.data();
    openWindow = nullptr;
}

} // namespace KeltoManager
