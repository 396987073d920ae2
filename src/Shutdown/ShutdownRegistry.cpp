/*
 * Keeps a list of output stops and worker threads and brings them down in a fixed order when the
 * program ends. Each entry holds either a function or a thread, and its token is the only handle
 * for removing it. endProgram runs stopAll, flushes the logs, and picks the way to exit by whether
 * all threads ended.
 */
#include "Shutdown/ShutdownRegistry.h"

#include "Logging/Logging.h"

#include <QDeadlineTimer>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace KeltoManager {
namespace {

const char* const kChannel = "MAIN";

} // namespace

ShutdownRegistry::Token ShutdownRegistry::addOutputStop(const QString& name, std::function<void()> stop)
{
    // Counted up before use, so the first token is 1 and 0 is never handed out.
    entries.append({ ++lastToken, name, std::move(stop), nullptr });
    return lastToken;
}

ShutdownRegistry::Token ShutdownRegistry::addThread(const QString& name, QThread* thread)
{
    entries.append({ ++lastToken, name, nullptr, thread });
    return lastToken;
}

bool ShutdownRegistry::isRegistered(Token token) const
{
    for (const Entry& entry : entries) {
        if (entry.token == token)
            return true;
    }
    return false;
}

void ShutdownRegistry::remove(Token token)
{
    for (int i = 0; i < entries.size(); ++i) {
        if (entries[i].token == token) {
            entries.removeAt(i);
            return;
        }
    }
}

bool ShutdownRegistry::stopAll(int waitMs)
{
    // Copies: a stop may remove entries (a window closing its outputs on the way). One removed
    // before its turn is not called: what it captured may be gone with its window.
    const QList<Entry> held = entries;
    for (const Entry& entry : held) {
        if (entry.stop && isRegistered(entry.token)) {
            KM_INFO(kChannel, "Stopping {0}", entry.name);
            // Runs the copy in `held`, so a stop that removes its own entry does not destroy the
            // function it is running in.
            entry.stop();
        }
    }
    // All threads are asked before the first wait, so they wind down side by side.
    for (const Entry& entry : held) {
        if (entry.thread)
            entry.thread->quit();
    }
    // One deadline for all: if the first thread takes 1500 of 2000 ms, the others have 500 left
    // together.
    const QDeadlineTimer deadline(waitMs);
    bool allStopped = true;
    for (const Entry& entry : held) {
        if (!entry.thread || entry.thread->wait(deadline))
            continue;
        allStopped = false;
        KM_ERROR(kChannel, "Worker {0} still running after {1} ms; the program ends without it", entry.name, waitMs);
    }
    return allStopped;
}

void endProgram(ShutdownRegistry& registry)
{
    const bool allStopped = registry.stopAll();
    // Before either exit, because _exit runs no static destructors and flushes no stdio buffers.
    spdlog::apply_all([](const std::shared_ptr<spdlog::logger>& logger) { logger->flush(); });
    std::fflush(nullptr);
    if (!allStopped)
        ::_exit(0);
    std::exit(0);
}

} // namespace KeltoManager
