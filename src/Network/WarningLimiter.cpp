/*
 * Lets a warning through when its subject and port had none in the last kIntervalMs; refused calls
 * leave the stored time alone.
 */
#include "Network/WarningLimiter.h"

namespace KeltoManager::Network {

bool WarningLimiter::allow(const QString& subject, quint16 port, qint64 nowMs)
{
    const QPair<QString, quint16> key(subject, port);
    const auto last = lastWarningMs.constFind(key);
    if (last != lastWarningMs.constEnd() && nowMs - *last < kIntervalMs)
        return false;
    lastWarningMs.insert(key, nowMs);
    return true;
}

} // namespace KeltoManager::Network
