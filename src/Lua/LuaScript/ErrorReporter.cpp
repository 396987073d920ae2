#include "Lua/LuaScript/ErrorReporter.h"

#include "Logging/Logging.h"
#include "UI/MessageBoxes/MessageBoxes.h"

namespace KeltoManager::Lua {

ErrorReporter& ErrorReporter::instance()
{
    static ErrorReporter reporter;
    return reporter;
}

void ErrorReporter::report(const ErrorReport& report)
{
    if (report.display == ErrorReport::Display::BoxAndLog && !boxOpen) {
        const QChar separator(0x1f);
        const QString key = report.script + separator + report.function + separator + report.text;
        if (!shown.contains(key)) {
            shown.insert(key);
            boxOpen = true;
            UI::MessageBoxes::critical(QStringLiteral("KeltoManager V2"), report.text);
            boxOpen = false;
        }
    }

    const auto logger = Logging::getLogger(report.channel);
    if (logger->should_log(spdlog::level::critical))
        logger->log(report.origin, spdlog::level::critical, "{}", report.text);
    logger->flush();
}

} // namespace KeltoManager::Lua
