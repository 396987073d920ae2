#pragma once

#include <QString>

#include <spdlog/common.h>

namespace KeltoManager::Lua {

// A Lua failure as the user and the log see it.
struct ErrorReport {
    enum class Display { BoxAndLog, LogOnly };

    Display display = Display::BoxAndLog;
    // The reporting script's name and what failed in it (a function, a file, a module).
    QString script;
    QString function;
    // Shown and logged as it is.
    QString text;
    // The logger channel and the source location the log line names.
    const char* channel = "";
    spdlog::source_loc origin;
};

// Where Lua failures, and the boxes scripts ask for, go; tests install a recorder.
class I_ErrorReporter {
public:
    virtual void report(const ErrorReport& report) = 0;
    // A script's own box (`_msgbox`).
    virtual void showMessage(const QString& title, const QString& text) = 0;
    virtual ~I_ErrorReporter() = default;
};

} // namespace KeltoManager::Lua
