/*
 * Checks the order in which queued datagrams leave: by class first (Control, FollowUp, User,
 * Background), then by destinations taking turns within a class, then first in, first out for each
 * destination. Tests push datagrams and compare what takeNext() hands back until it returns an
 * empty optional. They also cover the size bound asked through accepts(), the single waiting copy
 * kept by pushOnce(), and cancelling by send id. No timer or network is involved, so each result
 * follows from the order of calls alone.
 */
#include "ArtNet/SendQueue.h"

#include <QtTest>

using KeltoManager::ArtNet::QueuedDatagram;
using KeltoManager::ArtNet::SendClass;
using KeltoManager::ArtNet::SendQueue;

// Lets SendClass be used as a test data column by addColumn() and QFETCH. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(SendClass)

namespace {

// Every datagram made here has the same destination, so turns between nodes play no part and the
// order within a class is plain push order. A sendID of -1 marks a datagram that belongs to no
// request.
QueuedDatagram datagram(const char* data, int sendID = -1)
{
    return QueuedDatagram{ QHostAddress(QStringLiteral("10.0.0.5")), QByteArray(data), sendID };
}

// "a1" goes to node a, "b2" to node b, and so on.
QueuedDatagram toNode(const QString& data, int sendID = -1)
{
    const int node = data.at(0).toLatin1() - 'a';
    return QueuedDatagram{ QHostAddress(quint32(0x0A000010 + node)), data.toLatin1(), sendID };
}

// The data of everything the queue gives, in order, until it is empty.
QStringList drain(SendQueue& queue)
{
    QStringList taken;
    while (const std::optional<QueuedDatagram> next = queue.takeNext())
        taken.append(QString::fromLatin1(next->data));
    return taken;
}

// Send ids count up from 1000, which lets a test tell which filler left and keeps them apart from
// the small ids used elsewhere.
void fill(SendQueue& queue, SendClass sendClass, int count)
{
    for (int i = 0; i < count; ++i)
        queue.push(sendClass, datagram("filler", 1000 + i));
}

} // namespace

