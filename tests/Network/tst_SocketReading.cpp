#include "Network/DatagramReadLoop.h"
#include "Network/WarningLimiter.h"

#include <QtTest>

#include <deque>

using namespace KeltoManager::Network;

namespace {

// A socket whose queue the test writes; an invalid datagram stands for a failed read.
struct FakeSocket {
    std::deque<QNetworkDatagram> queue;
    bool stuck = false; // the error stays: every read fails while data is reported pending
    int reads = 0;

    bool hasPendingDatagrams() const { return stuck || !queue.empty(); }
    QNetworkDatagram receiveDatagram()
    {
        ++reads;
        if (stuck || queue.empty())
            return QNetworkDatagram();
        QNetworkDatagram next = queue.front();
        queue.pop_front();
        return next;
    }
};

QNetworkDatagram received(int n)
{
    QNetworkDatagram datagram(QByteArray::number(n), QHostAddress("198.18.0.1"), 6454);
    datagram.setSender(QHostAddress("198.18.0.2"), 6454);
    datagram.setHopLimit(64); // what makes a received datagram valid
    return datagram;
}

} // namespace

// How a readyRead is worked off, and how warnings are kept from flooding the log.
class TestSocketReading : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readLoop_data()
    {
        QTest::addColumn<int>("queued");
        QTest::addColumn<bool>("stuck");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("handled");
        QTest::addColumn<int>("stop");
        QTest::newRow("all read") << 3 << false << 1000 << 3 << int(ReadStop::Drained);
        QTest::newRow("nothing pending") << 0 << false << 1000 << 0 << int(ReadStop::Drained);
        QTest::newRow("exactly the limit") << 5 << false << 5 << 5 << int(ReadStop::Drained);
        QTest::newRow("flood capped") << 12 << false << 5 << 5 << int(ReadStop::LimitReached);
        QTest::newRow("socket error") << 0 << true << 1000 << 0 << int(ReadStop::ReadFailed);
    }

    void readLoop()
    {
        QFETCH(int, queued);
        QFETCH(bool, stuck);
        QFETCH(int, limit);
        QFETCH(int, handled);
        QFETCH(int, stop);
        FakeSocket socket;
        for (int i = 0; i < queued; ++i)
            socket.queue.push_back(received(i));
        socket.stuck = stuck;
        QList<QByteArray> seen;
        const ReadStop result = readPendingDatagrams(socket, limit, [&](const QNetworkDatagram& d) { seen.append(d.data()); });
        QCOMPARE(int(result), stop);
        QCOMPARE(seen.size(), handled);
        for (int i = 0; i < seen.size(); ++i)
            QCOMPARE(seen[i], QByteArray::number(i));
        QVERIFY(socket.reads <= handled + 1);
    }

    void errorAfterSomeDatagrams()
    {
        FakeSocket socket;
        socket.queue = { received(0), received(1), QNetworkDatagram(), received(3) };
        int seen = 0;
        QCOMPARE(readPendingDatagrams(socket, 1000, [&](const QNetworkDatagram&) { ++seen; }), ReadStop::ReadFailed);
        QCOMPARE(seen, 2);
        QCOMPARE(int(socket.queue.size()), 1);
    }

    void oneWarningPerSubjectAndMinute()
    {
        WarningLimiter limiter;
        QVERIFY(limiter.allow("eth0", 6454, 1000));
        QVERIFY(!limiter.allow("eth0", 6454, 1001));
        QVERIFY(!limiter.allow("eth0", 6454, 1000 + WarningLimiter::kIntervalMs - 1));
        QVERIFY(limiter.allow("eth0", 6454, 1000 + WarningLimiter::kIntervalMs));
        // Other interface, other port: warned on their own.
        QVERIFY(limiter.allow("eth1", 6454, 1001));
        QVERIFY(limiter.allow("eth0", 5568, 1001));
        QVERIFY(!limiter.allow("eth0", 5568, 1002));
    }

    void theClockDecidesWithoutATime()
    {
        qint64 now = 5000;
        WarningLimiter limiter([&now] { return now; });
        QVERIFY(limiter.allow("receive", 6454));
        now += WarningLimiter::kIntervalMs - 1;
        QVERIFY(!limiter.allow("receive", 6454));
        now += 1;
        QVERIFY(limiter.allow("receive", 6454));
    }

    // Subjects made from outside input must not grow the table without end.
    void subjectsAreBounded()
    {
        WarningLimiter limiter;
        for (int i = 0; i < WarningLimiter::kMaxSubjects; ++i)
            QVERIFY(limiter.allow(QString::number(i), 5568, 1000 + i));
        QVERIFY(!limiter.allow("one more", 5568, 1000 + WarningLimiter::kMaxSubjects));
        QVERIFY(!limiter.allow("0", 5568, 1000 + WarningLimiter::kMaxSubjects)); // still remembered

        // Once a subject's interval is over it is forgotten, which makes room for one more.
        const qint64 later = 1000 + WarningLimiter::kIntervalMs;
        QVERIFY(limiter.allow("one more", 5568, later));
        QVERIFY(!limiter.allow("one more", 5568, later));
        QVERIFY(!limiter.allow("another", 5568, later));
        QVERIFY(limiter.allow("another", 5568, later + 1));
    }
};

QTEST_GUILESS_MAIN(TestSocketReading)
#include "tst_SocketReading.moc"
