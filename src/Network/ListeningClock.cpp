#include "Network/ListeningClock.h"

#include <QTimer>

namespace KeltoManager::Network {

ListeningClock::ListeningClock(QObject* parent, Clock clock)
    : QObject(parent), heartbeat(new QTimer(this)), clock(std::move(clock))
{
    monotonic.start();
    if (!this->clock)
        this->clock = [this] { return monotonic.elapsed(); };
    lastBeatMs = this->clock();
    heartbeat->setObjectName(QStringLiteral("heartbeat"));
    // A coarse timer may run 5% late on its own, which must not look like a stall.
    heartbeat->setTimerType(Qt::PreciseTimer);
    connect(heartbeat, &QTimer::timeout, this, &ListeningClock::beat);
    heartbeat->start(kBeatMs);
}

qint64 ListeningClock::stalledSinceBeat(qint64 clockMs) const { return qMax<qint64>(0, clockMs - lastBeatMs - kStallAfterMs); }

qint64 ListeningClock::now() const
{
    // Asked before the heartbeat had its turn after a stall (overdue timers fire in no set
    // order), it already leaves the stall out.
    const qint64 clockMs = clock();
    return clockMs - stalledMs - stalledSinceBeat(clockMs);
}

void ListeningClock::beat()
{
    const qint64 clockMs = clock();
    stalledMs += stalledSinceBeat(clockMs);
    lastBeatMs = clockMs;
}

} // namespace KeltoManager::Network
