#include "ArtNet/SendPacer.h"

#include <QTimer>
#include <QtTest>

using KeltoManager::ArtNet::SendPacer;

namespace {

constexpr qint64 kNsPerMs = 1000000;
constexpr int kGapMs = 16;

// A queue of `waiting` datagrams paced on a clock the test moves; the timer is fired by hand.
struct Rig {
    QObject owner;
    int waiting = 0;
    qint64 nowNs = 5000 * kNsPerMs + 900000; // late in a millisecond: whole milliseconds would cut the gap
    QList<qint64> sentAtNs;
    SendPacer pacer{ kGapMs,
                     [this] { return waiting > 0; },
                     [this] {
                         --waiting;
                         sentAtNs.append(nowNs);
                     },
                     &owner,
                     "sendQueueTimer",
                     [this] { return nowNs; } };

    QTimer* timer() { return owner.findChild<QTimer*>(QStringLiteral("sendQueueTimer")); }
    void fire() { QVERIFY(QMetaObject::invokeMethod(timer(), "timeout")); }
    void queue(int count)
    {
        waiting += count;
        pacer.wake();
    }
    void advanceUs(qint64 us) { nowNs += us * 1000; }
};

} // namespace

// The send queue's pace: one datagram at a time, never within the gap after the previous
// one, and no timer running while the queue is empty.
class TestSendPacer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void quietUntilSomethingWaits()
    {
        Rig rig;
        QVERIFY(rig.timer());
        QVERIFY(!rig.timer()->isActive());
        QCOMPARE(rig.timer()->timerType(), Qt::PreciseTimer);
        rig.pacer.wake(); // nothing queued
        QVERIFY(!rig.timer()->isActive());
    }

    // When a datagram is queued into an empty queue, the timer waits out what is left of the
    // gap after the previous send, rounded up to whole milliseconds.
    void firstDatagramWaitsOnlyForTheRestOfTheGap_data()
    {
        QTest::addColumn<qint64>("sinceLastSendUs"); // -1: nothing was ever sent
        QTest::addColumn<int>("interval");
        QTest::newRow("never sent") << qint64(-1) << 0;
        QTest::newRow("long ago") << qint64(60000000) << 0;
        QTest::newRow("exactly the gap") << qint64(16000) << 0;
        QTest::newRow("just sent") << qint64(0) << 16;
        QTest::newRow("into the next millisecond") << qint64(200) << 16;
        QTest::newRow("a part of a millisecond left") << qint64(15900) << 1;
        QTest::newRow("ten and a half left") << qint64(5500) << 11;
    }
    void firstDatagramWaitsOnlyForTheRestOfTheGap()
    {
        QFETCH(qint64, sinceLastSendUs);
        QFETCH(int, interval);
        Rig rig;
        if (sinceLastSendUs >= 0) {
            rig.queue(1);
            rig.fire();
            QCOMPARE(rig.sentAtNs.size(), 1);
            QVERIFY(!rig.timer()->isActive());
            rig.advanceUs(sinceLastSendUs);
        }
        rig.queue(1);
        QVERIFY(rig.timer()->isActive());
        QCOMPARE(rig.timer()->interval(), interval);
    }

    void sendsOneAtATimeAndNeverWithinTheGap()
    {
        Rig rig;
        rig.queue(3);
        rig.fire();
        QCOMPARE(rig.sentAtNs.size(), 1);
        QCOMPARE(rig.timer()->interval(), kGapMs);

        // A tick that comes early (by hand, or queued before the last send) sends nothing and
        // waits for the rest.
        rig.advanceUs(10000);
        rig.fire();
        QCOMPARE(rig.sentAtNs.size(), 1);
        QVERIFY(rig.timer()->isActive());
        QCOMPARE(rig.timer()->interval(), 6);
        rig.queue(1); // more queued meanwhile: the timer keeps its time
        QCOMPARE(rig.timer()->interval(), 6);

        rig.advanceUs(6000);
        rig.fire();
        QCOMPARE(rig.sentAtNs.size(), 2);
        rig.advanceUs(40000); // a late tick: the next waits the whole gap again
        rig.fire();
        rig.advanceUs(kGapMs * 1000);
        rig.fire();
        QCOMPARE(rig.sentAtNs.size(), 4);
        QVERIFY(!rig.timer()->isActive());
        QCOMPARE(rig.waiting, 0);
        for (int i = 1; i < rig.sentAtNs.size(); ++i)
            QVERIFY(rig.sentAtNs[i] - rig.sentAtNs[i - 1] >= kGapMs * kNsPerMs);
    }

    // Datagrams taken off the queue elsewhere (a cancelled request) leave the tick nothing to do.
    void tickWithNothingLeftStopsTheTimer()
    {
        Rig rig;
        rig.queue(1);
        rig.waiting = 0;
        rig.fire();
        QVERIFY(rig.sentAtNs.isEmpty());
        QVERIFY(!rig.timer()->isActive());
    }
};

QTEST_GUILESS_MAIN(TestSendPacer)
#include "tst_SendPacer.moc"