class TestSendQueue : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void classesAreServedInOrderEachFirstInFirstOut()
    {
        SendQueue queue;
        queue.push(SendClass::Background, datagram("poll 1", 1));
        queue.push(SendClass::User, datagram("set 1", 2));
        queue.push(SendClass::FollowUp, datagram("rest 1"));
        queue.push(SendClass::Control, datagram("ArtPoll"));
        queue.push(SendClass::Background, datagram("poll 2", 3));
        queue.push(SendClass::User, datagram("set 2", 4));
        queue.push(SendClass::Control, datagram("ArtTodRequest"));
        queue.push(SendClass::FollowUp, datagram("rest 2"));
        QCOMPARE(queue.size(), 8);
        QCOMPARE(drain(queue), (QStringList{ "ArtPoll", "ArtTodRequest", "rest 1", "rest 2", "set 1", "set 2", "poll 1",
                                             "poll 2" }));
        QVERIFY(queue.empty());
        QVERIFY(!queue.takeNext());
    }

    // A control datagram queued later still leaves before every request already waiting.
    void controlTrafficOvertakesWaitingRequests()
    {
        SendQueue queue;
        fill(queue, SendClass::User, 3);
        // Dereferencing the result is valid only while something is waiting; here three fillers
        // are.
        QCOMPARE(queue.takeNext()->sendID, 1000);
        queue.push(SendClass::Control, datagram("ArtTodRequest"));
        QCOMPARE(queue.takeNext()->data, QByteArray("ArtTodRequest"));
        QCOMPARE(queue.takeNext()->sendID, 1001);
    }

    // A node with many requests waiting takes its turn with the others, within each class.
    void destinationsTakeTurnsWithinAClass_data()
    {
        QTest::addColumn<QStringList>("pushed");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("one node") << QStringList{ "a1", "a2", "a3" } << QStringList{ "a1", "a2", "a3" };
        QTest::newRow("a busy node and a quiet one")
            << QStringList{ "a1", "a2", "a3", "a4", "b1" } << QStringList{ "a1", "b1", "a2", "a3", "a4" };
        // After a1, node a goes behind b and c. Then b1 leaves and b has no more, c1 leaves and c
        // goes behind a, which gives a2, c2, a3.
        QTest::newRow("three nodes, queued in runs")
            << QStringList{ "a1", "a2", "a3", "b1", "c1", "c2" } << QStringList{ "a1", "b1", "c1", "a2", "c2", "a3" };
        // Taking a1 empties node a, so it loses its place. When a2 arrives b is already waiting:
        // b1 leaves first, then a2, then b2 and b3.
        QTest::newRow("a node that comes back waits behind those waiting")
            << QStringList{ "a1", "b1", "b2", "-", "a2", "b3" } << QStringList{ "a1", "b1", "a2", "b2", "b3" };
    }
    void destinationsTakeTurnsWithinAClass()
    {
        QFETCH(QStringList, pushed);
        QFETCH(QStringList, sent);
        SendQueue queue;
        QStringList taken;
        // "-" takes one off the queue before the rest are pushed.
        for (const QString& each : pushed) {
            if (each == QLatin1String("-"))
                taken.append(QString::fromLatin1(queue.takeNext()->data));
            else
                queue.push(SendClass::Background, toNode(each));
        }
        taken += drain(queue);
        QCOMPARE(taken, sent);
    }

    // Classes still go first; a cancel that empties a node's turn and the one-copy rule hold.
    void turnsKeepClassesCancellingAndOnce()
    {
        SendQueue queue;
        queue.push(SendClass::Background, toNode("a1", 1));
        queue.push(SendClass::Background, toNode("a2", 2));
        queue.push(SendClass::Background, toNode("b1", 3));
        queue.push(SendClass::User, toNode("a-set", 4));
        queue.push(SendClass::User, toNode("b-set", 5));
        queue.pushOnce(SendClass::Control, toNode("a-poll"));
        queue.pushOnce(SendClass::Control, toNode("a-poll"));
        // Id 3 is the only Background datagram for node b, so its turn has to vanish with it. Six
        // were accepted, as the second a-poll was dropped, which leaves five.
        QVERIFY(queue.cancel(3));
        QCOMPARE(queue.size(), 5);
        QCOMPARE(drain(queue), (QStringList{ "a-poll", "a-set", "b-set", "a1", "a2" }));
        // The first a-poll has been drained, so an equal one is accepted again.
        queue.pushOnce(SendClass::Control, toNode("a-poll"));
        QCOMPARE(queue.size(), 1);
    }

    void atTheBound_data()
    {
        QTest::addColumn<SendClass>("sendClass");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("control") << SendClass::Control << true;
        QTest::newRow("user") << SendClass::User << true;
        QTest::newRow("follow-up") << SendClass::FollowUp << false;
        QTest::newRow("background") << SendClass::Background << false;
    }
    void atTheBound()
    {
        QFETCH(SendClass, sendClass);
        QFETCH(bool, accepted);
        SendQueue queue;
        // One place is left here, so every class is still accepted; the next push fills it
        // exactly.
        fill(queue, SendClass::Background, SendQueue::kMaxWaiting - 1);
        QVERIFY(queue.accepts(sendClass));
        queue.push(SendClass::User, datagram("the last one with room"));
        QCOMPARE(queue.size(), SendQueue::kMaxWaiting);
        QCOMPARE(queue.accepts(sendClass), accepted);
        // Beyond the bound through the classes that are always taken, and back below it.
        queue.push(SendClass::Control, datagram("ArtPoll"));
        QCOMPARE(queue.accepts(sendClass), accepted);
        // The queue holds one more than kMaxWaiting, so a single take would only bring it back to
        // the bound. Two leave it one below, where every class is accepted again.
        queue.takeNext();
        queue.takeNext();
        QVERIFY(queue.accepts(sendClass));
    }

    // The rule works per class: the repeated Control "net 0" is dropped, while the same bytes as
    // FollowUp are queued. Five pushes therefore leave four waiting.
    void pushOnceKeepsOneCopyWaiting()
    {
        SendQueue queue;
        queue.pushOnce(SendClass::Control, datagram("net 0"));
        queue.pushOnce(SendClass::Control, datagram("net 1"));
        queue.pushOnce(SendClass::Control, datagram("net 0"));
        queue.push(SendClass::Control, datagram("net 0")); // a plain push is not deduplicated
        queue.pushOnce(SendClass::FollowUp, datagram("net 0"));
        QCOMPARE(queue.size(), 4);
        QCOMPARE(queue.takeNext()->data, QByteArray("net 0"));
        // Once it has left, the same bytes are queued again.
        queue.pushOnce(SendClass::Control, datagram("net 0"));
        // The plain copy of "net 0" was still waiting when pushOnce() was called again, yet a new
        // one was added, so only copies queued by pushOnce() count. Three Control datagrams leave
        // first, then the FollowUp one.
        QCOMPARE(drain(queue), (QStringList{ "net 1", "net 0", "net 0", "net 0" }));
    }

    void cancelBySendId_data()
    {
        QTest::addColumn<SendClass>("sendClass");
        QTest::newRow("user") << SendClass::User;
        QTest::newRow("background") << SendClass::Background;
        QTest::newRow("follow-up") << SendClass::FollowUp;
    }
    void cancelBySendId()
    {
        QFETCH(SendClass, sendClass);
        SendQueue queue;
        queue.push(sendClass, datagram("first", 7));
        queue.push(sendClass, datagram("cancelled", 8));
        queue.push(sendClass, datagram("last", 9));
        queue.push(SendClass::Control, datagram("ArtPoll"));
        QVERIFY(queue.cancel(8));
        // cancel() reports whether it removed something, so a repeated or unknown id gives false
        // and leaves the queue as it was.
        QVERIFY(!queue.cancel(8));
        QVERIFY(!queue.cancel(42));
        QVERIFY(!queue.cancel(-1)); // names no request, though the ArtPoll carries it
        QCOMPARE(queue.size(), 3);
        QCOMPARE(drain(queue), (QStringList{ "ArtPoll", "first", "last" }));
        // A send id that has left can no longer be cancelled.
        queue.push(sendClass, datagram("gone", 10));
        // The queue was drained above, so this takes the datagram with id 10.
        queue.takeNext();
        QVERIFY(!queue.cancel(10));
    }
};

// Runs the tests under a QCoreApplication, without a GUI. The .moc include below is needed because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSendQueue)
#include "tst_SendQueue.moc"
