/*
 * Hooks a recording sink into a logger for as long as a capture object lives and hands out what it
 * collected. The constructor appends the sink to the logger's list and the destructor removes that
 * same sink, looking the logger up by channel name both times. Readers work on a copy of the
 * records, so they hold no lock while they format or filter.
 */
#include "common/LogCapture.h"

#include "Logging/Logging.h"

#include <spdlog/sinks/base_sink.h>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace KeltoTest {
namespace {

std::shared_ptr<spdlog::logger> loggerFor(const std::string& channel)
{
    // The core logger is never handed out by name.
    return channel == KeltoManager::Logging::kCoreLoggerName ? KeltoManager::Logging::coreLogger()
                                                             : KeltoManager::Logging::getLogger(channel);
}

} // namespace

struct LogCapture::Sink final : spdlog::sinks::base_sink<std::mutex> {
    std::vector<std::pair<spdlog::level::level_enum, QString>> records;

    std::vector<std::pair<spdlog::level::level_enum, QString>> copy()
    {
        // The base class holds this same mutex while it calls sink_it_, so a logging thread cannot
        // grow the vector during the copy.
        std::lock_guard<std::mutex> lock(mutex_);
        return records;
    }
    void reset()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        records.clear();
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override
    {
        // The payload is a view without a terminating null, valid only during this call, so its
        // length is passed and the text copied.
        records.emplace_back(msg.level, QString::fromUtf8(msg.payload.data(), int(msg.payload.size())));
    }
    void flush_() override {}
};

LogCapture::LogCapture(const std::string& channelName) : channel(channelName), sink(std::make_shared<Sink>())
{
    loggerFor(channel)->sinks().push_back(sink);
}

LogCapture::~LogCapture()
{
    auto& sinks = loggerFor(channel)->sinks();
    // Compares pointers, so a second capture on the same channel keeps its own sink.
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
}

QStringList LogCapture::lines() const
{
    QStringList result;
    for (const auto& [level, text] : sink->copy()) {
        const auto name = spdlog::level::to_string_view(level);
        result.append(QString::fromLatin1(name.data(), int(name.size())) + QStringLiteral(": ") + text);
    }
    return result;
}

QStringList LogCapture::messages(spdlog::level::level_enum level) const
{
    QStringList result;
    for (const auto& [recordLevel, text] : sink->copy()) {
        if (recordLevel == level)
            result.append(text);
    }
    return result;
}

void LogCapture::clear() { sink->reset(); }

} // namespace KeltoTest
