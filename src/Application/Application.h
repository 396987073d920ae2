#pragma once

#include <QApplication>

class QQmlApplicationEngine;

namespace KeltoManager {

// Set once from the "readonly" option, before any window exists.
extern bool readOnlyMode;
// The one QML engine of the process.
extern QQmlApplicationEngine* qmlEngine;

inline constexpr const char* kProgramVersion = "2.1.0.2";

// The box the user sees when a protocol's port cannot be bound.
void showBindFailure(quint16 port);

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    int run();

    // True when the "luaexec" option asked for the Lua console at start.
    bool luaConsoleRequested() const { return luaExecRequested; }

private:
    bool luaExecRequested = false;
};

} // namespace KeltoManager
