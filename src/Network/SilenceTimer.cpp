#include "Network/SilenceTimer.h"

#include <QTimer>

namespace KeltoManager::Network {

SilenceTimer::SilenceTimer(int milliseconds, QObject* parent, const char* timerName)
    : QObject(parent), timer(new QTimer(this)), intervalMs(milliseconds)
{
    monotonic.start();
    timer->setObjectName(QLatin1String(timerName));
    // A coarse timer may fire 5% late, and this one decides when a device is offline.
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, &SilenceTimer::fired);
    setClock({});
    timer->start(intervalMs);
}

void SilenceTimer::setClock(Clock newClock)
{
    clock = newClock ? std::move(newClock) : Clock([this] { return monotonic.elapsed(); });
    // The timer is left as it is: it checks the silence again on the new clock when it fires.
    lastHeardMs = clock();
    ticks = 0;
}

void SilenceTimer::setInterval(int milliseconds)
{
    intervalMs = milliseconds;
    lastHeardMs = clock();
    ticks = 0;
    timer->start(intervalMs);
}

void SilenceTimer::heard()
{
    lastHeardMs = clock();
    ticks = 0;
    if (!timer->isActive())
        timer->start(intervalMs);
}

void SilenceTimer::stop() { timer->stop(); }

void SilenceTimer::arm(qint64 ms) { timer->start(int(qBound<qint64>(0, ms, intervalMs))); }

void SilenceTimer::fired()
{
    const qint64 due = lastHeardMs + (ticks + 1) * intervalMs;
    const qint64 nowMs = clock();
    if (nowMs < due) {
        arm(due - nowMs);
        return;
    }
    ++ticks;
    // Armed before the signal: a receiver may stop it.
    arm(due + intervalMs - nowMs);
    Q_EMIT silent();
}

} // namespace KeltoManager::Network
