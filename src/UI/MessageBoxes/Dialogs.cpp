/*
 * Supplies the dialogs that windows ask for through I_Dialogs. Dialogs::get returns the installed
 * handler, or else a shared implementation that opens Qt's own boxes and file dialogs. The choice
 * is made at each call of get, so a reference obtained earlier keeps pointing to the handler of
 * that time.
 */
#include "UI/MessageBoxes/Dialogs.h"

namespace KeltoManager::UI {
namespace {

// Blocks in a nested event loop until the box is closed, so timers and other events still run
// meanwhile. The result is dropped, as OK is the one button.
void showBox(QMessageBox::Icon icon, const QString& title, const QString& text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok);
    // Addresses, paths and names in a box are there to be copied.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.exec();
}

// Holds no state, which lets a single instance serve all callers.
class SystemDialogs final : public I_Dialogs {
public:
    void critical(const QString& title, const QString& text) override { showBox(QMessageBox::Critical, title, text); }
    void information(const QString& title, const QString& text) override
    {
        showBox(QMessageBox::Information, title, text);
    }
    void warning(const QString& title, const QString& text) override { showBox(QMessageBox::Warning, title, text); }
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

// Returns a reference to the pointer itself, so setHandler can assign through it. Null means that
// no handler is installed.
I_Dialogs*& installed()
{
    static I_Dialogs* handler = nullptr;
    return handler;
}

} // namespace

// The static object lives until the program ends, so the reference stays valid; with a handler, it
// is valid as long as the handler's owner keeps it.
I_Dialogs& Dialogs::get()
{
    static SystemDialogs system;
    I_Dialogs* handler = installed();
    return handler ? *handler : system;
}

void Dialogs::setHandler(I_Dialogs* handler) { installed() = handler; }

} // namespace KeltoManager::UI
