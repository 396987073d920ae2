#pragma once

#include "Logging/Logging.h"

#include <QCoreApplication>

#include <spdlog/details/null_mutex.h>
#include <spdlog/sinks/base_sink.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <memory>

namespace KeltoTest {

// What every fuzz target needs once per process: an application object for timers and
// signals, and logging set up but silent on the channels the target would flood. Returns
// true, for a function-local static that runs it once.
inline bool fuzzSetUp(std::initializer_list<const char*> quietChannels)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);
    KeltoManager::Logging::initLogging(false);
    KeltoManager::Logging::coreLogger()->set_level(spdlog::level::off);
    for (const char* channel : quietChannels)
        KeltoManager::Logging::getLogger(channel)->set_level(spdlog::level::off);
    return true;
}

// Stops the run when an invariant breaks, naming it, so a crash report says which bound failed.
inline void fuzzRequire(bool holds, const char* invariant)
{
    if (holds)
        return;
    std::fprintf(stderr, "invariant broken: %s\n", invariant);
    std::abort();
}

// Counts the lines some channels write, at every level, and writes them nowhere: a target
// bounds what its inputs add to the log with it.
class LogLineCounter {
public:
    explicit LogLineCounter(std::initializer_list<const char*> channels) : sink(std::make_shared<Sink>())
    {
        for (const char* channel : channels) {
            const auto logger = KeltoManager::Logging::getLogger(channel);
            logger->sinks() = { sink };
            logger->set_level(spdlog::level::trace);
        }
    }
    long long lines() const { return sink->count; }

private:
    struct Sink final : spdlog::sinks::base_sink<spdlog::details::null_mutex> {
        long long count = 0;

    protected:
        void sink_it_(const spdlog::details::log_msg&) override { ++count; }
        void flush_() override {}
    };
    std::shared_ptr<Sink> sink;
};

} // namespace KeltoTest
