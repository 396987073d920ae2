#pragma once

#include <QObject>

namespace KeltoManager::UI::Private {

// Turns presses of the push buttons in list cells into the script event "ButtonPress".
class MCDProcessor : public QObject {
    Q_OBJECT
public:
    static MCDProcessor& instance();

public Q_SLOTS:
    // The sender is the pressed button.
    void buttonFieldPress();
};

} // namespace KeltoManager::UI::Private
