#include "UI/MessageBoxes/MessageBoxes.h"

#include <QMessageBox>

namespace KeltoManager::UI {
namespace {

MessageBoxes::Handler& criticalHandler()
{
    static MessageBoxes::Handler handler;
    return handler;
}

} // namespace

void MessageBoxes::critical(const QString& title, const QString& text)
{
    if (criticalHandler()) {
        criticalHandler()(title, text);
        return;
    }
    QMessageBox::critical(nullptr, title, text, QMessageBox::Ok);
}

void MessageBoxes::setCriticalHandler(Handler handler) { criticalHandler() = std::move(handler); }

} // namespace KeltoManager::UI
