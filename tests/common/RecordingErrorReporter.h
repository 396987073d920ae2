#pragma once

#include "Lua/LuaScript/I_ErrorReporter.h"

#include <QList>
#include <QStringList>

namespace KeltoTest {

// Keeps every Lua failure report instead of showing and logging it.
class RecordingErrorReporter : public KeltoManager::Lua::I_ErrorReporter {
public:
    void report(const KeltoManager::Lua::ErrorReport& report) override { reports.append(report); }

    QStringList texts() const
    {
        QStringList out;
        for (const auto& report : reports)
            out.append(report.text);
        return out;
    }

    QList<KeltoManager::Lua::ErrorReport> reports;
};

} // namespace KeltoTest
