#include "Network/ListeningClock.h"
#include "common/FakeLoopTime.h"

#include <QtTest>

using KeltoManager::Network::ListeningClock;
using KeltoTest::FakeLoopTime;

class TestListeningClock : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void heartbeatIsAPreciseTimer()
    {
        ListeningClock clock;
        QTimer* heartbeat = clock.findChild<QTimer*>(QStringLiteral("heartbeat"));
        QVERIFY(heartbeat);
        QVERIFY(heartbeat->isActive());
        QCOMPARE(heartbeat->interval(), ListeningClock::kBeatMs);
        QCOMPARE(heartbeat->timerType(), Qt::PreciseTimer);
    }

    // The loop runs for `before`, is blocked for `stall` (0: not at all) and runs for `after`,
    // its heartbeat every `beatMs`: what the listening clock counted.
    void countsWhatTheLoopCouldHear_data()
    {
        QTest::addColumn<int>("beatMs");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("stall");
        QTest::addColumn<int>("after");
        QTest::addColumn<int>("listened");
        QTest::newRow("beats on time") << 250 << 10000 << 0 << 0 << 10000;
        QTest::newRow("beats late, less than a stall") << 500 << 10000 << 0 << 0 << 10000;
        // Up to the stall mark after the last beat still counts.
        QTest::newRow("stall of 7 s") << 250 << 3000 << 7000 << 2000 << 3000 + 500 + 2000;
        QTest::newRow("stall of 60 s") << 250 << 3000 << 60000 << 2000 << 3000 + 500 + 2000;
        QTest::newRow("stall just past the mark") << 250 << 1000 << 600 << 1000 << 1000 + 500 + 1000;
    }
    void countsWhatTheLoopCouldHear()
    {
        QFETCH(int, beatMs);
        QFETCH(int, before);
        QFETCH(int, stall);
        QFETCH(int, after);
        QFETCH(int, listened);
        FakeLoopTime time;
        const qint64 start = time.listening.now();
        time.run(before, {}, beatMs);
        time.stall(stall);
        time.run(after, {}, beatMs);
        QCOMPARE(time.listening.now() - start, qint64(listened));
    }

    // Overdue timers fire in no set order after a stall: asked before the heartbeat had its
    // turn, the clock already leaves the stall out, and the beat then changes nothing.
    void standsStillUntilTheNextBeat()
    {
        FakeLoopTime time;
        time.run(1000);
        const qint64 beforeStall = time.listening.now();
        time.stall(7000);
        const qint64 atStallEnd = time.listening.now();
        QCOMPARE(atStallEnd, beforeStall + ListeningClock::kStallAfterMs);
        time.nowMs += 3000;
        QCOMPARE(time.listening.now(), atStallEnd);
        QMetaObject::invokeMethod(time.heartbeat(), "timeout");
        QCOMPARE(time.listening.now(), atStallEnd);
        time.nowMs += 100;
        QCOMPARE(time.listening.now(), atStallEnd + 100);
    }
};

QTEST_GUILESS_MAIN(TestListeningClock)
#include "tst_ListeningClock.moc"
