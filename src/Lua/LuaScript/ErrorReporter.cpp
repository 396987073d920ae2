/*
 * Builds one key per failure and uses it twice: to decide whether a box opens, and to limit how
 * often the same line is logged.
 */
#include "Lua/LuaScript/ErrorReporter.h"

#include "Logging/Logging.h"
#include "UI/MessageBoxes/MessageBoxes.h"

namespace KeltoManager::Lua {

ErrorReporter& ErrorReporter::instance()
{
    static ErrorReporter reporter;
    return reporter;
}

ErrorReporter::ErrorReporter(Logging::WarningLimiter::Clock clock) : repeats(std::move(clock)) {}

void ErrorReporter::report(const ErrorReport& report)
{
    // Keeps the parts apart, so "ab" with "c" and "a" with "bc" give different keys.
    const QChar separator(0x1f);
    const QString key = report.script + separator + report.function + separator + report.text;
    // Decided before the box, so the line of the failure that opened it is the one written.
    const bool log = repeats.allow(key, 0);

    if (report.display == ErrorReport::Display::BoxAndLog && !boxOpen && !shown.contains(key)) {
        remember(key);
        boxOpen = true;
        UI::MessageBoxes::critical(QStringLiteral("KeltoManager V2"), report.text);
        boxOpen = false;
    }

    if (!log)
        return;
    const auto logger = Logging::getLogger(report.channel);
    if (logger->should_log(spdlog::level::critical))
        logger->log(report.origin, spdlog::level::critical, "{}", report.text);
    logger->flush();
}

void ErrorReporter::remember(const QString& key)
{
    shown.insert(key);
    shownOrder.enqueue(key);
    // Past the limit the oldest key is dropped, so that failure may open a box again. The caller
    // passes only keys not yet in shown.
    if (shownOrder.size() > kMaxRemembered)
        shown.remove(shownOrder.dequeue());
}

} // namespace KeltoManager::Lua
