#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QThread>

#include <functional>

namespace KeltoManager {

// What must stop before the process ends, so that nothing outlives the program half-run: a
// worker thread destroyed while it runs takes the process down, and an output still running
// would keep sending while the process tears down. Windows that start outputs or worker
// threads add them here and remove them when they stop on their own. GUI thread only.
class ShutdownRegistry {
public:
    using Token = quint64;
    // How long the end of the program waits for all worker threads together.
    static constexpr int kWorkerWaitMs = 2000;

    // A stop that only needs calling (an output timer, a stream); these run first, in the
    // order they were added.
    Token addOutputStop(const QString& name, std::function<void()> stop);
    // A worker thread: asked to quit, then waited for. A thread destroyed meanwhile is skipped.
    Token addThread(const QString& name, QThread* thread);
    // Unknown tokens are ignored.
    void remove(Token token);

    // Runs the output stops (skipping one an earlier stop removed), asks every worker thread to
    // quit, then waits for all of them together at most waitMs. Each thread still running then
    // is logged. True when none is.
    bool stopAll(int waitMs = kWorkerWaitMs);

private:
    bool isRegistered(Token token) const;

    struct Entry {
        Token token;
        QString name;
        std::function<void()> stop; // set for output stops
        QPointer<QThread> thread;   // set for worker threads
    };

    QList<Entry> entries;
    Token lastToken = 0;
};

// Ends the program when the main window closes: stops everything in the registry, flushes the
// logs and exits with 0. Nothing is saved or sent. When a worker is still running the
// process ends with _exit, since tearing down beside a running thread is not safe.
[[noreturn]] void endProgram(ShutdownRegistry& registry);

} // namespace KeltoManager
