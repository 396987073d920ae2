#pragma once

#include "Lua/LuaScript/I_ErrorReporter.h"

#include <QList>
#include <QStringList>

#include <functional>

namespace KeltoTest {

// Keeps every Lua failure report instead of showing and logging it, and hands the scripts'
// boxes to `onMessage`.
class RecordingErrorReporter : public KeltoManager::Lua::I_ErrorReporter {
public:
    void report(const KeltoManager::Lua::ErrorReport& report) override { reports.append(report); }
    void showMessage(const QString& title, const QString& text) override
    {
        if (onMessage)
            onMessage(title, text);
    }

    QStringList texts() const
    {
        QStringList out;
        for (const auto& report : reports)
            out.append(report.text);
        return out;
    }

    QList<KeltoManager::Lua::ErrorReport> reports;
    std::function<void(const QString& title, const QString& text)> onMessage;
};

} // namespace KeltoTest
