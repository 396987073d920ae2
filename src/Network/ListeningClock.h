#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <functional>

class QTimer;

namespace KeltoManager::Network {

// The time the program was there to hear the network: a monotonic clock that stands still
// while the event loop it runs on is blocked (a long redraw, a slot busy for seconds, the
// process stopped). Devices' silence is measured on it. While the loop is blocked no poll
// goes out and no reply is read, so those seconds say nothing about the devices: counted as
// silence they would report every device offline after the stall, and reading what waits on
// the sockets first would not help, as the replies never came or overflowed the buffer.
//
// A precise heartbeat notes when the loop ran. Past kStallAfterMs without a beat the clock
// stands still until the next beat; a loop that merely runs late by less keeps it going.
// Used on the thread it was made on.
class ListeningClock : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<qint64()>; // milliseconds, monotonic

    static constexpr int kBeatMs = 250;
    // Well above the loop's lateness under load (tens of ms), well below every silence that
    // decides an offline (4 s and more).
    static constexpr int kStallAfterMs = 500;

    // Beats from now on, on the calling thread's event loop. An empty clock is the system's
    // monotonic clock.
    explicit ListeningClock(QObject* parent = nullptr, Clock clock = {});

    // Milliseconds listened: the clock's time less every stall so far. Never goes back.
    qint64 now() const;
    // The loop runs now: the time since the last beat beyond kStallAfterMs is set aside.
    void beat();

private:
    qint64 stalledSinceBeat(qint64 clockMs) const;

    QTimer* const heartbeat;
    QElapsedTimer monotonic;
    Clock clock;
    qint64 lastBeatMs = 0;
    qint64 stalledMs = 0;
};

} // namespace KeltoManager::Network
