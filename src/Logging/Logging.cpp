/*
 * Builds the program's spdlog loggers on one shared destination: the log file if initLogging
 * opened one, the coloured console otherwise. Setup has to come first, because makeSink looks at
 * sharedLogFile only when a logger is created, and the logger then keeps that sink. The core
 * logger stays outside spdlog's registry and is reached through coreLogger; channel and Lua print
 * loggers live in the registry and are created on first use under creationMutex.
 */
#include "Logging/Logging.h"

#include <QDateTime>

#include <spdlog/details/file_helper.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <atomic>
#include <iostream>
#include <mutex>

namespace KeltoManager::Logging {
namespace {

// The run's one log file. Every file logger writes whole formatted lines through it, so
// lines of different loggers never interleave inside a line.
class LogFile {
public:
    // Opens for appending, since truncate is false; a failure throws spdlog_ex, which initLogging
    // catches.
    explicit LogFile(const std::string& name) { file.open(name, false); }
    void write(const spdlog::memory_buf_t& line)
    {
        std::lock_guard<std::mutex> lock(mutex);
        file.write(line);
    }
    void flush()
    {
        std::lock_guard<std::mutex> lock(mutex);
        file.flush();
    }

private:
    std::mutex mutex;
    spdlog::details::file_helper file;
};

// A logger's own view of the shared file: its own formatter (LUAPRINT has another pattern).
class LogFileSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    explicit LogFileSink(std::shared_ptr<LogFile> file) : logFile(std::move(file)) {}

protected:
    // base_sink calls this with the sink's own mutex held. LogFile still needs its mutex, because
    // each file logger has a separate sink.
    void sink_it_(const spdlog::details::log_msg& msg) override
    {
        spdlog::memory_buf_t line;
        formatter_->format(msg, line);
        logFile->write(line);
    }
    void flush_() override { logFile->flush(); }

private:
    std::shared_ptr<LogFile> logFile;
};

// Set last in initLogging, so a thread that reads true also finds core in place.
std::atomic<bool> loggingInitialized{ false };
std::mutex setupMutex;
std::mutex creationMutex;
std::string fileName;
std::shared_ptr<LogFile> sharedLogFile;
std::shared_ptr<spdlog::logger> core;

// A new formatter for each caller, because spdlog takes ownership of it. Lines end in CR LF on
// every platform.
std::unique_ptr<spdlog::formatter> lineFormatter()
{
    return std::make_unique<spdlog::pattern_formatter>(kLinePattern, spdlog::pattern_time_type::local, "\r\n");
}

spdlog::sink_ptr makeSink()
{
    if (sharedLogFile)
        return std::make_shared<LogFileSink>(sharedLogFile);
    return std::make_shared<spdlog::sinks::stdout_color_sink_mt>();
}

void warnNotInitialized()
{
    if (!loggingInitialized)
        std::cout << "LOGGER NOT INITIALIZED!!!" << std::endl;
}

} // namespace

void initLogging(bool toFile)
{
    std::lock_guard<std::mutex> lock(setupMutex);
    if (loggingInitialized)
        return;

    // Becomes the registry's formatter, which initialize_logger later clones into each channel
    // logger.
    spdlog::set_formatter(lineFormatter());

    if (toFile) {
        const QDateTime now = QDateTime::currentDateTime();
        const std::string name = QStringLiteral("log_%1_%2.kelto")
                                     .arg(now.toString(QStringLiteral("dd-MM-yyyy")),
                                          now.toString(QStringLiteral("HH-mm-ss")))
                                     .toStdString();
        try {
            // If the constructor throws, sharedLogFile and fileName both stay empty, and makeSink
            // then picks the console.
            sharedLogFile = std::make_shared<LogFile>(name);
            fileName = name;
        } catch (const spdlog::spdlog_ex& ex) {
            std::cerr << "Cannot create the log file " << name << " (" << ex.what()
                      << "); logging to the console instead." << std::endl;
        }
    }

    core = std::make_shared<spdlog::logger>(kCoreLoggerName, makeSink());
    core->set_formatter(lineFormatter());
    core->set_level(spdlog::level::trace);
    loggingInitialized = true;
}

std::string logFileName() { return fileName; }

std::shared_ptr<spdlog::logger> coreLogger()
{
    if (loggingInitialized)
        return core;
    // Before setup this gives the impostor logger, since getLogger swaps the core name for that
    // one.
    return getLogger(kCoreLoggerName);
}

std::shared_ptr<spdlog::logger> getLogger(const std::string& name)
{
    warnNotInitialized();
    // The core logger is never handed out by name.
    const std::string& lookup = name == kCoreLoggerName ? std::string(kImpostorLoggerName) : name;
    if (auto existing = spdlog::get(lookup))
        return existing;

    std::lock_guard<std::mutex> lock(creationMutex);
    // Looked up again under the lock: another thread may have registered the name since the first
    // test, and registering a duplicate throws.
    if (auto existing = spdlog::get(lookup))
        return existing;

    std::shared_ptr<spdlog::logger> logger;
    // The impostor logger writes to the console even when a log file is open.
    if (name == kCoreLoggerName)
        logger = std::make_shared<spdlog::logger>(lookup, std::make_shared<spdlog::sinks::stdout_color_sink_mt>());
    else
        logger = std::make_shared<spdlog::logger>(lookup, makeSink());
    // Takes the registry's formatter and registers the logger.
    spdlog::initialize_logger(logger);
    // Has to follow initialize_logger, which applies the registry's own level and would overwrite
    // an earlier one.
    logger->set_level(spdlog::level::trace);
    return logger;
}

// Shares the registry with getLogger, so a name first created there is returned with that logger's
// pattern.
std::shared_ptr<spdlog::logger> getLuaPrintLogger(const std::string& name)
{
    warnNotInitialized();
    if (auto existing = spdlog::get(name))
        return existing;

    std::lock_guard<std::mutex> lock(creationMutex);
    if (auto existing = spdlog::get(name))
        return existing;

    spdlog::sink_ptr sink;
    if (sharedLogFile) {
        sink = std::make_shared<LogFileSink>(sharedLogFile);
    } else {
        auto console = std::make_shared<spdlog::sinks::stdout_color_sink_mt>();
#ifdef _WIN32
        console->set_color(spdlog::level::trace, 10);
        console->set_color(spdlog::level::debug, 13);
#else
        console->set_color(spdlog::level::trace, "\033[92m");
        console->set_color(spdlog::level::debug, "\033[95m");
#endif
        sink = console;
    }
    auto logger = std::make_shared<spdlog::logger>(name, sink);
    // register_logger, unlike initialize_logger, leaves the pattern and level set here alone.
    logger->set_pattern(kLuaPrintPattern);
    logger->set_level(spdlog::level::trace);
    spdlog::register_logger(logger);
    return logger;
}

QString escapeControl(const QString& text)
{
    // A line feed becomes \x0A and U+0085 becomes \x85; the padding keeps two digits for codes
    // below 16.
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        // Cc: U+0000 to U+001F and U+007F to U+009F.
        if (c.category() == QChar::Other_Control)
            escaped += QStringLiteral("\\x") + QString::number(c.unicode(), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        else
            escaped += c;
    }
    return escaped;
}

} // namespace KeltoManager::Logging
