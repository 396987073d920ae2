#pragma once

#include "UI/MessageBoxes/I_Dialogs.h"

namespace KeltoManager::UI {

// Where windows get their dialogs: the system's own unless a handler is installed.
class Dialogs {
public:
    static I_Dialogs& get();
    // Not owned; null restores the system's dialogs.
    static void setHandler(I_Dialogs* handler);
};

} // namespace KeltoManager::UI
