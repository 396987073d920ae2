#pragma once

#include "Network/ListeningClock.h"

#include <QTimer>
#include <QtGlobal>
#include <QtTest>

#include <functional>

namespace KeltoTest {

// Time on a hand-moved clock for what the event loop decides by time: run() lets it pass with
// the loop running (the listening clock's heartbeat fires on time), stall() with the loop
// blocked. Timers the test fires itself after a stall stand for the overdue timers Qt fires
// once the loop runs again, before any waiting datagram is read.
class FakeLoopTime {
public:
    // Its heartbeat fires only when the test says: real time does not pass here.
    FakeLoopTime() { heartbeat()->stop(); }

    qint64 nowMs = 100000;
    KeltoManager::Network::ListeningClock listening{ nullptr, [this] { return nowMs; } };

    std::function<qint64()> clock()
    {
        return [this] { return nowMs; };
    }
    std::function<qint64()> listeningClock()
    {
        return [this] { return listening.now(); };
    }

    // Lets `ms` pass in steps of `stepMs`, the heartbeat firing whenever it is due (one
    // overdue after a stall at once), `each` after every step.
    void run(qint64 ms, const std::function<void()>& each = {}, qint64 stepMs = 100)
    {
        for (qint64 passed = 0; passed < ms; passed += stepMs) {
            beatIfDue();
            nowMs += stepMs;
            beatIfDue();
            if (each)
                each();
        }
    }
    // The loop is blocked for `ms`: nothing beats.
    void stall(qint64 ms) { nowMs += ms; }

    QTimer* heartbeat() { return listening.findChild<QTimer*>(QStringLiteral("heartbeat")); }

private:
    // As a precise Qt timer: due every kBeatMs from the start; beats missed while the loop was
    // blocked come as one.
    void beatIfDue()
    {
        if (nowMs < nextBeatMs)
            return;
        nextBeatMs += KeltoManager::Network::ListeningClock::kBeatMs;
        if (nextBeatMs <= nowMs)
            nextBeatMs = nowMs + KeltoManager::Network::ListeningClock::kBeatMs;
        QMetaObject::invokeMethod(heartbeat(), "timeout");
    }

    qint64 nextBeatMs = nowMs + KeltoManager::Network::ListeningClock::kBeatMs;
};

// The stalls of the event loop a test goes through, as the column "stallMs": as long as a
// busy window took, and far longer than any online timer.
inline void addStallRows()
{
    QTest::addColumn<int>("stallMs");
    QTest::newRow("7 s") << 7000;
    QTest::newRow("60 s") << 60000;
}

} // namespace KeltoTest
