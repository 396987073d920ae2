#pragma once

#include <QString>

#include <functional>

namespace KeltoManager::UI {

// Modal boxes shown to the user, their text selectable. Tests install a handler, so nothing
// blocks on a box.
class MessageBoxes {
public:
    using Handler = std::function<void(const QString& title, const QString& text)>;

    // A modal critical box without parent and with an OK button.
    static void critical(const QString& title, const QString& text);
    // An empty handler restores the real box.
    static void setCriticalHandler(Handler handler);
    // A modal information box without parent and with an OK button.
    static void information(const QString& title, const QString& text);
    static void setInformationHandler(Handler handler);
    // A modal warning box without parent and with an OK button.
    static void warning(const QString& title, const QString& text);
    static void setWarningHandler(Handler handler);
};

} // namespace KeltoManager::UI
