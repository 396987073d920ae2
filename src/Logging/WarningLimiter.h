#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QPair>
#include <QString>

#include <functional>
#include <mutex>

namespace KeltoManager::Logging {

// Lets one line per subject (an interface, a port, a repeated failure) through per interval,
// so a cable pulled during a show, or a line that every datagram, serial frame, retry or tick
// would write, does not flood the log. Thread-safe: the USB worker threads share one with the
// GUI thread.
class WarningLimiter {
public:
    using Clock = std::function<qint64()>; // milliseconds, monotonic; called from any thread

    static constexpr qint64 kIntervalMs = 60000;
    // Subjects remembered at once. Beyond that, while every remembered subject warned within
    // the interval, a new subject stays silent: so many at once is a flood itself.
    static constexpr int kMaxSubjects = 1024;

    // An empty clock counts from the limiter's creation.
    explicit WarningLimiter(Clock clock = {});

    // True when a line about this subject may be logged now, by the limiter's clock.
    bool allow(const QString& subject, quint16 port = 0);
    // The same at nowMs (a monotonic clock).
    bool allow(const QString& subject, quint16 port, qint64 nowMs);

private:
    void forgetExpired(qint64 nowMs);

    const Clock clock;
    QElapsedTimer sinceCreation;
    std::mutex mutex;
    QHash<QPair<QString, quint16>, qint64> lastWarningMs;
};

// The subjects of one source (a USB interface, say) in a limiter that several sources share:
// each source's subjects are kept apart by its name.
class LimiterScope {
public:
    LimiterScope(WarningLimiter& limiter, const QString& source) : limiter(&limiter), prefix(source + QLatin1Char(' ')) {}

    bool allow(const QString& subject) const { return limiter->allow(prefix + subject); }

private:
    WarningLimiter* limiter;
    QString prefix;
};

} // namespace KeltoManager::Logging
