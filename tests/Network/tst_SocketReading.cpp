/*
 * Checks the two loops that empty a socket when data is ready: readPendingDatagrams takes one
 * datagram at a time, readPendingBatches several per call. Both are templates over their source,
 * so in-memory fakes with the same methods replace the socket and record how they were called. The
 * loops pass each datagram to a handler and report why they stopped: queue empty, limit reached or
 * read failed. The tests check order, stop reason and number of calls, because a loop that spins
 * on an error or overruns its limit would hold up the event loop.
 */
#include "Network/DatagramReadLoop.h"

#include <QtTest>

#include <deque>
#include <optional>
#include <vector>

using namespace KeltoManager::Network;

namespace {

// A socket whose queue the test writes; an invalid datagram stands for a failed read.
struct FakeSocket {
    std::deque<QNetworkDatagram> queue;
    bool stuck = false; // the error stays: every read fails while data is reported pending
    int reads = 0;
    int looks = 0;
    QList<qint64> sizesAskedFor;

    // Keeps to QUdpSocket's convention: -1 means nothing is pending, while 0 is a waiting datagram
    // without payload. An invalid datagram in the queue has size 0, so it is announced as pending
    // and fails only when read.
    qint64 pendingDatagramSize()
    {
        ++looks;
        if (stuck)
            return 8;
        return queue.empty() ? -1 : queue.front().data().size();
    }
    // Qt looks at the size once more when none is given.
    QNetworkDatagram receiveDatagram(qint64 maxSize)
    {
        ++reads;
        sizesAskedFor.append(maxSize);
        if (stuck || queue.empty())
            return QNetworkDatagram();
        QNetworkDatagram next = queue.front();
        queue.pop_front();
        return next;
    }
};

// Reads batches of at most kCapacity from its queue; a null entry stands for a failed read.
struct FakeBatch {
    static constexpr int kCapacity = 4;
    std::deque<std::optional<QNetworkDatagram>> queue;
    QList<int> asked;
    std::vector<QNetworkDatagram> last;

    // A null entry fails only when it is at the front. Further back it ends the batch early, so
    // the datagrams before it are delivered first and the next call returns -1.
    int receive(int count)
    {
        asked.append(count);
        last.clear();
        if (!queue.empty() && !queue.front()) {
            queue.pop_front();
            return -1;
        }
        while (int(last.size()) < count && !queue.empty() && queue.front()) {
            last.push_back(*queue.front());
            queue.pop_front();
        }
        return int(last.size());
    }
    // Valid for indexes below the last receive result, and only until the next receive, which
    // clears the batch.
    const QNetworkDatagram& at(int i) const { return last[size_t(i)]; }
};

// The payload is the datagram's number in the queue, which lets the tests check order as well as
// count.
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
        // The queue is empty after the fifth datagram, yet the reason is the limit: once it is
        // reached the loop does not look again to find out whether more is waiting.
        QTest::newRow("exactly the limit") << 5 << false << 5 << 5 << int(ReadStop::LimitReached);
        QTest::newRow("flood capped") << 12 << false << 5 << 5 << int(ReadStop::LimitReached);
        // The socket keeps reporting 8 bytes pending while every read fails. Looping until nothing
        // is pending would never end here, so the first failed read has to stop it.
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
        // One read per handled datagram and at most one more that fails. Retrying after an error
        // would exceed this.
        QVERIFY(socket.reads <= handled + 1);
        // One look at the size per datagram: every read is given the size it found.
        QVERIFY(socket.looks <= handled + 1);
        for (qint64 size : qAsConst(socket.sizesAskedFor))
            QVERIFY(size >= 0);
    }

    void readBatches_data()
    {
        QTest::addColumn<int>("queued");
        QTest::addColumn<int>("failAt"); // a failed read after that many datagrams; -1: none
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("handled");
        QTest::addColumn<int>("stop");
        QTest::addColumn<QList<int>>("asked");
        QTest::newRow("one short batch") << 3 << -1 << 1000 << 3 << int(ReadStop::Drained) << QList<int>{ 4 };
        QTest::newRow("nothing pending") << 0 << -1 << 1000 << 0 << int(ReadStop::Drained) << QList<int>{ 4 };
        // A full batch does not tell whether more is waiting, so after 4 + 4 a third call is
        // needed, which returns 0.
        QTest::newRow("whole batches, then an empty one") << 8 << -1 << 1000 << 8 << int(ReadStop::Drained) << QList<int>{ 4, 4, 4 };
        // The second call returns 2 of the 4 asked for, which already shows that the queue is
        // empty and saves a third call.
        QTest::newRow("a short batch ends the turn") << 6 << -1 << 1000 << 6 << int(ReadStop::Drained) << QList<int>{ 4, 4 };
        // After 4 + 4 only 10 - 8 = 2 are left under the limit, so the last call must ask for 2
        // and not a full 4.
        QTest::newRow("flood capped, last batch cut to the cap") << 20 << -1 << 10 << 10 << int(ReadStop::LimitReached)
                                                                 << QList<int>{ 4, 4, 2 };
        QTest::newRow("exactly the cap") << 8 << -1 << 8 << 8 << int(ReadStop::LimitReached) << QList<int>{ 4, 4 };
        QTest::newRow("socket error") << 0 << 0 << 1000 << 0 << int(ReadStop::ReadFailed) << QList<int>{ 4 };
        // The failure sits behind four datagrams: the first call delivers them and the second
        // returns -1. The two queued after it are not handled in this turn.
        QTest::newRow("error after a batch") << 6 << 4 << 1000 << 4 << int(ReadStop::ReadFailed) << QList<int>{ 4, 4 };
    }

    void readBatches()
    {
        QFETCH(int, queued);
        QFETCH(int, failAt);
        QFETCH(int, limit);
        QFETCH(int, handled);
        QFETCH(int, stop);
        QFETCH(QList<int>, asked);
        FakeBatch batch;
        for (int i = 0; i < queued; ++i) {
            if (i == failAt)
                batch.queue.push_back(std::nullopt);
            batch.queue.push_back(received(i));
        }
        // The loop puts the failure in front of datagram failAt, so one that belongs after the
        // last datagram, or in an empty queue, has to be added here. A failAt of -1 matches
        // neither place.
        if (failAt == queued)
            batch.queue.push_back(std::nullopt);
        QList<QByteArray> seen;
        const ReadStop result = readPendingBatches(batch, limit, [&](const QNetworkDatagram& d) { seen.append(d.data()); });
        QCOMPARE(int(result), stop);
        QCOMPARE(batch.asked, asked);
        QCOMPARE(seen.size(), handled);
        for (int i = 0; i < seen.size(); ++i)
            QCOMPARE(seen[i], QByteArray::number(i));
    }

    void errorAfterSomeDatagrams()
    {
        FakeSocket socket;
        // The invalid third entry is taken from the queue by the read that fails, so two datagrams
        // are handled and just the fourth is left for a later turn.
        socket.queue = { received(0), received(1), QNetworkDatagram(), received(3) };
        int seen = 0;
        QCOMPARE(readPendingDatagrams(socket, 1000, [&](const QNetworkDatagram&) { ++seen; }), ReadStop::ReadFailed);
        QCOMPARE(seen, 2);
        QCOMPARE(int(socket.queue.size()), 1);
    }
};

QTEST_GUILESS_MAIN(TestSocketReading)
#include "tst_SocketReading.moc"
