#include "ArtNet/SendPacer.h"

#include <QTimer>

namespace KeltoManager::ArtNet {

SendPacer::SendPacer(int gapMs, std::function<bool()> waiting, std::function<void()> sendNext, QObject* parent,
                     const char* timerName, Clock clock)
    : QObject(parent), gapMs(gapMs), waiting(std::move(waiting)), sendNext(std::move(sendNext)), pace(new QTimer(this)),
      clock(std::move(clock))
{
    monotonic.start();
    if (!this->clock)
        this->clock = [this] { return monotonic.nsecsElapsed(); };
    pace->setObjectName(QLatin1String(timerName));
    pace->setSingleShot(true);
    // A coarse timer may fire early; the gap is a lower bound.
    pace->setTimerType(Qt::PreciseTimer);
    connect(pace, &QTimer::timeout, this, &SendPacer::due);
}

void SendPacer::wake()
{
    if (!pace->isActive() && waiting())
        pace->start(untilGapEnds());
}

int SendPacer::untilGapEnds() const
{
    if (!sentBefore)
        return 0;
    constexpr qint64 kNsPerMs = 1000000;
    const qint64 restNs = lastSentNs + gapMs * kNsPerMs - clock();
    return int(qBound<qint64>(0, (restNs + kNsPerMs - 1) / kNsPerMs, gapMs));
}

void SendPacer::due()
{
    // Stopped by hand too: a tick may come from elsewhere than the timer.
    if (!waiting()) {
        pace->stop();
        return;
    }
    // Fired by hand or by a clock that moved less than the timer: the gap still holds.
    const int rest = untilGapEnds();
    if (rest > 0) {
        pace->start(rest);
        return;
    }
    sendNext();
    sentBefore = true;
    lastSentNs = clock();
    if (waiting())
        pace->start(gapMs);
    else
        pace->stop();
}

} // namespace KeltoManager::ArtNet
