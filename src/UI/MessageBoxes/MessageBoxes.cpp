/*
 * Shows critical, information and warning boxes through one shared function. Each kind has its own
 * handler slot, which its setter fills; when the slot holds a handler, that is called instead of
 * opening a box.
 */
#include "UI/MessageBoxes/MessageBoxes.h"

#include <QMessageBox>

namespace KeltoManager::UI {
namespace {

// A function-local static is created on first use, so a handler can be set before main starts
// without depending on initialization order.
MessageBoxes::Handler& criticalHandler()
{
    static MessageBoxes::Handler handler;
    return handler;
}

MessageBoxes::Handler& informationHandler()
{
    static MessageBoxes::Handler handler;
    return handler;
}

MessageBoxes::Handler& warningHandler()
{
    static MessageBoxes::Handler handler;
    return handler;
}

void show(const MessageBoxes::Handler& handler, QMessageBox::Icon icon, const QString& title, const QString& text)
{
    // The handler replaces the box entirely and runs before the caller continues, as the box
    // would.
    if (handler) {
        handler(title, text);
        return;
    }
    QMessageBox box(icon, title, text, QMessageBox::Ok);
    // Addresses, paths and names in a box are there to be copied.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Doesn't return until the user closes the box.
    box.exec();
}

} // namespace

void MessageBoxes::critical(const QString& title, const QString& text)
{
    show(criticalHandler(), QMessageBox::Critical, title, text);
}

void MessageBoxes::setCriticalHandler(Handler handler) { criticalHandler() = std::move(handler); }

void MessageBoxes::information(const QString& title, const QString& text)
{
    show(informationHandler(), QMessageBox::Information, title, text);
}

void MessageBoxes::setInformationHandler(Handler handler) { informationHandler() = std::move(handler); }

void MessageBoxes::warning(const QString& title, const QString& text)
{
    show(warningHandler(), QMessageBox::Warning, title, text);
}

void MessageBoxes::setWarningHandler(Handler handler) { warningHandler() = std::move(handler); }

} // namespace KeltoManager::UI
