#pragma once

#include "Logging/Logging.h"

#include <QCoreApplication>

#include <initializer_list>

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

} // namespace KeltoTest
