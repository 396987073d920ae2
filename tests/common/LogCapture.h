#pragma once

#include <QString>
#include <QStringList>

#include <spdlog/common.h>

#include <memory>
#include <string>

namespace KeltoTest {

// Records what one logging channel writes while the capture lives (message text and level).
class LogCapture {
public:
    explicit LogCapture(const std::string& channel);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Every message, as "level: text" (e.g. "warning: Removing interface eth1").
    QStringList lines() const;
    // Messages at the level, text only.
    QStringList messages(spdlog::level::level_enum level) const;
    void clear();

private:
    struct Sink;
    std::string channel;
    std::shared_ptr<Sink> sink;
};

} // namespace KeltoTest
