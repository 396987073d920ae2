#pragma once

#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>

namespace KeltoManager::UI {

// The modal folder, file and question dialogs the windows open. Tests put a scripted
// implementation in place (Dialogs::setHandler), so nothing blocks on a dialog.
class I_Dialogs {
public:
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
