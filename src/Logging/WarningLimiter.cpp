/*
 * Remembers when each subject and port last got a line through and refuses another within the
 * interval. A refused call leaves that time unchanged, so steady repeats still pass once a minute.
 */
#include "Logging/WarningLimiter.h"

namespace KeltoManager::Logging {

WarningLimiter::WarningLimiter(Clock clock) : clock(std::move(clock)) { sinceCreation.start(); }

bool WarningLimiter::allow(const QString& subject, quint16 port)
{
    return allow(subject, port, clock ? clock() : sinceCreation.elapsed());
}

bool WarningLimiter::allow(const QString& subject, quint16 port, qint64 nowMs)
{
    const QPair<QString, quint16> key(subject, port);
    std::lock_guard<std::mutex> lock(mutex);
    const auto last = lastWarningMs.constFind(key);
    if (last != lastWarningMs.constEnd()) {
        // After a line at 1000 ms, 60999 is refused and 61000 passes.
        if (nowMs - *last < kIntervalMs)
            return false;
    } else if (lastWarningMs.size() >= kMaxSubjects) {
        // The full sweep runs only when a new subject meets a full table.
        forgetExpired(nowMs);
        if (lastWarningMs.size() >= kMaxSubjects)
            return false;
    }
    lastWarningMs.insert(key, nowMs);
    return true;
}

void WarningLimiter::forgetExpired(qint64 nowMs)
{
    for (auto it = lastWarningMs.begin(); it != lastWarningMs.end();) {
        if (nowMs - *it >= kIntervalMs)
            it = lastWarningMs.erase(it);
        else
            ++it;
    }
}

} // namespace KeltoManager::Logging
