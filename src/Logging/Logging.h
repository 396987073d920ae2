#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <spdlog/spdlog.h>
#include <fmt/format.h>

#include <memory>
#include <string>

namespace KeltoManager::Logging {

inline constexpr const char* kCoreLoggerName = "KELTOCORE";
inline constexpr const char* kImpostorLoggerName = "IMPOSTOR LOGGER";
inline constexpr const char* kLinePattern = "%^%-13n | %X.%e | [Thread: %t] | %l - %@ => %v%$";
inline constexpr const char* kLuaPrintPattern = "%^%X.%e %v%$";

// Sets logging up once; later calls return at once.
void initLogging(bool toFile);
// Empty unless logging goes to a file.
std::string logFileName();

std::shared_ptr<spdlog::logger> coreLogger();
// The channel logger of that name, created on first use (thread-safe).
std::shared_ptr<spdlog::logger> getLogger(const std::string& name);
std::shared_ptr<spdlog::logger> getLuaPrintLogger(const std::string& name);

// Text from outside (node names, paths) made safe for one log line: control characters
// become "\xNN", so they can neither break the line nor forge another.
QString escapeControl(const QString& text);

// The file name without its folder, cut at the last '/' or '\'.
constexpr const char* baseName(const char* path)
{
    const char* base = path;
    for (const char* p = path; *p; ++p) {
        if (*p == '/' || *p == '\\')
            base = p + 1;
    }
    return base;
}

} // namespace KeltoManager::Logging

template <>
struct fmt::formatter<QString> : fmt::formatter<std::string_view> {
    template <typename Ctx>
    auto format(const QString& s, Ctx& ctx) const
    {
        const QByteArray utf8 = s.toUtf8();
        return fmt::formatter<std::string_view>::format(std::string_view(utf8.constData(), size_t(utf8.size())), ctx);
    }
};

template <>
struct fmt::formatter<QByteArray> : fmt::formatter<std::string_view> {
    template <typename Ctx>
    auto format(const QByteArray& b, Ctx& ctx) const
    {
        return fmt::formatter<std::string_view>::format(std::string_view(b.constData(), size_t(b.size())), ctx);
    }
};

template <>
struct fmt::formatter<QHostAddress> : fmt::formatter<QString> {
    template <typename Ctx>
    auto format(const QHostAddress& a, Ctx& ctx) const
    {
        return fmt::formatter<QString>::format(a.toString(), ctx);
    }
};

// One logging statement: level test, source location, message, then a flush whether or not
// the message passed. The logger is looked up by name each time.
#define KM_LOG_TO(loggerExpression, lvl, ...)                                                          \
    do {                                                                                               \
        const auto km_logger_ = (loggerExpression);                                                    \
        if (km_logger_->should_log(lvl))                                                               \
            km_logger_->log(spdlog::source_loc{ ::KeltoManager::Logging::baseName(__FILE__), __LINE__, \
                                                static_cast<const char*>(__FUNCTION__) },              \
                            lvl, __VA_ARGS__);                                                         \
        km_logger_->flush();                                                                           \
    } while (0)

#define KM_LOG(channel, lvl, ...) KM_LOG_TO(::KeltoManager::Logging::getLogger(channel), lvl, __VA_ARGS__)
#define KM_CORE_LOG(lvl, ...) KM_LOG_TO(::KeltoManager::Logging::coreLogger(), lvl, __VA_ARGS__)

#define KM_TRACE(channel, ...) KM_LOG(channel, spdlog::level::trace, __VA_ARGS__)
#define KM_DEBUG(channel, ...) KM_LOG(channel, spdlog::level::debug, __VA_ARGS__)
#define KM_INFO(channel, ...) KM_LOG(channel, spdlog::level::info, __VA_ARGS__)
#define KM_WARN(channel, ...) KM_LOG(channel, spdlog::level::warn, __VA_ARGS__)
#define KM_ERROR(channel, ...) KM_LOG(channel, spdlog::level::err, __VA_ARGS__)
#define KM_CRITICAL(channel, ...) KM_LOG(channel, spdlog::level::critical, __VA_ARGS__)
