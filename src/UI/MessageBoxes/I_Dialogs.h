#pragma once

#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>

namespace KeltoManager::UI {

// The modal boxes and the folder, file and question dialogs the program opens. Tests put a
// scripted implementation in place (Dialogs::setHandler), so nothing blocks on a dialog.
class I_Dialogs {
public:
    // Modal boxes without parent and with an OK button, their text selectable.
    virtual void critical(const QString& title, const QString& text) = 0;
    virtual void information(const QString& title, const QString& text) = 0;
    virtual void warning(const QString& title, const QString& text) = 0;
    // Empty when cancelled.
    virtual QString existingDirectory(QWidget* parent, const QString& caption, const QString& folder,
                                      QFileDialog::Options options) = 0;
    // Empty when cancelled; otherwise in the order the dialog gives them.
    virtual QStringList openFileNames(QWidget* parent, const QString& caption, const QString& folder,
                                      const QString& filter) = 0;
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& folder,
                                 const QString& filter) = 0;
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& startName,
                                 const QString& filter) = 0;
    // The button pressed. `defaultButton` is the one Enter presses (NoButton: the box's choice).
    virtual QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton = QMessageBox::NoButton) = 0;
    virtual ~I_Dialogs() = default;
};

} // namespace KeltoManager::UI
