#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <functional>

class QTimer;

namespace KeltoManager::Network {

// A device's online timer: `silent` comes once for every interval of silence since the
// device was last heard, measured on a clock (the network's listening clock, so a blocked
// event loop does not count). The timer is a precise one and re-armed lazily: hearing from
// the device only notes the time, and a timeout that comes before the silence is long enough
// (early, or late after a stall the clock left out) arms the timer for the rest. Restarting a
// Qt timer per reply would cost time in proportion to the timers running.
class SilenceTimer : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<qint64()>; // milliseconds, monotonic

    // Runs from now, as if the device had just been heard, on a monotonic clock of its own.
    // The timer is a child named `timerName`, so tests find it among the owner's children.
    SilenceTimer(int intervalMs, QObject* parent, const char* timerName);

    // Silence counts from now on this clock; an empty one is the timer's own.
    void setClock(Clock clock);
    // Silence counts from now in intervals of this length; the timer starts over.
    void setInterval(int intervalMs);
    // The device was heard: silence starts over, and a stopped timer runs again.
    void heard();
    // No more ticks until the device is heard again.
    void stop();

Q_SIGNALS:
    void silent();

private:
    void fired();
    void arm(qint64 ms);

    QTimer* const timer;
    QElapsedTimer monotonic;
    Clock clock;
    int intervalMs;
    qint64 lastHeardMs = 0;
    qint64 ticks = 0; // intervals of silence reported since the device was last heard
};

} // namespace KeltoManager::Network
