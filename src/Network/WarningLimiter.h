#pragma once

#include <QHash>
#include <QPair>
#include <QString>

namespace KeltoManager::Network {

// Lets one warning per subject (an interface, a port) through per interval, so a cable pulled
// during a show does not flood the log with one line per datagram.
class WarningLimiter {
public:
    static constexpr qint64 kIntervalMs = 60000;

    // True when a warning about this subject may be logged at nowMs (a monotonic clock).
    bool allow(const QString& subject, quint16 port, qint64 nowMs);

private:
    QHash<QPair<QString, quint16>, qint64> lastWarningMs;
};

} // namespace KeltoManager::Network
