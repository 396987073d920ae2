#pragma once

#include "Logging/WarningLimiter.h"
#include "Lua/LuaScript/I_ErrorReporter.h"

#include <QQueue>
#include <QSet>

namespace KeltoManager::UI {

class I_Dialogs;

// Shows a Lua failure in a critical box titled "KeltoManager V2", then logs it at critical
// level. The box runs a nested event loop, and a failing handler fails again on every timer
// tick delivered inside it; so while a box is open further failures are only logged, and a
// failure already shown once (same script, function and text) is only logged from then on.
// A failure that repeats (a script without EventHandler, every 66 ms) is logged once per
// minute, not once per tick.
// A script's own box is an information box.
class ErrorReporter final : public Lua::I_ErrorReporter {
public:
    // Failures remembered as shown; the oldest is forgotten beyond that.
    static constexpr int kMaxRemembered = 256;

    // The boxes open in `dialogs`. An empty clock counts from the reporter's creation
    // (milliseconds, monotonic).
    explicit ErrorReporter(I_Dialogs& dialogs, Logging::WarningLimiter::Clock clock = {});

    void report(const Lua::ErrorReport& report) override;
    void showMessage(const QString& title, const QString& text) override;

private:
    void remember(const QString& key);

    I_Dialogs& dialogs;
    bool boxOpen = false;
    QSet<QString> shown;
    QQueue<QString> shownOrder; // oldest first
    Logging::WarningLimiter repeats;
};

} // namespace KeltoManager::UI
