#pragma once

#include "Lua/LuaScript/I_ErrorReporter.h"

#include <QSet>

namespace KeltoManager::Lua {

// Shows a Lua failure in a critical box titled "KeltoManager V2", then logs it at critical
// level. The box runs a nested event loop, and a failing handler fails again on every timer
// tick delivered inside it; so while a box is open further failures are only logged, and a
// failure already shown once (same script, function and text) is only logged from then on.
class ErrorReporter final : public I_ErrorReporter {
public:
    static ErrorReporter& instance();

    void report(const ErrorReport& report) override;

private:
    bool boxOpen = false;
    QSet<QString> shown;
};

} // namespace KeltoManager::Lua
