#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

namespace KeltoManager {

// The open universe window, if any.
class WindowModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString windowTitle READ windowTitle WRITE setWindowTitle NOTIFY WindowTitleChanged)
public:
    static WindowModel& instance();

    // Null when no window is open.
    QObject* window() const { return openWindow; }
    void setWindow(QObject* window) { openWindow = window; }

    QString windowTitle() const { return title; }
    void setWindowTitle(const QString& windowTitle);

public Q_SLOTS:
    // Deletes the open window.
    void Delete();

Q_SIGNALS:
    void WindowTitleChanged(const KeltoManager::WindowModel* model);

private:
    // Guarded: a window deleted by anyone else must not be deleted twice.
    QPointer<QObject> openWindow;
    QString title;
};

} // namespace KeltoManager
