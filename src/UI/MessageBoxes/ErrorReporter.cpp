/*
 * Turns a reported Lua failure into a box, a log line, both or neither. The box and the log are
 * decided independently: the set of shown keys governs the first, the limiter the second.
 */
#include "UI/MessageBoxes/ErrorReporter.h"

#include "Logging/Logging.h"
#include "UI/MessageBoxes/I_Dialogs.h"

namespace KeltoManager::UI {

using Lua::ErrorReport;

ErrorReporter::ErrorReporter(I_Dialogs& dialogs, Logging::WarningLimiter::Clock clock)
    : dialogs(dialogs), repeats(std::move(clock))
{
}

void ErrorReporter::report(const ErrorReport& report)
{
    // Keeps the joined fields apart: without it "ab" + "c" and "a" + "bc" would give the same key.
    const QChar separator(0x1f);
    const QString key = report.script + separator + report.function + separator + report.text;
    // Decided before the box, so the line of the failure that opened it is the one written.
    const bool log = repeats.allow(key, 0);

    if (report.display == ErrorReport::Display::BoxAndLog && !boxOpen && !shown.contains(key)) {
        // Both marks are set before the box opens, because its event loop can call report again.
        remember(key);
        boxOpen = true;
        dialogs.critical(QStringLiteral("KeltoManager V2"), report.text);
        boxOpen = false;
    }

    if (!log)
        return;
    const auto logger = Logging::getLogger(report.channel);
    if (logger->should_log(spdlog::level::critical))
        logger->log(report.origin, spdlog::level::critical, "{}", report.text);
    logger->flush();
}

void ErrorReporter::showMessage(const QString& title, const QString& text) { dialogs.information(title, text); }

// Expects a key not yet in the set. The 257th key pushes out the first, whose failure may then
// open a box again.
void ErrorReporter::remember(const QString& key)
{
    shown.insert(key);
    shownOrder.enqueue(key);
    if (shownOrder.size() > kMaxRemembered)
        shown.remove(shownOrder.dequeue());
}

} // namespace KeltoManager::UI
