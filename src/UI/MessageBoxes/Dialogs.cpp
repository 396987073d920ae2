#include "UI/MessageBoxes/Dialogs.h"

namespace KeltoManager::UI {
namespace {

class SystemDialogs final : public I_Dialogs {
public:
    QString existingDirectory(QWidget* parent, const QString& caption, const QString& folder,
                              QFileDialog::Options options) override
    {
        return QFileDialog::getExistingDirectory(parent, caption, folder, options);
    }
    QStringList openFileNames(QWidget* parent, const QString& caption, const QString& folder, const QString& filter) override
    {
        return QFileDialog::getOpenFileNames(parent, caption, folder, filter);
    }
    QString openFileName(QWidget* parent, const QString& caption, const QString& folder, const QString& filter) override
    {
        return QFileDialog::getOpenFileName(parent, caption, folder, filter);
    }
    QString saveFileName(QWidget* parent, const QString& caption, const QString& startName, const QString& filter) override
    {
        return QFileDialog::getSaveFileName(parent, caption, startName, filter);
    }
    QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton) override
    {
        return QMessageBox::question(parent, title, text, buttons, defaultButton);
    }
};

I_Dialogs*& installed()
{
    static I_Dialogs* handler = nullptr;
    return handler;
}

} // namespace

I_Dialogs& Dialogs::get()
{
    static SystemDialogs system;
    I_Dialogs* handler = installed();
    return handler ? *handler : system;
}

void Dialogs::setHandler(I_Dialogs* handler) { installed() = handler; }

} // namespace KeltoManager::UI
