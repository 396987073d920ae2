#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QPair>
#include <QString>

#include <functional>

namespace KeltoManager::Network {

// Lets one warning per subject (an interface, a port, a repeated failure) through per
// interval, so a cable pulled during a show or a fault repeated on every tick does not flood
// the log with one line per datagram or tick.
class WarningLimiter {
public:
    using Clock = std::function<qint64()>; // milliseconds, monotonic

    static constexpr qint64 kIntervalMs = 60000;
    // Subjects remembered at once. Beyond that, while every remembered subject warned within
    // the interval, a new subject stays silent: so many at once is a flood itself.
    static constexpr int kMaxSubjects = 1024;

    // An empty clock counts from the limiter's creation.
    explicit WarningLimiter(Clock clock = {});

    // True when a warning about this subject may be logged now, by the limiter's clock.
    bool allow(const QString& subject, quint16 port);
    // The same at nowMs (a monotonic clock).
    bool allow(const QString& subject, quint16 port, qint64 nowMs);

private:
    void forgetExpired(qint64 nowMs);

    Clock clock;
    QElapsedTimer sinceCreation;
    QHash<QPair<QString, quint16>, qint64> lastWarningMs;
};

} // namespace KeltoManager::Network
