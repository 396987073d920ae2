#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <functional>

class QTimer;

namespace KeltoManager::ArtNet {

// Paces a send queue: one datagram at a time, never sooner than `gapMs` after the previous
// one, and no timer running while nothing waits.
class SendPacer : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<qint64()>; // nanoseconds, monotonic

    // `waiting` says whether the queue holds a datagram, `sendNext` sends the first one. The
    // timer is named `timerName`, so tests find it among the parent's children. An empty clock
    // is the system's.
    SendPacer(int gapMs, std::function<bool()> waiting, std::function<void()> sendNext, QObject* parent,
              const char* timerName, Clock clock = {});

    // Something was queued: the first waiting datagram leaves once the gap allows.
    void wake();
    QTimer* timer() const { return pace; }

private:
    void due();
    // Whole milliseconds until the gap after the previous send is over, rounded up.
    int untilGapEnds() const;

    const int gapMs;
    const std::function<bool()> waiting;
    const std::function<void()> sendNext;
    QTimer* const pace;
    QElapsedTimer monotonic;
    Clock clock;
    bool sentBefore = false;
    qint64 lastSentNs = 0;
};

} // namespace KeltoManager::ArtNet
